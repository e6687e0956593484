// The "Indeks" help command and its window (links out of the help through a desktop seam), the
// shipped help pages, and the about box.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QXmlStreamReader>

#include <filesystem>

#include "app_env/about.h"
#include "lang/ui/help.h"
#include "lang/ui/help_window.h"
#include "ui_common/fit_to_screen.h"
#include "lang/ui/about_box.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

namespace fs = std::filesystem;

// Drives the help window with simulated keys and clicks, parses the shipped help pages as XML and
// checks the about box from inside its modal loop. The window tests share a started main window
// whose help viewer is a recorder, so a link meant for the desktop ends up in a list that the
// tests read. Small helpers translate between what is on screen and the page's text: a heading's
// tree item, the block at the top edge, a link's place. The pages come from the source tree, so
// the headings, link texts, ids and words expected here must change together with them.
const std::string kHelpSource = std::string(VQ_SOURCE_DIR) + "/help";

// Stands in for the desktop. Each address is recorded before the answer is given, so a refused
// link still counts in the list; a test sets the answer to false to play a desktop that cannot
// open it.
class RecordingViewer : public HelpViewer {
public:
    bool open(const QUrl& url) override {
        urls.push_back(url);
        return accepts;
    }
    std::vector<QUrl> urls;
    bool accepts = true;
};

// Headings are nested in the tree, and without the recursive flag findItems looks at the top level
// alone. The match is on the whole title; null means no such heading, and of several equal titles
// the first is taken.
QTreeWidgetItem* HeadingItem(const HelpWindow& help, const QString& title) {
    const QList<QTreeWidgetItem*> found = help.headingList->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Where the page's view stands: the text of the block at its top edge.
QString BlockAtTop(const HelpWindow& help) {
    QTextDocument* document = help.browser->document();
    // The layout works in document coordinates, where the scroll bar's value is the height of the
    // view's top edge. One pixel further down falls within a block that starts right at the edge
    // instead of the one above it. The fuzzy hit gives the nearest position when the point lies in
    // a margin, where an exact hit would give -1.
    const int at = document->documentLayout()->hitTest(QPointF(10, help.browser->verticalScrollBar()->value() + 1),
                                                       Qt::FuzzyHit);
    return document->findBlock(at).text().simplified();
}

// Clicks the first link on the page whose text is `linkText`, scrolled into view; returns the
// link's place in the page.
int ClickLink(HelpWindow& help, const QString& linkText) {
    QTextBrowser* browser = help.browser;
    const QTextCursor found = browser->document()->find(linkText);
    EXPECT_FALSE(found.isNull()) << linkText.toStdString();
    QTextCursor inside(browser->document());
    // A cursor's charFormat is that of the character before it. At the link's very start that
    // would be the text in front of the link, so the cursor goes one character in.
    inside.setPosition(found.selectionStart() + 1);
    EXPECT_FALSE(inside.charFormat().anchorHref().isEmpty()) << linkText.toStdString() << " is no link";
    // The cursor has to be the browser's own for ensureCursorVisible to scroll to it. cursorRect
    // is in viewport coordinates, so it is asked for only after that scrolling; taken earlier, the
    // click would land where the link used to be.
    browser->setTextCursor(inside);
    browser->ensureCursorVisible();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(inside).center());
    return inside.position();
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.start();
        // A fatal check in SetUp keeps the test body from running, so no test goes on with a main
        // window that did not start.
        ASSERT_EQ(w.form->startupResult(), StartupResult::Ready);
        w.form->helpViewer = &viewer;
        w.form->installedDataFolder = kHelpSource;
        w.form->helpMenu->menuAction()->setEnabled(true);  // as once the start-up has ended
        // Messages from the start-up are dropped, so a test that counts messages sees only those
        // it caused itself.
        w.prompts.shown.clear();
    }
    // Opens the help as a user does and returns the window by reference, so it needs one to exist.
    // A test that expects no window triggers the action directly instead.
    HelpWindow& pressF1() {
        // The keyboard back in the main window (the help window had it).
        w.form->activateWindow();
        // Focus arrives asynchronously from the window system. The wait is bounded at 5 seconds
        // and a timeout is reported as a failure.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w.form->windowHandle(); }, 5000));
        QTest::keyClick(w.form.get(), Qt::Key_F1);
        QCoreApplication::processEvents();
        // The failure is already recorded here; the action is triggered only so that the reference
        // returned below has a window behind it.
        if (!w.form->helpWindow()) {
            ADD_FAILURE() << "F1 opened no help window";
            w.form->helpIndexAction->trigger();
        }
        return *w.form->helpWindow();
    }
    StartedWindow w;
    RecordingViewer viewer;
};

TEST_F(HelpTest, F1ShowsThePageOfTheLanguageInAWindowOfTheProgram) {
    // The language name is matched with its case: "polski" gets the Polish page, while "Polski"
    // falls to the English one like a name that is not Polish.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"polski", "VQ-SERVICE HELP-PL.html", "Kryteria"},
        {"Polski", "VQ-SERVICE HELP-EN.html", "The criteria"},
        {"english", "VQ-SERVICE HELP-EN.html", "The criteria"}};
    for (const auto& [language, file, heading] : cases) {
        SCOPED_TRACE(language);
        w.form->captions.languageName = language;
        // The window stays open between the passes, so from the second one on F1 must also change
        // the page in a window that is already there.
        HelpWindow& help = pressF1();
        EXPECT_TRUE(help.isVisible());
        EXPECT_FALSE(help.isModal());
        EXPECT_EQ(help.browser->source(), QUrl::fromLocalFile(QString::fromStdString(kHelpSource + "/" + file)));
        EXPECT_NE(HeadingItem(help, QString::fromUtf8(heading)), nullptr) << "the page's headings are listed";
        // A page that failed to load would leave a nearly empty document; the length shows that
        // the whole text is in.
        EXPECT_GT(help.browser->document()->characterCount(), 10000);
        // Within the screen.
        EXPECT_LE(help.width(), WindowRoom(help).width());
        EXPECT_LE(help.height(), WindowRoom(help).height());
        EXPECT_TRUE(help.screen()->availableGeometry().contains(help.geometry()));
    }
    // One window, raised again by F1; nothing went to the desktop, no message.
    EXPECT_EQ(w.form->findChildren<HelpWindow*>().size(), 1);
    EXPECT_TRUE(viewer.urls.empty());
    EXPECT_TRUE(w.prompts.shown.empty());
    // Closed, F1 brings the same window back with the page.
    w.form->helpWindow()->close();
    EXPECT_TRUE(pressF1().isVisible());
    EXPECT_EQ(w.form->findChildren<HelpWindow*>().size(), 1);
}

TEST_F(HelpTest, WorkingFolderCopyComesFirst) {
    // The same page also lies in the installed folder set by the fixture, so the source path tells
    // which of the two was chosen. Both paths are made canonical, because a symbolic link on the
    // way would make equal files compare as different.
    fs::copy_file(kHelpSource + "/VQ-SERVICE HELP-EN.html", w.dir.file("VQ-SERVICE HELP-EN.html"));
    HelpWindow& help = pressF1();
    EXPECT_EQ(fs::canonical(help.browser->source().toLocalFile().toStdString()),
              fs::canonical(w.dir.file("VQ-SERVICE HELP-EN.html")));
}

TEST_F(HelpTest, AMissingPageIsNamedAndOpensNoWindow) {
    // With no installed folder and no copy in the working folder, the page is nowhere to be found.
    w.form->installedDataFolder.clear();
    w.form->captions.languageName = "polski";
    w.form->helpIndexAction->trigger();
    EXPECT_EQ(w.form->helpWindow(), nullptr);
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_NE(w.prompts.shown[0].text.find(u"VQ-SERVICE HELP-PL.html"), std::u16string::npos);
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(viewer.urls.empty());
}

TEST_F(HelpTest, AHeadingJumpsAndFindFindsAWord) {
    HelpWindow& help = pressF1();
    // The positions and clicks below need a window that is really shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_EQ(BlockAtTop(help), QStringLiteral("VQ-SERVICE help"));

    // A click on a heading puts it at the page's top.
    for (const char* title : {"The criteria", "Firmware update", "The test report"}) {
        QTreeWidgetItem* item = HeadingItem(help, QString::fromLatin1(title));
        ASSERT_NE(item, nullptr) << title;
        // visualItemRect is relative to the visible part of the list, so the item is scrolled in
        // first; otherwise the click could fall outside the viewport.
        help.headingList->scrollToItem(item);
        QTest::mouseClick(help.headingList->viewport(), Qt::LeftButton, {},
                          help.headingList->visualItemRect(item).center());
        EXPECT_EQ(BlockAtTop(help), QString::fromLatin1(title));
    }

    // Enter in the find field, F3, Shift+F3: the word's places in turn, round the page's end.
    help.findField->setFocus();
    QTest::keyClicks(help.findField, QStringLiteral("kryteria"));
    QTest::keyClick(help.findField, Qt::Key_Return);
    const QTextCursor first = help.browser->textCursor();
    EXPECT_EQ(first.selectedText(), QStringLiteral("kryteria"));
    QTest::keyClick(help.findField, Qt::Key_F3);
    const QTextCursor second = help.browser->textCursor();
    EXPECT_EQ(second.selectedText(), QStringLiteral("kryteria"));
    EXPECT_NE(second.selectionStart(), first.selectionStart());
    QTest::keyClick(help.findField, Qt::Key_F3, Qt::ShiftModifier);
    // One step on and one step back must end at the first place again, which shows that both
    // directions walk the same sequence.
    EXPECT_EQ(help.browser->textCursor().selectionStart(), first.selectionStart());
    EXPECT_TRUE(help.statusLabel->text().isEmpty());
    // The view follows what was found.
    const QRect found = help.browser->cursorRect(help.browser->textCursor());
    EXPECT_TRUE(help.browser->viewport()->rect().contains(found.center()));

    // A word the page does not hold: said, and the cursor stays.
    help.findField->clear();
    QTest::keyClicks(help.findField, QStringLiteral("zzyzzx"));
    QTest::keyClick(help.findField, Qt::Key_Return);
    EXPECT_TRUE(help.statusLabel->text().contains(QStringLiteral("zzyzzx")));
    EXPECT_EQ(help.browser->textCursor().selectionStart(), first.selectionStart());
    // A word it holds clears that.
    help.findField->clear();
    QTest::keyClicks(help.findField, QStringLiteral("vq_devices"));
    help.findNextButton->click();
    EXPECT_TRUE(help.statusLabel->text().isEmpty());
}

TEST_F(HelpTest, LinksInsideThePageAndBackAndForward) {
    HelpWindow& help = pressF1();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_FALSE(help.backButton->isEnabled());
    EXPECT_FALSE(help.forwardButton->isEnabled());

    // The link's text equals the title of the section it leads to. ClickLink takes the first
    // occurrence, so the link has to stand before that heading in the page.
    const int link = ClickLink(help, QStringLiteral("CSV, save as, printing and the preview"));
    EXPECT_EQ(help.browser->source().fragment(), QStringLiteral("passing-on"));
    EXPECT_EQ(BlockAtTop(help), QStringLiteral("CSV, save as, printing and the preview"));
    ASSERT_TRUE(help.backButton->isEnabled());

    // Back: the view where the link was clicked, the link in it.
    help.backButton->click();
    EXPECT_TRUE(help.browser->source().fragment().isEmpty());
    QTextCursor atLink(help.browser->document());
    atLink.setPosition(link);
    EXPECT_TRUE(help.browser->viewport()->rect().contains(help.browser->cursorRect(atLink).center()));
    EXPECT_NE(BlockAtTop(help), QStringLiteral("CSV, save as, printing and the preview"));
    EXPECT_TRUE(help.forwardButton->isEnabled());
    help.forwardButton->click();
    EXPECT_EQ(help.browser->source().fragment(), QStringLiteral("passing-on"));
    EXPECT_EQ(BlockAtTop(help), QStringLiteral("CSV, save as, printing and the preview"));
    EXPECT_FALSE(help.forwardButton->isEnabled());
    EXPECT_TRUE(viewer.urls.empty());
}

// A page of links out of the help: the web and mail go to the desktop, when clicked and only then;
// a page that is not there is named in the window.
TEST_F(HelpTest, LinksOutOfTheHelpGoToTheDesktopWhenClicked) {
    w.dir.write("links.html",
                "<!DOCTYPE html><html><body><h1>Links</h1>"
                "<p><a href=\"https://example.org/pulsators\">the web page</a></p>"
                "<p><a href=\"mailto:service@example.org\">the service mail</a></p>"
                "<p><a href=\"gone.html\">a page that is gone</a></p></body></html>");
    // A window of its own, not the one F1 opens, so that it can show a page written by the test;
    // it uses the same recorder.
    HelpWindow help(w.form->captions, viewer);
    help.showPage(w.dir.file("links.html"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_TRUE(viewer.urls.empty());

    ClickLink(help, QStringLiteral("the web page"));
    ClickLink(help, QStringLiteral("the service mail"));
    ASSERT_EQ(viewer.urls.size(), 2u);
    EXPECT_EQ(viewer.urls[0], QUrl(QStringLiteral("https://example.org/pulsators")));
    EXPECT_EQ(viewer.urls[1], QUrl(QStringLiteral("mailto:service@example.org")));
    EXPECT_EQ(help.browser->source(), QUrl::fromLocalFile(QString::fromStdString(w.dir.file("links.html"))));

    viewer.accepts = false;
    ClickLink(help, QStringLiteral("the web page"));
    EXPECT_TRUE(help.statusLabel->text().contains(QStringLiteral("https://example.org/pulsators")));

    ClickLink(help, QStringLiteral("a page that is gone"));
    // Two accepted links and the refused one make three. The missing page adds nothing, since a
    // link to a local file is not handed to the desktop.
    EXPECT_EQ(viewer.urls.size(), 3u);
    EXPECT_TRUE(help.statusLabel->text().contains(QStringLiteral("gone.html")));
    EXPECT_EQ(help.browser->source(), QUrl::fromLocalFile(QString::fromStdString(w.dir.file("links.html"))));
}

// Both pages are well-formed (they parse as XML), say their language, and cover every topic.
TEST(HelpPages, WellFormedAndComplete) {
    const std::pair<const char*, const char*> pages[] = {{"VQ-SERVICE HELP-PL.html", "pl"},
                                                         {"VQ-SERVICE HELP-EN.html", "en"}};
    for (const auto& [name, language] : pages) {
        QFile file(QString::fromStdString(kHelpSource + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>")) << name;
        QXmlStreamReader xml(bytes);
        QStringList ids;
        QString htmlLanguage, title;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QStringLiteral("html")) htmlLanguage = xml.attributes().value("lang").toString();
            if (xml.attributes().hasAttribute("id")) ids << xml.attributes().value("id").toString();
            // readElementText moves the reader on to the closing tag, so the attributes of the
            // opening tag are read before it.
            if (xml.name() == QStringLiteral("title")) title = xml.readElementText();
            if (xml.name() == QStringLiteral("link")) {
                const std::string sheet = xml.attributes().value("href").toString().toStdString();
                EXPECT_TRUE(fs::is_regular_file(kHelpSource + "/" + sheet)) << name << " links " << sheet;
            }
        }
        // The loop also ends at the first XML error, because atEnd is true then; only this check
        // tells a broken page from one read to its end.
        EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString() << " at line "
                                     << xml.lineNumber();
        EXPECT_EQ(htmlLanguage, QString::fromLatin1(language));
        EXPECT_TRUE(title.contains(QStringLiteral("VQ-SERVICE")));
        for (const char* id : {"connect", "download", "review", "criteria", "passing-on", "live", "device",
                               "languages", "files"})
            EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << name << " lacks #" << id;
        // The raw source is searched, markup included, so a word counts wherever it stands in the
        // file.
        const QString text = QString::fromUtf8(bytes);
        for (const char* word : {"bluetoothctl", "vq_devices", "kryteria", "lang_choosed", ".csv", "~/VQ-SERVICE",
                                 "--workdir", ".efeed"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << name << " lacks " << word;
    }
}

TEST(AboutBox, LinesAndPlace) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    std::error_code ec;
    const QString folder = QString::fromStdString(fs::current_path(ec).string());
    bool ran = false;
    // Triggering the action runs the box's modal loop and returns only when the box is closed. The
    // checks are therefore queued beforehand and run inside that loop.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
        if (!about) return;
        ran = true;
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About VQ-SERVICE")) << "the English program's title";
        EXPECT_EQ(about->size(), QSize(232, 240));
        EXPECT_EQ(about->aboutText->geometry(), QRect(24, 8, 185, 186));
        const QStringList lines = about->aboutText->toPlainText().split(u'\n');
        // The word size follows the build: 8-byte pointers give 8 * 8 = 64. U+2011 is the
        // non-breaking hyphen, so the expected text differs from one with a plain hyphen.
        const QStringList expected = {QStringLiteral("VQ-SERVICE version 7.72 %1\u2011bit").arg(sizeof(void*) * 8),
                                      "",
                                      QString::fromLatin1(kMakerNotice),
                                      "",
                                      QStringLiteral("e-mail: ") + QString::fromLatin1(kContactAddress),
                                      "",
                                      QStringLiteral("Program directory:"),
                                      folder};
        EXPECT_EQ(lines, expected);
        // Centred across the main window and 200 pixels below its top. With a main window at x =
        // 100 and 1120 wide, x is 100 + (1120 - 232) / 2 = 544.
        EXPECT_EQ(about->pos(), QPoint(f.x() + (f.width() - 232) / 2, f.y() + 200));
        // The version line may wrap, but never inside the word size.
        const QTextBlock version = about->aboutText->document()->firstBlock();
        const QString wordSize = QStringLiteral("%1\u2011bit").arg(sizeof(void*) * 8);
        bool whole = false;
        for (int i = 0; i < version.layout()->lineCount(); ++i) {
            const QTextLine line = version.layout()->lineAt(i);
            // Each laid-out line is cut from the block's text by its start and length; the word
            // size must lie whole within one of them.
            whole = whole || version.text().mid(line.textStart(), line.textLength()).contains(wordSize);
        }
        EXPECT_TRUE(whole) << version.text().toStdString();
        // Closing the box ends the modal loop and lets the trigger below return.
        about->okButton->click();
        EXPECT_FALSE(about->isVisible());
    });
    f.aboutAction->trigger();
    // Without this check the test would pass with nothing verified if no about box was active when
    // the timer fired.
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vq::test::mw
