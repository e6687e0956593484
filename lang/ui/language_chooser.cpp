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

namespace vq {
namespace {

constexpr int kClientWidth = 527;
constexpr int kClientHeight = 398;
constexpr int kGroupLeft = 160;
constexpr int kGroupTop = 64;
constexpr int kGroupWidth = 202;
constexpr int kGroupHeight = 25;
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

    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(kGroupLeft, kGroupTop, kGroupWidth, kGroupHeight);
    RadioItems = new QButtonGroup(this);
    RadioItems->setExclusive(true);
    connect(RadioItems, &QButtonGroup::idClicked, this, &LanguageChooser::RadioGroup1Click);

    auto button = [this](const char* name, const char* caption, int x) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, kGroupTop + kGroupHeight + 20, 90, 25);
        b->setAutoDefault(false);
        return b;
    };
    Button1 = button("Button1", "OK", 160);
    Button2 = button("Button2", "Anuluj", 272);
    Button3 = button("Button3", "Zastosuj", 392);
    Button3->hide();
    connect(Button1, &QPushButton::clicked, this, &LanguageChooser::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &LanguageChooser::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &LanguageChooser::Button3Click);
    MakeModalWindow(*this, Button1);  // "OK"
}

void LanguageChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { FormActivate(); });
}

void LanguageChooser::keyPressEvent(QKeyEvent* event) {
    // Escape does what "Anuluj" does; before anything was picked there is nothing to undo.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (Button2->isEnabled()) {
            Button2Click();
        } else {
            reject();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

int LanguageChooser::itemIndex() const { return RadioItems->checkedId(); }

QString LanguageChooser::itemCaption(int index) const {
    QAbstractButton* item = RadioItems->button(index);
    return item ? item->text() : QString();
}

void LanguageChooser::FormActivate() {
    atOpening_ = captions_;
    int height = kGroupHeight;
    int id = 0;
    for (const std::string& file : ListLanguageFiles()) {
        height += kHeightPerFile;
        auto* item = new QRadioButton(QString::fromStdString(file), RadioGroup1);
        RadioItems->addButton(item, id);
        item->show();  // the group is on screen already
        if (file == captions_.languageName + ".lang") item->setChecked(true);
        ++id;
    }
    RadioGroup1->resize(kGroupWidth, height);
    columns_ = id > 4 ? 2 : 1;
    layoutItems();

    // Many files would push the buttons out of the window: it grows to keep them in sight, up
    // to the screen's height; past that the items scroll.
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenHeight = shownOn ? shownOn->availableGeometry().height() - kFrameAllowance : kClientHeight;
    const int room = std::max(kClientHeight, screenHeight) - kGroupTop - 20 - 25 - 20;
    QWidget* groupBox = RadioGroup1;
    if (height > room) {
        ScrollBox1 = new QScrollArea(this);
        ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
        ScrollBox1->setFrameShape(QFrame::NoFrame);
        ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        ScrollBox1->setWidget(RadioGroup1);
        const int barWidth = ScrollBox1->verticalScrollBar()->sizeHint().width();
        ScrollBox1->setGeometry(kGroupLeft, kGroupTop, kGroupWidth + barWidth, room);
        ScrollBox1->show();
        if (QAbstractButton* chosen = RadioItems->checkedButton()) ScrollBox1->ensureWidgetVisible(chosen);
        groupBox = ScrollBox1;
    }
    const int buttonsTop = groupBox->y() + groupBox->height() + 20;
    for (QPushButton* b : {Button1, Button2, Button3}) b->move(b->x(), buttonsTop);
    if (buttonsTop + 25 + 20 > kClientHeight) setFixedSize(kClientWidth, buttonsTop + 25 + 20);
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    captionSelf();
}

// The items fill the first column from the top, then the second, each as high as the group's
// room allows.
void LanguageChooser::layoutItems() {
    const QList<QAbstractButton*> items = RadioItems->buttons();
    if (items.isEmpty()) return;
    const int perColumn = (static_cast<int>(items.size()) + columns_ - 1) / columns_;
    const int itemWidth = (RadioGroup1->width() - 10) / columns_;
    const int itemHeight = (RadioGroup1->height() - kItemsTop - 4) / perColumn;
    for (int i = 0; i < items.size(); ++i) {
        QAbstractButton* item = RadioItems->button(i);
        item->setGeometry(8 + (i / perColumn) * itemWidth, kItemsTop + (i % perColumn) * itemHeight, itemWidth - 2,
                          itemHeight);
    }
}

void LanguageChooser::captionSelf() {
    setWindowTitle(ToQString(LookupCaption(captions_, "Form15_Caption")));
    Button1->setText(ToQString(LookupCaption(captions_, "Form15_OK_Caption")));
    Button2->setText(ToQString(LookupCaption(captions_, "Form15_Cancel_Caption")));
    Button3->setText(ToQString(LookupCaption(captions_, "Form15_Apply_Caption")));
}

void LanguageChooser::selectLanguage(const std::string& name) {
    for (QAbstractButton* item : RadioItems->buttons())
        if (item->text().toStdString() == name + ".lang") item->setChecked(true);
}

void LanguageChooser::RadioGroup1Click() {
    Button3Click();
    Button2->setEnabled(true);
    Button3->setEnabled(true);
}

void LanguageChooser::Button3Click() {
    const int index = itemIndex();
    if (index < 0) return;
    const std::string name = LanguageNameOfFile(itemCaption(index).toStdString());
    if (!WriteLanguageChoice(name)) {
        prompts_.show(u"Błąd zapisu pliku języka", u"UWAGA!", MessageIcon::Error);
        // The language in force stays, and so does the item that shows it.
        selectLanguage(captions_.languageName);
        return;
    }
    captions_.languageName = name;
    if (LoadNamedLanguage(captions_, prompts_) == LoadLanguageResult::MissingLanguageFile) {
        host_.languageMissing();
        return;
    }
    host_.languageApplied();
    captionSelf();
}

void LanguageChooser::Button2Click() {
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
        captions_ = atOpening_;
    }
    host_.restartSupervisor();
    host_.languageApplied();
    accept();
}

void LanguageChooser::Button1Click() { accept(); }

}  // namespace vq
