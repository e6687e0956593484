// The language chooser opened from the main window: its items and layout, picking, "Anuluj",
// and a choice file that cannot be written.
#include <gtest/gtest.h>

#include <QMenuBar>


#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "lang/ui/language_chooser.h"
#include "tests/ui/accessible_action.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

namespace fs = std::filesystem;

// Reads the file under VQ_SOURCE_DIR, not the copy in w.dir, so expected captions do not change
// when a test adds or removes files there. Each call parses the file anew, so nothing is shared
// between tests.
CaptionTable ShippedLanguage(const char* name) {
    CaptionTable t;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + name + ".lang", t);
    return t;
}

QString Caption(const char* language, std::string_view key) {
    return ToQString(LookupCaption(ShippedLanguage(language), key));
}

// A started window in local work, with the chooser's language files.
class ChooserTest : public ::testing::Test {
protected:
    // Everything the window reads at startup has to be on disk before w.start(): first the extra
    // language files, then the choice file. A failed ASSERT_ in here leaves start() but not the
    // test that called it.
    void start(const char* language = "english", std::initializer_list<const char*> extraFiles = {}) {
        // The extras are copies of english.lang, so they differ from it in name but not in
        // captions. copy_file throws when the target exists, so a name already in languages/
        // cannot be passed.
        for (const char* name : extraFiles)
            fs::copy_file(w.dir.file("languages/english.lang"), w.dir.file(std::string("languages/") + name));
        // The choice file holds the name without ".lang" and ends in CR LF, the same form the
        // tests expect back after a pick.
        w.dir.write("lang_choosed", std::string(language) + "\r\n");
        w.start();
        ASSERT_EQ(w.form->startupResult(), StartupResult::Ready);
        RunFirstSupervisorTick(*w.form);  // no vq_devices: local work
        ASSERT_FALSE(w.form->device.connected);
        // Drops whatever startup and the first tick showed, so shown[0] and the counts in the
        // tests refer to boxes from the chooser.
        w.prompts.shown.clear();
    }

    // Opens the chooser from its menu item and runs `steps` while it is shown.
    void withChooser(const std::function<void(LanguageChooser&)>& steps) {
        // Set by the timer's lambda through a reference. It stays false when the active modal
        // widget is not a LanguageChooser, so a chooser that failed to open fails the test instead
        // of skipping its checks.
        bool ran = false;
        // Queued before the trigger below, because the open chooser holds trigger() in its own
        // event loop. The zero timer fires inside that loop, when the chooser is already the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<LanguageChooser*>(QApplication::activeModalWidget());
            if (chooser) {
                ran = true;
                steps(*chooser);
                // Steps that leave the chooser open, or end early on a failed ASSERT_, would
                // otherwise keep trigger() from returning. A test that wants to keep its pick has
                // to click OK itself, as leaving this way is a reject.
                if (chooser->isVisible()) chooser->reject();
            }
        });
        w.form->languageAction->trigger();
        ASSERT_TRUE(ran);
    }

    StartedWindow w;
};

// Relies on the group's ids running from 0 without gaps, since button(i) is null for an unknown
// id. Positions are relative to the parent widget, so they are good for comparing items with each
// other.
QPoint ItemPos(LanguageChooser& c, int i) { return c.languageItems->button(i)->pos(); }

TEST_F(ChooserTest, ThreeFilesOneColumnCurrentSelected) {
    // With the english and polski files already in the directory this makes three.
    start("english", {"deutsch.lang"});
    withChooser([&](LanguageChooser& c) {
        ASSERT_EQ(c.languageItems->buttons().size(), 3);
        EXPECT_EQ(c.columns(), 1);
        // The height is 25 plus 30 for each file: 25 + 3 * 30 = 115. The group therefore ends at
        // 64 + 115 = 179 and the buttons below start at 199.
        EXPECT_EQ(c.languageGroup->geometry(), QRect(160, 64, 202, 25 + 3 * 30));
        EXPECT_EQ(c.languageScrollArea, nullptr) << "a few files need no scrolling";
        ASSERT_GE(c.itemIndex(), 0);
        EXPECT_EQ(c.itemCaption(c.itemIndex()), QStringLiteral("english.lang"));
        QStringList captions;
        for (int i = 0; i < 3; ++i) captions << c.itemCaption(i);
        // Sorted before comparing, so the test does not depend on the order in which the chooser
        // lists the files.
        captions.sort();
        EXPECT_EQ(captions, QStringList({"deutsch.lang", "english.lang", "polski.lang"}));
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(ItemPos(c, i).x(), ItemPos(c, 0).x());
            EXPECT_GT(ItemPos(c, i).y(), ItemPos(c, i - 1).y());
        }
        // The buttons 20 pixels below the group; "Zastosuj" hidden; nothing to undo yet.
        for (QPushButton* b : {c.okButton, c.cancelButton, c.applyButton}) EXPECT_EQ(b->y(), 64 + 115 + 20);
        EXPECT_FALSE(c.applyButton->isVisible());
        // Before a pick there is no change to take back; the pick tests check that it becomes
        // enabled.
        EXPECT_FALSE(c.cancelButton->isEnabled());
        EXPECT_TRUE(c.okButton->isEnabled());
        EXPECT_EQ(c.windowTitle(), Caption("english", "Form15_Caption"));
        EXPECT_EQ(c.cancelButton->text(), Caption("english", "Form15_Cancel_Caption"));
        // Opened 200 pixels below the main window's top, centred on it.
        EXPECT_EQ(c.pos(), QPoint(w.form->x() + (w.form->width() - c.width()) / 2, w.form->y() + 200));
    });
}

TEST_F(ChooserTest, FiveFilesTwoColumns) {
    start("english", {"deutsch.lang", "francais.lang", "italiano.lang"});
    withChooser([&](LanguageChooser& c) {
        ASSERT_EQ(c.languageItems->buttons().size(), 5);
        EXPECT_EQ(c.columns(), 2);
        // The height still counts all five files, 25 + 5 * 30 = 175, although the longer column
        // holds three. That puts the buttons at 64 + 175 + 20 = 259.
        EXPECT_EQ(c.languageGroup->height(), 25 + 5 * 30);
        // Three items in the first column, two in the second, side by side from the top.
        EXPECT_EQ(ItemPos(c, 1).x(), ItemPos(c, 0).x());
        EXPECT_EQ(ItemPos(c, 2).x(), ItemPos(c, 0).x());
        EXPECT_GT(ItemPos(c, 3).x(), ItemPos(c, 0).x() + 90);
        EXPECT_EQ(ItemPos(c, 3).y(), ItemPos(c, 0).y());
        EXPECT_EQ(ItemPos(c, 4).x(), ItemPos(c, 3).x());
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(c.languageItems->button(i)->isVisible()) << i;
            // Being visible is not enough: an item placed outside the group's rectangle would be
            // clipped and still report isVisible().
            EXPECT_TRUE(c.languageGroup->rect().contains(c.languageItems->button(i)->geometry())) << i;
        }
        EXPECT_EQ(c.okButton->y(), 64 + 175 + 20);
    });
}

TEST_F(ChooserTest, ManyFilesScrollAndTheButtonsStayOnTheScreen) {
    // 308 copies and the two files already there give 310 items. At 30 pixels each that is 9300,
    // far more than a usual screen height, so the scroll area is needed.
    for (int i = 1; i <= 308; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "languages/lang%03d.lang", i);
        fs::copy_file(w.dir.file("languages/english.lang"), w.dir.file(name));
    }
    start("english");
    withChooser([&](LanguageChooser& c) {
        ASSERT_EQ(c.languageItems->buttons().size(), 310);
        const QRect screen = c.screen()->availableGeometry();
        EXPECT_LE(c.height(), screen.height());
        ASSERT_NE(c.languageScrollArea, nullptr);
        // A maximum above zero means the content really is taller than the viewport.
        EXPECT_GT(c.languageScrollArea->verticalScrollBar()->maximum(), 0);
        for (QPushButton* b : {c.okButton, c.cancelButton}) {
            EXPECT_TRUE(b->isVisible());
            EXPECT_TRUE(c.rect().contains(b->geometry())) << b->objectName().toStdString();
        }
        // The language in force is scrolled into sight.
        QAbstractButton* chosen = c.languageItems->checkedButton();
        ASSERT_NE(chosen, nullptr);
        // The button's rectangle is moved into viewport coordinates, where the scroll offset is
        // already counted in. contains() then demands the whole item in sight, not just an edge of
        // it.
        const QRect shown(chosen->mapTo(c.languageScrollArea->viewport(), QPoint(0, 0)), chosen->size());
        EXPECT_TRUE(c.languageScrollArea->viewport()->rect().contains(shown));
        // Takes a picture for looking at by eye when the variable names a folder; it checks
        // nothing.
        if (const char* grabs = std::getenv("VQ_GRAB_DIR")) c.grab().save(QString(grabs) + "/language_chooser_many.png");
    });
}

TEST_F(ChooserTest, PickingAppliesAtOnceAndAnulujBringsTheOpeningLanguageBack) {
    // Starts in polski and picks english, so the return to the opening language shows in both the
    // captions and the choice file.
    start("polski");
    MainWindow& f = *w.form;
    ASSERT_EQ(f.openSetAction->text(), Caption("polski", "Form1_Open_Caption"));
    withChooser([&](LanguageChooser& c) {
        QAbstractButton* english = nullptr;
        // Searched by text because the position of a file among the items is not fixed.
        for (QAbstractButton* item : c.languageItems->buttons())
            if (item->text() == QStringLiteral("english.lang")) english = item;
        ASSERT_TRUE(english);
        english->click();
        // Checked while the chooser is still open: the pick is written at once, without waiting
        // for OK.
        EXPECT_EQ(FileText(w.dir.file("lang_choosed")), "english\r\n");
        EXPECT_EQ(f.captions.languageName, "english");
        EXPECT_EQ(f.openSetAction->text(), Caption("english", "Form1_Open_Caption"));
        EXPECT_EQ(f.helpMenu->title(), Caption("english", "Form1_Help_Caption"));
        // The language item grows with its longer caption instead of being cut short.
        EXPECT_GE(f.menuBar()->actionGeometry(f.languageAction).width(),
                  16 + f.menuBar()->fontMetrics().horizontalAdvance(f.languageAction->text()));
        EXPECT_EQ(f.windowTitle(), kTitle + Caption("english", "Form1_Not_commited_local_work"));
        EXPECT_EQ(c.windowTitle(), Caption("english", "Form15_Caption"));
        EXPECT_EQ(c.cancelButton->text(), Caption("english", "Form15_Cancel_Caption"));
        EXPECT_TRUE(c.cancelButton->isEnabled());
        // Supervision is paused while the chooser is open and must run again once it has closed,
        // which is checked after withChooser returns.
        EXPECT_FALSE(f.supervisorTimer->isActive());

        // Closes the chooser from within the steps, so withChooser finds it hidden and does not
        // reject it a second time.
        c.cancelButton->click();
        EXPECT_FALSE(c.isVisible());
    });
    EXPECT_EQ(FileText(w.dir.file("lang_choosed")), "polski\r\n");
    EXPECT_EQ(f.captions.languageName, "polski");
    EXPECT_EQ(f.openSetAction->text(), Caption("polski", "Form1_Open_Caption"));
    EXPECT_EQ(f.languageAction->text(), Caption("polski", "Form1_Language_Caption"));
    EXPECT_EQ(f.windowTitle(), kTitle + Caption("polski", "Form1_Not_commited_local_work"));
    EXPECT_TRUE(f.supervisorTimer->isActive());  // the supervision timer restarted
    EXPECT_TRUE(w.prompts.shown.empty());
}

// A language picked by an assistive tool's toggle (no click) is applied as a click applies it, once.
TEST_F(ChooserTest, LanguagePickedByAnAssistiveToolIsApplied) {
    start("english");
    MainWindow& f = *w.form;
    withChooser([&](LanguageChooser& c) {
        QAbstractButton* polski = nullptr;
        for (QAbstractButton* item : c.languageItems->buttons())
            if (item->text() == QStringLiteral("polski.lang")) polski = item;
        ASSERT_TRUE(polski);
        // Changes the checked state without a click, so a chooser listening to clicked alone would
        // miss this pick.
        ToggleAccessibly(polski);
        EXPECT_TRUE(polski->isChecked());
        EXPECT_EQ(FileText(w.dir.file("lang_choosed")), "polski\r\n");
        EXPECT_EQ(f.captions.languageName, "polski");
        EXPECT_EQ(f.openSetAction->text(), Caption("polski", "Form1_Open_Caption"));
        EXPECT_EQ(c.windowTitle(), Caption("polski", "Form15_Caption"));
        EXPECT_TRUE(c.cancelButton->isEnabled());
        c.okButton->click();
    });
    EXPECT_EQ(f.captions.languageName, "polski");
    EXPECT_TRUE(w.prompts.shown.empty());
}

TEST_F(ChooserTest, OkKeepsThePickedLanguage) {
    start("english");
    withChooser([&](LanguageChooser& c) {
        for (QAbstractButton* item : c.languageItems->buttons())
            if (item->text() == QStringLiteral("polski.lang")) item->click();
        // OK has nothing left to write; the checks below show that closing this way does not
        // restore the opening language.
        c.okButton->click();
    });
    EXPECT_EQ(FileText(w.dir.file("lang_choosed")), "polski\r\n");
    EXPECT_EQ(w.form->openSetAction->text(), Caption("polski", "Form1_Open_Caption"));
}

TEST_F(ChooserTest, ChoiceFileThatCannotBeWritten) {
    start("english");
    MainWindow& f = *w.form;
    fs::remove(w.dir.file("lang_choosed"));
    // A directory of the same name makes opening the file for writing fail whatever rights the
    // tests run with. It has to come after start(), which writes the real choice file.
    fs::create_directory(w.dir.file("lang_choosed"));  // in the way of the file
    withChooser([&](LanguageChooser& c) {
        for (QAbstractButton* item : c.languageItems->buttons())
            if (item->text() == QStringLiteral("polski.lang")) item->click();
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text, u"Błąd zapisu pliku języka");
        EXPECT_EQ(w.prompts.shown[0].title, u"UWAGA!");
        EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
        // Nothing else changes: the language in force stays, and its item stays selected.
        EXPECT_EQ(f.captions.languageName, "english");
        EXPECT_EQ(f.openSetAction->text(), Caption("english", "Form1_Open_Caption"));
        // The click had already checked polski.lang, so the chooser has to move the selection back
        // after the failed write.
        EXPECT_EQ(c.itemCaption(c.itemIndex()), QStringLiteral("english.lang"));

        // "Anuluj" says so again and keeps the language of the opening.
        c.cancelButton->click();
        // The second failed write must not hold the chooser open.
        EXPECT_FALSE(c.isVisible());
    });
    // One box from the pick and one from "Anuluj", which tries to write the opening language back.
    ASSERT_EQ(w.prompts.shown.size(), 2u);
    EXPECT_EQ(w.prompts.shown[1].text, u"Błąd zapisu pliku języka");
    EXPECT_EQ(f.captions.languageName, "english");
    EXPECT_EQ(f.openSetAction->text(), Caption("english", "Form1_Open_Caption"));
}

TEST_F(ChooserTest, NameWithABlankIsWrittenWholeAndUsedInThisRun) {
    start("english", {"my lang.lang"});
    withChooser([&](LanguageChooser& c) {
        for (QAbstractButton* item : c.languageItems->buttons())
            if (item->text() == QStringLiteral("my lang.lang")) item->click();
        c.okButton->click();
    });
    // The whole name up to ".lang" is kept, so "my lang.lang" gives "my lang" and is not cut at
    // the blank.
    EXPECT_EQ(FileText(w.dir.file("lang_choosed")), "my lang\r\n");
    EXPECT_EQ(w.form->captions.languageName, "my lang");
    // English captions are right here, as the file is a copy of english.lang under another name.
    EXPECT_EQ(w.form->openSetAction->text(), Caption("english", "Form1_Open_Caption"));
    // Its flag file is missing: the usual message, and no flag on the menu item.
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, English("Form1_NoFile_Caption") + u"languages/my lang.bmp");
    EXPECT_TRUE(w.form->languageAction->icon().isNull());
}

}  // namespace
}  // namespace vq::test::mw

namespace vq::test::mw {
namespace {

TEST_F(ChooserTest, EscapeUndoesAPickAndOtherwiseJustCloses) {
    start("english");
    withChooser([&](LanguageChooser& c) {
        // First round: Escape with no pick made, which must leave the choice file as it was.
        QTest::keyClick(&c, Qt::Key_Escape);
        EXPECT_FALSE(c.isVisible());
    });
    EXPECT_EQ(FileText(w.dir.file("lang_choosed")), "english\r\n");
    withChooser([&](LanguageChooser& c) {
        for (QAbstractButton* item : c.languageItems->buttons())
            if (item->text() == QStringLiteral("polski.lang")) item->click();
        // Proves the pick had taken effect before Escape; without it the checks at the end would
        // also pass if the click had done nothing.
        EXPECT_EQ(w.form->captions.languageName, "polski");
        QTest::keyClick(&c, Qt::Key_Escape);
        EXPECT_FALSE(c.isVisible());
    });
    EXPECT_EQ(FileText(w.dir.file("lang_choosed")), "english\r\n");
    EXPECT_EQ(w.form->openSetAction->text(), Caption("english", "Form1_Open_Caption"));
}

TEST_F(ChooserTest, LanguageFileGoneMeanwhileEndsTheProgram) {
    start("english");
    withChooser([&](LanguageChooser& c) {
        // Removed after the chooser has listed the files, so its item is still there to click
        // while the file behind it is gone.
        fs::remove(w.dir.file("languages/polski.lang"));
        for (QAbstractButton* item : c.languageItems->buttons())
            if (item->text() == QStringLiteral("polski.lang")) item->click();
        // ASSERT_ rather than EXPECT_, because the next line indexes shown[0].
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text, u"Brak pliku języka");
        EXPECT_FALSE(fs::exists(w.dir.file("lang_choosed")));  // the next start falls back to english
        EXPECT_FALSE(w.form->supervisorTimer->isActive());
    });
}

}  // namespace
}  // namespace vq::test::mw
