// The help window.
#include "lang/ui/help_window.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "lang/mnemonic.h"
#include "ui_common/fit_to_screen.h"
#include "ui_common/prompts.h"

namespace vq {

namespace {

// The English texts of this window, for a language file that lacks them.
const DefaultCaption kDefaults[] = {
    {"HelpWindow_Title", "VQ-SERVICE Help"},
    {"HelpWindow_Back", "&Back"},
    {"HelpWindow_Forward", "&Forward"},
    {"HelpWindow_Find", "F&ind:"},
    {"HelpWindow_Next", "&Next"},
    {"HelpWindow_Previous", "&Previous"},
    {"HelpWindow_Headings", "&Headings"},
    {"HelpWindow_Close", "&Close"},
    {"HelpWindow_Not_Found", "Not found on this page: %1"},
    {"HelpWindow_Link_Not_Opened", "No program on this desktop opens %1."},
    {"Form1_Help_Not_Opened_Caption", "The help file could not be opened: "},
};

// The item data role under which fillHeadings stores where a heading starts in the document, and
// from which jumpToHeading reads it back.
constexpr int kBlockPosition = Qt::UserRole;

// Expects an absolute address: onLink resolves a link against the current page first, as a
// relative one has no scheme to judge by.
bool LeavesTheHelp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"ftp";
}

// Goes by the name alone, in either case of letters, so "INDEX.HTM" counts. Other files are left
// to the desktop by onLink.
bool IsPage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"html" || suffix == u"htm";
}

}  // namespace

// A key used in this window needs an entry in kDefaults too, or its text is empty when the
// language file lacks it.
std::u16string HelpWindow::text(const char* key) const { return LookupCaptionOr(captions_, key, kDefaults); }

// Qt::Window makes this a window of its own even with a parent, which then serves to own it and to
// centre it in showPage. The widgets are created first, then laid out and connected, and get their
// texts last.
HelpWindow::HelpWindow(const CaptionTable& captions, HelpViewer& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), captions_(captions), desktop_(desktop) {
    setObjectName(QStringLiteral("HelpWindow"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    backButton = new QPushButton(this);
    backButton->setObjectName(QStringLiteral("backButton"));
    forwardButton = new QPushButton(this);
    forwardButton->setObjectName(QStringLiteral("forwardButton"));
    findLabel = new QLabel(this);
    findField = new QLineEdit(this);
    findField->setObjectName(QStringLiteral("findField"));
    findField->setClearButtonEnabled(true);
    // The label's keyboard letter moves the focus to its buddy, as the field has no caption of its
    // own to carry one.
    findLabel->setBuddy(findField);
    findNextButton = new QPushButton(this);
    findNextButton->setObjectName(QStringLiteral("findNextButton"));
    findPreviousButton = new QPushButton(this);
    findPreviousButton->setObjectName(QStringLiteral("findPreviousButton"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Lets a path or address in a message be selected and copied.
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    headingsLabel = new QLabel(this);
    headingList = new QTreeWidget(this);
    headingList->setObjectName(QStringLiteral("headingList"));
    headingList->setHeaderHidden(true);
    headingList->setColumnCount(1);
    headingsLabel->setBuddy(headingList);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("browser"));
    // Every link comes to onLink: the help's own pages stay here, the rest go to the desktop.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    // The pages bring their own colours for a light page (dark text, blue titles): the page is
    // light whatever the desktop's palette, as in a web browser.
    QPalette page = browser->palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    page.setColor(QPalette::Link, QColor(0x00, 0x3a, 0x94));
    page.setColor(QPalette::LinkVisited, QColor(0x55, 0x1a, 0x8b));
    browser->setPalette(page);
    browser->document()->setDocumentMargin(12);

    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(headingsLabel);
    sideLayout->addWidget(headingList);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(side);
    splitter->addWidget(browser);
    // Extra width goes to the page, while the heading list keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 600});
    // Keeps either side from being dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(backButton);
    top->addWidget(forwardButton);
    top->addSpacing(16);
    top->addWidget(findLabel);
    top->addWidget(findField, 1);
    top->addWidget(findNextButton);
    top->addWidget(findPreviousButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(statusLabel, 1);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // There is no history yet; from here on the browser's signals switch the two buttons.
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    connect(browser, &QTextBrowser::backwardAvailable, backButton, &QWidget::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forwardButton, &QWidget::setEnabled);
    connect(backButton, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::anchorClicked, this, &HelpWindow::onLink);
    // Comes for followed links as well as Back and Forward, so the heading list matches the page
    // shown and a message about the former page goes away.
    connect(browser, &QTextBrowser::sourceChanged, this, [this] {
        statusLabel->clear();
        fillHeadings();
    });
    connect(findNextButton, &QPushButton::clicked, this, [this] { findText(false); });
    connect(findPreviousButton, &QPushButton::clicked, this, [this] { findText(true); });
    // Once the user edits the wanted text, a "not found" message no longer applies to it.
    connect(findField, &QLineEdit::textEdited, statusLabel, &QLabel::clear);
    // Enter in the find field finds the next, Shift+Enter the one before (eventFilter).
    findField->installEventFilter(this);
    // A click leaves the focus in the list, so the arrow keys go on from there. Activating an
    // item, as with Enter, moves the focus to the page as well.
    connect(headingList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { jumpToHeading(item); });
    connect(headingList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        jumpToHeading(item);
        browser->setFocus(Qt::OtherFocusReason);
    });
    connect(headingList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Follows the arrow keys through the list. The focus test keeps a change of the current
        // item made while the user is elsewhere from scrolling the page, and the item is null when
        // none is current.
        if (item && headingList->hasFocus()) jumpToHeading(item);
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    // Each shortcut belongs to the window and works wherever in it the focus is.
    auto key = [this](const QKeySequence& sequence, auto action) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_F3), [this] { findText(false); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { findText(true); });
    key(QKeySequence::Find, [this] {
        findField->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces it.
        findField->selectAll();
    });
    // A plain QWidget does not close on Escape by itself, as a QDialog does.
    key(QKeySequence(Qt::Key_Escape), [this] { close(); });
    key(QKeySequence::Back, [this] { browser->backward(); });
    key(QKeySequence::Forward, [this] { browser->forward(); });

    // Each call places the second widget right after the first, so the calls form a chain and
    // their order matters. A widget added to the window needs its own link here.
    setTabOrder(backButton, forwardButton);
    setTabOrder(forwardButton, findField);
    setTabOrder(findField, findNextButton);
    setTabOrder(findNextButton, findPreviousButton);
    setTabOrder(findPreviousButton, headingList);
    setTabOrder(headingList, browser);
    setTabOrder(browser, closeButton);

    resize(880, 680);
    KeepOnScreen(*this);
    // Must follow the creation of the widgets, since it sets texts on them.
    caption();
}

// Run by the constructor and again by each load, so the texts are looked up anew when a page is
// asked for. Buttons and labels keep the "&" that marks their letter; a window title would show
// it, so there it is removed.
void HelpWindow::caption() {
    setWindowTitle(ToQString(WithoutMnemonic(text("HelpWindow_Title"))));
    backButton->setText(ToQString(text("HelpWindow_Back")));
    forwardButton->setText(ToQString(text("HelpWindow_Forward")));
    findLabel->setText(ToQString(text("HelpWindow_Find")));
    findNextButton->setText(ToQString(text("HelpWindow_Next")));
    findPreviousButton->setText(ToQString(text("HelpWindow_Previous")));
    headingsLabel->setText(ToQString(text("HelpWindow_Headings")));
    closeButton->setText(ToQString(text("HelpWindow_Close")));
    // The platform decides which keys Back and Forward stand for, so the tip asks Qt instead of
    // naming them.
    backButton->setToolTip(QKeySequence(QKeySequence::Back).toString(QKeySequence::NativeText));
    forwardButton->setToolTip(QKeySequence(QKeySequence::Forward).toString(QKeySequence::NativeText));
    findNextButton->setToolTip(QKeySequence(Qt::Key_F3).toString(QKeySequence::NativeText));
    findPreviousButton->setToolTip(QKeySequence(Qt::SHIFT | Qt::Key_F3).toString(QKeySequence::NativeText));
    // For a screen reader: what the field, the list and the page are.
    findField->setAccessibleName(ToQString(WithoutMnemonic(text("HelpWindow_Find"))).remove(u':'));
    headingList->setAccessibleName(ToQString(WithoutMnemonic(text("HelpWindow_Headings"))));
    // Uses the title set at the top of this method.
    browser->setAccessibleName(windowTitle());
}

// Does nothing to a page that is already shown, so the reader's place in it and the history stay.
// The fragment is left out of the comparison: a page opened at "#part" is still the same page.
void HelpWindow::load(const std::string& path) {
    caption();
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (browser->source().adjusted(QUrl::RemoveFragment) != url) {
        browser->clearHistory();
        browser->setSource(url);
    }
}

void HelpWindow::showPage(const std::string& path) {
    load(path);
    // Centred over the opener the first time only; later calls leave the window where the user put
    // it. An opener at x 100 and 1000 wide puts a window 880 wide at 100 + (1000 - 880) / 2 = 160.
    // The opener is the parent's top-level window, as the parent may be a widget inside it.
    if (!placed_ && parentWidget()) {
        const QWidget* opener = parentWidget()->window();
        move(opener->x() + (opener->width() - width()) / 2, opener->y() + (opener->height() - height()) / 2);
    }
    placed_ = true;
    show();
    // The window may already be open behind others, where show() alone changes nothing.
    raise();
    activateWindow();
}

// Walks the page's blocks in order, keeping in `open` the chain of headings the next one may
// belong under, with ranks rising from front to back.
void HelpWindow::fillHeadings() {
    headingList->clear();
    // Each heading under the nearest one above it of a higher rank; the page's title (its one
    // first-rank heading) stands beside its sections, not over them.
    std::vector<std::pair<int, QTreeWidgetItem*>> open;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        // The title's rank 1 counts as 2, so the first rank 2 heading takes it off the chain
        // instead of going under it. Ranks 1, 2, 3, 2 become 2, 2, 3, 2: three items at the top
        // level, the rank 3 one under the second.
        const int level = std::max(2, block.blockFormat().headingLevel());
        const QString title = block.text().simplified();
        // Tests the block's own level, since the raised `level` is at least 2 even for ordinary
        // text, whose heading level is 0.
        if (block.blockFormat().headingLevel() <= 0 || title.isEmpty()) continue;
        while (!open.empty() && open.back().first >= level) open.pop_back();
        // The constructor hangs the item into the list, which owns it from then on and deletes it
        // at the next clear().
        auto* item = open.empty() ? new QTreeWidgetItem(headingList) : new QTreeWidgetItem(open.back().second);
        item->setText(0, title);
        item->setToolTip(0, title);
        // Holds for the document as it is now, which is why a new page needs the list filled
        // again.
        item->setData(0, kBlockPosition, block.position());
        open.emplace_back(level, item);
    }
    headingList->expandAll();
}

void HelpWindow::jumpToHeading(QTreeWidgetItem* item) {
    if (!item) return;
    QTextDocument* document = browser->document();
    const QTextBlock block = document->findBlock(item->data(0, kBlockPosition).toInt());
    if (!block.isValid()) return;
    // Moving the cursor makes the next search start from this heading. The scrolling follows,
    // because a visible cursor alone need not bring the heading to the top.
    browser->setTextCursor(QTextCursor(block));
    const QRectF at = document->documentLayout()->blockBoundingRect(block);
    // The scroll bar limits the value to its range, so a heading near the page's end may stay
    // below the top.
    browser->verticalScrollBar()->setValue(static_cast<int>(at.top()));
}

// Searches from the cursor, and a hit becomes the selection, so repeated calls go from hit to hit.
// Upper and lower case are not told apart. An empty field finds nothing and shows no message.
bool HelpWindow::findText(bool backward) {
    const QString wanted = findField->text();
    statusLabel->clear();
    if (wanted.isEmpty()) return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (browser->find(wanted, flags)) return true;
    // Round the page's end: from the other end once more.
    const QTextCursor before = browser->textCursor();
    QTextCursor from(browser->document());
    // A forward search starts over at the top, a backward one at the end, so a match on the other
    // side of the cursor is still found.
    from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    browser->setTextCursor(from);
    if (browser->find(wanted, flags)) return true;
    // Nothing on the whole page matched: the cursor goes back, or the reader's place would be lost
    // to the page's start or end.
    browser->setTextCursor(before);
    statusLabel->setText(ToQString(text("HelpWindow_Not_Found")).arg(wanted));
    return false;
}

void HelpWindow::onLink(const QUrl& url) {
    statusLabel->clear();
    // Makes a relative link whole: "#part" becomes the current page's address with that fragment,
    // and setSource below then moves to it.
    const QUrl target = browser->source().resolved(url);
    if (LeavesTheHelp(target)) {
        if (!desktop_.open(target))
            statusLabel->setText(ToQString(text("HelpWindow_Link_Not_Opened")).arg(target.toDisplayString()));
        return;
    }
    if (!target.isLocalFile()) return;  // nothing else is followed
    const QString path = target.toLocalFile();
    // Tested before setSource, so a missing file leaves the current page on screen with a message
    // below it. The path has no fragment, while `target` keeps it for the browser.
    if (!QFileInfo(path).isFile()) {
        statusLabel->setText(ToQString(text("Form1_Help_Not_Opened_Caption")) + path);
        return;
    }
    if (IsPage(path)) {
        browser->setSource(target);
    } else if (!desktop_.open(target)) {
        statusLabel->setText(ToQString(text("HelpWindow_Link_Not_Opened")).arg(path));
    }
}

// Sees the find field's events before the field does. Both the main Enter key and the one on the
// keypad start a search, and Shift turns it backward.
bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == findField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            findText(key->modifiers() & Qt::ShiftModifier);
            // True ends the key press here, so the field does not handle Enter a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vq
