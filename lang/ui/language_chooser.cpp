// The language chooser.
#include "lang/ui/language_chooser.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "lang/language_choice.h"
#include "ui_common/modal_window.h"
#include "ui_common/state_change.h"

namespace vq {
namespace {

// Sizes in pixels. The window starts at this size and, when the list is long, onActivate makes it
// taller but never wider.
constexpr int kClientWidth = 527;
constexpr int kClientHeight = 398;
constexpr int kGroupLeft = 160;
constexpr int kGroupTop = 64;
constexpr int kGroupWidth = 202;
constexpr int kGroupHeight = 25;
// Added to kGroupHeight for each language file, so five files make a group 25 + 5 * 30 = 175 high.
constexpr int kHeightPerFile = 30;
constexpr int kItemsTop = 16;  // below the group's frame and title
constexpr int kFrameAllowance = 40;  // the title bar and frame the window manager adds

}  // namespace

LanguageChooser::LanguageChooser(CaptionTable& captions, Prompts& prompts, LanguageHost& host, QWidget* parent)
    : QDialog(parent), captions_(captions), prompts_(prompts), host_(host) {
    setObjectName(QStringLiteral("LanguageChooser"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle(QStringLiteral("Język"));

    languageGroup = new QGroupBox(this);
    languageGroup->setObjectName(QStringLiteral("languageGroup"));
    languageGroup->setGeometry(kGroupLeft, kGroupTop, kGroupWidth, kGroupHeight);
    languageItems = new QButtonGroup(this);
    languageItems->setExclusive(true);
    // A pick by the user goes through onLanguagePicked; code that only shows a state checks the
    // item with SetCheckedQuietly instead.
    OnPicked(languageItems, this, [this](int) { onLanguagePicked(); });

    // The buttons stand under a still empty group here, at 64 + 25 + 20 = 109; onActivate moves
    // them below the filled one. Their Polish captions hold until captionSelf replaces them.
    auto button = [this](const char* name, const char* caption, int x) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, kGroupTop + kGroupHeight + 20, 90, 25);
        return b;
    };
    okButton = button("okButton", "OK", 160);
    cancelButton = button("cancelButton", "Anuluj", 272);
    applyButton = button("applyButton", "Zastosuj", 392);
    applyButton->hide();
    connect(okButton, &QPushButton::clicked, this, &LanguageChooser::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &LanguageChooser::onCancel);
    connect(applyButton, &QPushButton::clicked, this, &LanguageChooser::onApply);
    MakeModalWindow(*this, okButton);
}

void LanguageChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // onActivate adds items without removing old ones, so a second run would list each file twice.
    firstShow_.run([this] { onActivate(); });
}

void LanguageChooser::keyPressEvent(QKeyEvent* event) {
    // Escape does what "Anuluj" does; before anything was picked there is nothing to undo.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cancelButton->isEnabled()) {
            onCancel();
        } else {
            // The cancel button is enabled by the first pick, so while it is disabled the dialog
            // closes without writing or loading a language.
            reject();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

// The id of an item is its place in the file list, from 0; -1 when none is checked.
int LanguageChooser::itemIndex() const { return languageItems->checkedId(); }

// An index without an item, -1 among them, gives an empty string.
QString LanguageChooser::itemCaption(int index) const {
    QAbstractButton* item = languageItems->button(index);
    return item ? item->text() : QString();
}

void LanguageChooser::onActivate() {
    // Taken before a pick can change the table; onCancel goes back to this copy.
    atOpening_ = captions_;
    int height = kGroupHeight;
    int id = 0;
    for (const std::string& file : ListLanguageFiles()) {
        height += kHeightPerFile;
        auto* item = new QRadioButton(QString::fromStdString(file), languageGroup);
        languageItems->addButton(item, id);
        item->show();  // the group is on screen already
        // Shows the language in force. When its file is not in the list, no item is checked and
        // itemIndex stays at -1.
        if (file == captions_.languageName + ".lang") SetCheckedQuietly(item, true);
        ++id;
    }
    languageGroup->resize(kGroupWidth, height);
    // Up to four files stand in one column, five or more in two.
    columns_ = id > 4 ? 2 : 1;
    layoutItems();

    // Many files would push the buttons out of the window: it grows to keep them in sight, up
    // to the screen's height; past that the items scroll.
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    // Falls back to the designed height when no screen is known, so the window then keeps its size
    // and a long list scrolls.
    const int screenHeight = shownOn ? shownOn->availableGeometry().height() - kFrameAllowance : kClientHeight;
    // What is left for the group after the space above it, the gap, the button row and the bottom
    // margin. With 768 available: 768 - 40 - 129 = 599, enough for 19 files (595 high); the
    // twentieth makes 625 and brings the scroll area.
    const int room = std::max(kClientHeight, screenHeight) - kGroupTop - 20 - 25 - 20;
    QWidget* groupBox = languageGroup;
    if (height > room) {
        languageScrollArea = new QScrollArea(this);
        languageScrollArea->setObjectName(QStringLiteral("languageScrollArea"));
        languageScrollArea->setFrameShape(QFrame::NoFrame);
        languageScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        languageScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The scroll area becomes the group's parent and owner; languageGroup still points to the
        // same widget, and the area takes its place in the window.
        languageScrollArea->setWidget(languageGroup);
        const int barWidth = languageScrollArea->verticalScrollBar()->sizeHint().width();
        // Wider by the scroll bar, so that the bar does not cover the items.
        languageScrollArea->setGeometry(kGroupLeft, kGroupTop, kGroupWidth + barWidth, room);
        // A child made after its window was shown stays hidden until it is shown itself.
        languageScrollArea->show();
        if (QAbstractButton* chosen = languageItems->checkedButton()) languageScrollArea->ensureWidgetVisible(chosen);
        groupBox = languageScrollArea;
    }
    const int buttonsTop = groupBox->y() + groupBox->height() + 20;
    for (QPushButton* b : {okButton, cancelButton, applyButton}) b->move(b->x(), buttonsTop);
    // Nine files make a group 295 high, so the buttons stand at 64 + 295 + 20 = 379 and the window
    // grows to 424. With eight it would need 394, and the 398 it has are kept.
    if (buttonsTop + 25 + 20 > kClientHeight) setFixedSize(kClientWidth, buttonsTop + 25 + 20);
    cancelButton->setEnabled(false);
    applyButton->setEnabled(false);
    captionSelf();
}

// The items fill the first column from the top, then the second, each as high as the group's
// room allows.
void LanguageChooser::layoutItems() {
    const QList<QAbstractButton*> items = languageItems->buttons();
    if (items.isEmpty()) return;
    // Rounded up, so the first column takes the odd item. Five files in two columns give 3 a
    // column, each (202 - 10) / 2 = 96 wide and (175 - 16 - 4) / 3 = 51 high; the fourth item then
    // stands at x 104, y 16.
    const int perColumn = (static_cast<int>(items.size()) + columns_ - 1) / columns_;
    const int itemWidth = (languageGroup->width() - 10) / columns_;
    const int itemHeight = (languageGroup->height() - kItemsTop - 4) / perColumn;
    for (int i = 0; i < items.size(); ++i) {
        // Fetched by id, not from the list, so the place on screen follows the order of the files.
        QAbstractButton* item = languageItems->button(i);
        item->setGeometry(8 + (i / perColumn) * itemWidth, kItemsTop + (i % perColumn) * itemHeight, itemWidth - 2,
                          itemHeight);
    }
}

void LanguageChooser::captionSelf() {
    setWindowTitle(ToQString(LookupCaption(captions_, "Form15_Caption")));
    okButton->setText(ToQString(LookupCaption(captions_, "Form15_OK_Caption")));
    cancelButton->setText(ToQString(LookupCaption(captions_, "Form15_Cancel_Caption")));
    applyButton->setText(ToQString(LookupCaption(captions_, "Form15_Apply_Caption")));
}

// A name without an item leaves the checked item as it was.
void LanguageChooser::selectLanguage(const std::string& name) {
    for (QAbstractButton* item : languageItems->buttons())
        if (item->text().toStdString() == name + ".lang") SetCheckedQuietly(item, true);
}

void LanguageChooser::onLanguagePicked() {
    onApply();
    // From here there is something to undo, and Escape takes the way of the cancel button.
    cancelButton->setEnabled(true);
    applyButton->setEnabled(true);
}

void LanguageChooser::onApply() {
    const int index = itemIndex();
    if (index < 0) return;
    const std::string name = LanguageNameOfFile(itemCaption(index).toStdString());
    // The choice is recorded before captions_ changes, so a failed write leaves the language in
    // force untouched.
    if (!WriteLanguageChoice(name)) {
        prompts_.show(u"Błąd zapisu pliku języka", u"UWAGA!", MessageIcon::Error);
        // The language in force stays, and so does the item that shows it.
        selectLanguage(captions_.languageName);
        return;
    }
    captions_.languageName = name;
    // captions_ already carries the new name when the load starts. If the file is missing, the
    // host is told and the chooser neither relabels itself nor reports an applied language.
    if (LoadNamedLanguage(captions_, prompts_) == LoadLanguageResult::MissingLanguageFile) {
        host_.languageMissing();
        return;
    }
    host_.languageApplied();
    captionSelf();
}

void LanguageChooser::onCancel() {
    // The name goes back first, because both the write and the load below work from it.
    captions_.languageName = atOpening_.languageName;
    if (WriteLanguageChoice(captions_.languageName)) {
        if (LoadNamedLanguage(captions_, prompts_) == LoadLanguageResult::MissingLanguageFile) {
            host_.languageMissing();
            return;
        }
    } else {
        // The choice cannot be recorded: say so, and still bring back the language of the
        // moment the chooser opened, from memory.
        prompts_.show(u"Błąd zapisu pliku języka", u"UWAGA!", MessageIcon::Error);
        // The whole table is copied back, so no language file is read on this path.
        captions_ = atOpening_;
    }
    host_.restartSupervisor();
    host_.languageApplied();
    accept();
}

// The picked language was applied at the pick, so there is nothing left to do but close.
void LanguageChooser::onOk() { accept(); }

}  // namespace vq
