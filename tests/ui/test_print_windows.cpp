// The print options window and the preview: captions, layout, options kept by the main window,
// the refusals in their order, printing to a PDF when no printer is installed (read back with
// poppler), paging with the scroll bar and the wheel, and the whole-page view.
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ui_common/record_chart.h"
#include "print/ui/print_options_dialog.h"
#include "print/ui/print_preview.h"
#include "tests/ui/accessible_action.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

// The tests drive the two print windows against a PrintFixture, which writes a small set file,
// reads it back, rates it and hands everything to a window through sources(). A window's message
// boxes and file dialogs go to scripted prompts, which record them and give queued answers.
// Options, printer and wheel flags live in the fixture's PrintState, so a second window built from
// the same fixture starts where the first left off. A window opened modally blocks the click that
// opens it, so its checks are queued on a zero timer before the click and must close the window
// themselves. The main-window tests take the same route from the real Print button.
CaptionTable Brackets() {
    return BracketCaptions({"Form6_Caption", "Form6_Printer_Caption", "Form6_Preview_Caption", "Form6_Print_Caption",
                            "Form6_Cancel_Caption", "Form6_Check_Only_Caption", "Form6_Graphs_Only_Caption",
                            "Form6_Results_Caption", "Form6_Required_Page_Format_Caption",
                            "Form7_Nothing_Marked_Caption", "Form1_Attention_Caption", "Form8_Preview_Caption",
                            "Form8_Printer_Caption", "Form8_Print_Caption", "Form8_Cancel_Caption",
                            "Form8_Page_Caption", "Form1_Good_Caption", "Form1_Wrong_Caption"});
}

// Reads a shipped language file from the source tree, for the tests that depend on real caption
// widths or on words in the printout. The name is set by hand here, after the load.
CaptionTable Language(const char* name) {
    CaptionTable table;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + name + ".lang", table);
    table.languageName = name;
    return table;
}

// Error output is joined to the normal output, so when pdftotext or pdfinfo fails, its complaint
// is in the text that a failed check prints.
std::string Shell(const std::string& command) { return RunCommand(command + " 2>&1").out; }

// A set file of n good results with curves (result 1 wrong: its rate is far off), opened.
struct PrintFixture {
    // Declared first and so destroyed last: the folder is still there while the printer in `state`
    // goes away.
    ScratchDir dir;
    MeasurementSet set;
    WorkingValues wv;
    // Bracketed keys instead of words, so a check shows which caption a window asked for, not how
    // it is translated. Tests that need real text replace this before they call sources().
    CaptionTable captions = Brackets();
    ScriptedPrompts prompts;
    // Shared by every window made from one fixture. Its options start all off, unlike those of the
    // main window, where charts and results are on for a first print.
    PrintState state;

    explicit PrintFixture(int n) {
        std::vector<MeasurementRecord> records = GoodRecords(n);
        // The index counts from 0, so this is the second record, printed as 70.0. A fixture of one
        // record has no wrong value at all.
        if (n > 1) records[1].rate = 700;
        WriteSetFile(dir.file("obora.meas"), records);
        // Going through a file gives the set its name, which the PDF test finds again in the
        // printed text and in the suggested "obora.pdf".
        set = std::move(*ReadSetFile(dir.file("obora.meas")));
        RateSet(set, wv);
    }
    // The set is rated in any case; `rating` decides whether the windows are told to show it.
    // Tests that look for "Wrong" or for red digits have to pass true.
    PrintSources sources(bool rating = false) {
        return PrintSources{set, wv, rating, captions, prompts, state, QFont(QStringLiteral("Tahoma"), 8), {}};
    }
    // The printer of a machine without one: PDF, no file yet; `page` its sheet.
    void pdfPrinter(QPageSize::PageSizeId page = QPageSize::A4) {
        // Replaces the printer the state held before. This may be done while a window is open, as
        // the refusal test does when it swaps A5 for A4: the next print looks at the new one.
        state.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        state.printer->setOutputFormat(QPrinter::PdfFormat);
        state.printer->setPageSize(QPageSize(page));
    }
};

// Saves a picture only when VQ_GRAB_DIR names a folder; an ordinary run writes nothing, and no
// check depends on the picture.
void Grab(QWidget& window, const char* name) {
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) window.grab().save(QString(grabs) + "/" + name);
}

TEST(PrintOptionsDialog, SwitchesAllOffShowEverythingClearedAndRefuseToPrintNothing) {
    PrintFixture fx(3);
    fx.pdfPrinter();
    PrintOptionsDialog options(fx.sources());
    options.show();
    EXPECT_EQ(options.size(), QSize(457, 259));
    EXPECT_EQ(options.windowTitle(), "[Form6_Caption]");
    EXPECT_EQ(options.onlyMarkedBox->text(), "[Form6_Check_Only_Caption]");
    EXPECT_EQ(options.chartsBox->text(), "[Form6_Graphs_Only_Caption]");
    EXPECT_EQ(options.resultsBox->text(), "[Form6_Results_Caption]");
    // mapTo gives the place in the window's own coordinates, whatever container the box sits in.
    EXPECT_EQ(options.chartsBox->mapTo(&options, QPoint(0, 0)), QPoint(56, 87));
    for (QCheckBox* box : {options.onlyMarkedBox, options.chartsBox, options.resultsBox})
        EXPECT_FALSE(box->isChecked());
    // The preview button has to fit between these two, from 32 + 75 = 107 to 248, which is 141
    // pixels. The long caption takes 137 and leaves 2 on each side; the short Polish one takes 75
    // and leaves 33 on each side.
    EXPECT_EQ(options.printerButton->geometry(), QRect(32, 226, 75, 25));
    EXPECT_EQ(options.printButton->geometry(), QRect(248, 226, 75, 25));
    // "[Form6_Preview_Caption]" is long: 2 right of the printer button, 62 wider.
    EXPECT_EQ(options.previewButton->geometry(), QRect(109, 226, 137, 25));

    options.printButton->click();
    ASSERT_EQ(fx.prompts.shown.size(), 1u);
    EXPECT_EQ(fx.prompts.shown[0].text, u"[Form7_Nothing_Marked_Caption]");
    EXPECT_EQ(fx.prompts.shown[0].title, u"[Form1_Attention_Caption]");
    EXPECT_EQ(fx.prompts.shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(options.isVisible());
    // The refusal comes before the save dialog: the user is not asked for a file that would stay
    // empty.
    EXPECT_EQ(fx.prompts.fileDialogs, 0);

    // Polish captions: "Podgląd" is short, 33 right of the printer button and as wide.
    fx.captions = Language("polski");
    PrintOptionsDialog polish(fx.sources());
    polish.show();
    EXPECT_EQ(polish.previewButton->text(), QString::fromUtf8("&Podgląd"));
    EXPECT_EQ(polish.previewButton->geometry(), QRect(140, 226, 75, 25));
    Grab(polish, "print_options_dialog_polski.png");
}

TEST(PrintOptionsDialog, OptionsFollowTheBoxesAndOutliveTheWindow) {
    PrintFixture fx(3);
    {
        PrintOptionsDialog options(fx.sources());
        options.show();
        options.resultsBox->click();
        // Two clicks bring the box back to off, so both ticking and clearing are seen to reach the
        // options.
        options.onlyMarkedBox->click();
        options.onlyMarkedBox->click();
        EXPECT_TRUE(fx.state.options.results);
        EXPECT_FALSE(fx.state.options.onlyMarked);
        EXPECT_FALSE(fx.state.options.charts);
        // Escape closes the window but takes nothing back: each click has already changed the
        // shared options.
        QTest::keyClick(&options, Qt::Key_Escape);
        EXPECT_FALSE(options.isVisible());
    }
    PrintOptionsDialog again(fx.sources());
    again.show();
    EXPECT_TRUE(again.resultsBox->isChecked());
    EXPECT_FALSE(again.chartsBox->isChecked());
}

// A new user's first print has the charts and the results ticked; every change is kept in the
// working folder's print_options, and the next run starts with it.
TEST(PrintOptionsDialog, TheLastChoiceIsKeptForTheNextRunFirstTimeChartsAndResults) {
    // The timer is queued before the click because the click returns only after the dialog has
    // closed. `use` works on the open dialog, then reject() lets the click return; `seen` makes
    // sure that the checks really ran.
    const auto openPrint = [](MainWindow& form, const std::function<void(PrintOptionsDialog&)>& use) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<PrintOptionsDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            seen = true;
            use(*dialog);
            dialog->reject();
        });
        form.printButton->click();
        EXPECT_TRUE(seen);
    };
    StartedWindow w;
    WriteSetFile(w.dir.file("obora.meas"), GoodRecords(2));
    {
        w.start();
        w.open("obora.meas");
        openPrint(*w.form, [](PrintOptionsDialog& d) {
            EXPECT_FALSE(d.onlyMarkedBox->isChecked());
            EXPECT_TRUE(d.chartsBox->isChecked());
            EXPECT_TRUE(d.resultsBox->isChecked());
            Grab(d, "print_options_dialog_first_time.png");
            d.chartsBox->click();
            d.onlyMarkedBox->click();
        });
        std::ifstream in(w.dir.file("print_options"));
        const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The whole file is compared, so names, order and line ends are fixed. Charts went from 1
        // to 0 and only marked from 0 to 1, while results was not touched and keeps its first-time
        // 1, although the dialog was left by reject().
        EXPECT_EQ(kept, "only marked = 1\ncharts = 0\nresults = 1\n");
        // Destroys the main window together with the print options it holds, so the second start
        // can learn the choice only from the working folder.
        w.form.reset();
    }
    // The next run of the same user.
    w.start();
    w.open("obora.meas");
    openPrint(*w.form, [](PrintOptionsDialog& d) {
        EXPECT_TRUE(d.onlyMarkedBox->isChecked());
        EXPECT_FALSE(d.chartsBox->isChecked());
        EXPECT_TRUE(d.resultsBox->isChecked());
    });
}

// Charts and Results ticked by an assistive tool's toggle: the options take them and the preview
// shows the chart and the results.
TEST(PrintOptionsDialog, BoxesTickedByAnAssistiveToolFillThePreview) {
    PrintFixture fx(3);
    fx.pdfPrinter();
    fx.state.options = {false, false, false};
    PrintOptionsDialog options(fx.sources());
    options.show();
    ToggleAccessibly(options.chartsBox);
    ToggleAccessibly(options.resultsBox);
    EXPECT_TRUE(fx.state.options.charts);
    EXPECT_TRUE(fx.state.options.results);

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<PrintPreview*>(QApplication::activeModalWidget());
        ASSERT_TRUE(preview);
        shown = true;
        const QImage& page = preview->pageImage();
        int green = 0, dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Counts a pixel as chart green when green leads both red and blue by more than
                // 40. Grey and black text has equal channels and never counts; a softened line
                // such as (60, 180, 60) does.
                green += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
                // Lightness runs from 0 to 255, so black text counts and the white sheet does not.
                // The limit of 500 pixels asks for real text, not a stray line.
                dark += c.lightness() < 80;
            }
        EXPECT_GT(green, 100) << "no chart";
        EXPECT_GT(dark, 500) << "no results";
        // Without this the click below would never return, since it waits for the preview to
        // close.
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    options.previewButton->click();
    EXPECT_TRUE(shown);
}

TEST(PrintOptionsDialog, RefusalsComeInOrderPageSizeFirst) {
    PrintFixture fx(3);
    fx.pdfPrinter(QPageSize::A5);  // 3500 x 4958 at 600 dpi
    PrintOptionsDialog options(fx.sources());
    options.show();
    options.onPrint();  // nothing chosen either: the page is reported
    // Two refusals now apply at once: the sheet is too small, and only marked results are wanted
    // though none is marked. The page size is still the one reported; the other message comes only
    // once the sheet is A4.
    fx.state.options = {true, true, true};
    options.onPrint();
    fx.pdfPrinter(QPageSize::A4);
    options.onPrint();  // only marked, none marked
    ASSERT_EQ(fx.prompts.shown.size(), 3u);
    EXPECT_EQ(fx.prompts.shown[0].text, u"[Form6_Required_Page_Format_Caption]");
    EXPECT_EQ(fx.prompts.shown[1].text, u"[Form6_Required_Page_Format_Caption]");
    EXPECT_EQ(fx.prompts.shown[2].text, u"[Form7_Nothing_Marked_Caption]");
    for (const auto& m : fx.prompts.shown) EXPECT_EQ(m.icon, MessageIcon::Error);
    EXPECT_TRUE(options.isVisible());
    EXPECT_EQ(fx.prompts.fileDialogs, 0);
}

TEST(PrintOptionsDialog, WithoutAPrinterPrintsToThePdfTheUserPicksAndCloses) {
    PrintFixture fx(3);
    fx.captions = Language("english");
    fx.pdfPrinter();
    fx.state.options = {false, true, true};
    PrintOptionsDialog options(fx.sources(true));
    options.show();

    // No answer is queued for the file dialog, which the scripted prompts treat as a cancel. A
    // cancel brings no message either.
    options.onPrint();  // the file dialog is cancelled: nothing printed, the window stays
    EXPECT_EQ(fx.prompts.fileDialogs, 1);
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(fx.prompts.shown.empty());

    // A file that cannot be written is reported, not taken for a printout.
    fx.prompts.fileAnswers.push_back(QString::fromStdString(fx.dir.file("no such folder/report.pdf")));
    options.onPrint();
    ASSERT_EQ(fx.prompts.shown.size(), 1u);
    EXPECT_EQ(fx.prompts.shown[0].text, English("Form7_File_Not_Be_Created_Caption"));
    EXPECT_TRUE(options.isVisible());

    // So is a PDF cut short by a full disk: the earlier file stays, no temporary is left.
    test::WriteBytes(fx.dir.file("report.pdf"), test::Bytes("old"));
    fx.prompts.fileAnswers.push_back(QString::fromStdString(fx.dir.file("report.pdf")));
    {
        // The inner block limits the full disk to this one print; the last print below needs the
        // space again.
        const test::FullDiskAfter full(12288);
        options.onPrint();
    }
    ASSERT_EQ(fx.prompts.shown.size(), 2u);
    EXPECT_EQ(fx.prompts.shown[1].text, English("Form7_File_Not_Be_Created_Caption"));
    EXPECT_EQ(fx.prompts.shown[1].icon, MessageIcon::Error);
    EXPECT_TRUE(options.isVisible());
    // The old bytes are still there, so a new printout must not touch the chosen file before it is
    // complete.
    EXPECT_EQ(test::ReadBytes(fx.dir.file("report.pdf")), test::Bytes("old"));
    // rfind with position 0 tests only the start of the name: it gives 0 for a name that begins
    // with ".vq-" and npos for any other.
    for (const auto& entry : std::filesystem::directory_iterator(fx.dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".vq-", 0), 0u) << "a temporary stays: " << entry.path();

    // The name has no extension, and the pages must land in report.pdf. That file already exists
    // with the bytes "old", so its existence proves little; the text read back below shows that it
    // was replaced.
    fx.prompts.fileAnswers.push_back(QString::fromStdString(fx.dir.file("report")));
    options.onPrint();
    EXPECT_EQ(fx.prompts.lastFilter, "PDF (*.pdf)");
    // Each save dialog offered the set's name as a PDF in the working folder.
    ASSERT_EQ(fx.prompts.saveSuggestions.size(), 4u);
    // Four offers for four calls of onPrint: the cancelled one, the two that failed and the one
    // that printed. A failed file name is not offered again.
    for (const QString& offered : fx.prompts.saveSuggestions) EXPECT_EQ(offered, QDir::current().filePath("obora.pdf"));
    EXPECT_FALSE(options.isVisible());
    ASSERT_TRUE(std::filesystem::exists(fx.dir.file("report.pdf")));
    // Where the pages went.
    ASSERT_EQ(fx.prompts.shown.size(), 3u);
    EXPECT_EQ(fx.prompts.shown[2].text, u"The pages have been written to the PDF file:\r\n" + ToU16(fx.dir.file("report.pdf")));
    EXPECT_EQ(fx.prompts.shown[2].icon, MessageIcon::Information);
    EXPECT_TRUE(fx.state.printer->outputFileName().isEmpty());  // asked again next time

    // "-layout" keeps the columns of a line together and "-" sends the text to standard output.
    // The word "Wrong" can be there because the fixture's second record is off and rating was
    // passed as true.
    const std::string text = Shell("pdftotext -layout '" + fx.dir.file("report.pdf") + "' -");
    EXPECT_NE(text.find("obora.meas"), std::string::npos) << text;
    EXPECT_NE(text.find("Page"), std::string::npos) << text;
    EXPECT_NE(text.find("1/ 1"), std::string::npos) << text;
    EXPECT_NE(text.find("V[kPa]"), std::string::npos) << text;
    EXPECT_NE(text.find("Wrong"), std::string::npos) << text;
    EXPECT_NE(Shell("pdfinfo '" + fx.dir.file("report.pdf") + "'").find("Pages:           1"), std::string::npos);
}

TEST(PrintOptionsDialog, PagesAre600DpiWholeSheetsSoA4AndLetterPassThePageTest) {
    PrintFixture fx(1);
    const struct {
        QPageSize::PageSizeId page;
        QSize pixels;
    } sheets[] = {{QPageSize::A4, {4958, 7017}}, {QPageSize::Letter, {5100, 6600}}, {QPageSize::A5, {3500, 4958}}};
    for (const auto& sheet : sheets) {
        fx.pdfPrinter(sheet.page);
        // At 300 dpi an A4 sheet would measure only about 2479 x 3508 pixels, less than the
        // refused A5 at 600. PrintPrinter must therefore restore the resolution before the size is
        // judged.
        fx.state.printer->setResolution(300);  // as a print dialog might leave it
        QPrinter& printer = PrintPrinter(fx.state);
        EXPECT_EQ(printer.resolution(), 600);
        // Width and height equal the whole sheet only while the printer is in full-page mode; with
        // margins taken off they would be smaller.
        EXPECT_EQ(QSize(printer.width(), printer.height()), sheet.pixels);
    }
}

TEST(PrintOptionsDialog, PrinterButtonOpensThePrintDialogWithoutPageRangeOrSelection) {
    PrintFixture fx(1);
    fx.pdfPrinter();
    PrintOptionsDialog options(fx.sources());
    options.show();
    bool checked = false;
    // Runs on the dialog the window has prepared, in place of a user. `checked` proves that it was
    // called.
    fx.prompts.onPrintDialog = [&](QPrintDialog& dialog) {
        checked = true;
        EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(dialog.minPage(), 1);
        // The range is 1 to 3 although this set of one result fills a single page, so it does not
        // follow the page count. With the page range option off, the user cannot change it.
        EXPECT_EQ(dialog.maxPage(), 3);
        EXPECT_EQ(dialog.fromPage(), 1);
        EXPECT_EQ(dialog.toPage(), 3);
        EXPECT_TRUE(dialog.printer()->collateCopies());
        EXPECT_EQ(dialog.printer()->copyCount(), 1);
    };
    options.onChoosePrinter();
    EXPECT_EQ(fx.prompts.printDialogs, 1);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(options.isVisible());
}

TEST(PrintOptionsDialog, PreviewOpensAtTheScreenCornerAndPrintingThereLeavesBothOpen) {
    PrintFixture fx(2);
    fx.pdfPrinter();
    fx.state.options = {false, false, true};
    fx.captions = Language("english");
    PrintOptionsDialog options(fx.sources(true));
    options.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<PrintPreview*>(QApplication::activeModalWidget());
        ASSERT_TRUE(preview);
        seen = true;
        // At the corner of the screen's available area, 200 narrower than it and as high as its
        // frame lets it be: nothing of it is off the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(preview->pos(), screen.topLeft());
        EXPECT_TRUE(screen.contains(preview->frameGeometry()));
        EXPECT_GE(screen.width() - preview->width(), 200);
        // The 20 pixels of slack leave room for the window frame: on a screen 1920 wide the
        // preview may be 1700 to 1720 wide.
        EXPECT_LE(screen.width() - preview->width(), 200 + 20);
        EXPECT_LE(screen.height() - preview->height(), 60);
        fx.prompts.fileAnswers.push_back(QString::fromStdString(fx.dir.file("from preview.pdf")));
        preview->printButton->click();
        EXPECT_TRUE(preview->isVisible());
        // Printing from the options window closes it, as the PDF test shows; printing from the
        // preview must close neither window.
        EXPECT_TRUE(options.isVisible());
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    options.previewButton->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(std::filesystem::exists(fx.dir.file("from preview.pdf")));
}

TEST(PrintPreview, SinglePageRangeLabelAndWholePageSizeFollowTheScreen) {
    PrintFixture fx(1);
    fx.pdfPrinter();
    fx.state.options = {false, true, true};
    PrintPreview preview(fx.sources());
    preview.placeOnScreen(QRect(0, 0, 1600, 1200));
    preview.show();
    EXPECT_EQ(preview.size(), QSize(1400, 1200));
    EXPECT_EQ(preview.windowTitle(), "[Form8_Preview_Caption]");
    // The bar counts pages from 0 and the label from 1, so a single page gives the range 0 to 0
    // and the text "1/ 1".
    EXPECT_EQ(preview.pageScrollBar->minimum(), 0);
    EXPECT_EQ(preview.pageScrollBar->maximum(), 0);
    EXPECT_EQ(preview.pageLabel->text(), "[Form8_Page_Caption]  1/ 1");
    EXPECT_TRUE(preview.pageScrollArea->isVisible());
    // The page image is 1000 wide, so this leaves at least 10 pixels around it and the page needs
    // no sideways scrolling.
    EXPECT_GE(preview.pageScrollArea->width(), 1010);
    EXPECT_EQ(preview.pageScrollArea->x(), (1400 - preview.pageScrollArea->width()) / 2);
    EXPECT_FALSE(preview.zoomInButton->icon().isNull());
    EXPECT_EQ(preview.zoomInButton->size(), QSize(24, 17));
    // The page image holds the chart in the chart strip's colours.
    const QImage& page = preview.pageImage();
    EXPECT_EQ(page.size(), QSize(1000, 1400));
    bool green = false;
    for (int y = 146; y < 346 && !green; ++y)
        for (int x = 56; x < 944 && !green; ++x) {
            const QColor c = page.pixelColor(x, y);  // channel 1's green, softened by the shrink
            green = c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        }
    EXPECT_TRUE(green);

    preview.wholePageButton->click();
    EXPECT_TRUE(preview.wholePageView());
    // The height is the screen's less 91 and the width keeps the page's 1000 to 1400, rounded
    // down. Here 1200 - 91 = 1109 and 1109 / 1.4 = 792; on the low screen below, 768 - 91 = 677
    // and 677 / 1.4 = 483.
    EXPECT_EQ(preview.wholePageImage().size(), QSize(792, 1109));
    // The first notification of a direction is one that acts, so it is the page limit that keeps
    // the preview on page 0.
    preview.onWheelDown();
    EXPECT_EQ(preview.currentPage(), 0);
    Grab(preview, "print_preview_whole.png");

    PrintFixture small(1);
    PrintPreview lowScreen(small.sources());
    lowScreen.placeOnScreen(QRect(0, 0, 1024, 768));
    lowScreen.show();
    EXPECT_EQ(lowScreen.wholePageImage().size(), QSize(483, 677));
}

// Up and down each have a flag in the print state. A notification that finds its flag clear acts
// and sets it; the next only clears it. The flags carry on when the view changes and when the
// window closes, so the number and order of wheel steps in this test matter: one more step shifts
// every result after it.
TEST(PrintPreview, ScrollBarAndWheelPageAndTheFlagsOutliveTheWindow) {
    PrintFixture fx(24);
    fx.pdfPrinter();
    fx.state.options = {false, false, true};
    fx.captions = Language("polski");
    {
        PrintPreview preview(fx.sources(true));
        preview.placeOnScreen(QRect(0, 0, 1600, 1200));
        preview.show();
        EXPECT_EQ(preview.pageCount(), 2);  // 23 a page, the 24th on page 2
        EXPECT_EQ(preview.pageScrollBar->maximum(), 1);
        Grab(preview, "print_preview_polski.png");
        preview.pageScrollBar->setValue(1);
        EXPECT_EQ(preview.currentPage(), 1);
        EXPECT_EQ(preview.pageLabel->text(), "Strona  2/ 2");
        preview.pageScrollBar->setValue(0);

        // Page view: the first, third ... notification of a direction scrolls 50 pixels.
        QScrollBar* bar = preview.pageScrollArea->verticalScrollBar();
        EXPECT_EQ(bar->value(), 0);
        // An angle of -120 is one notch of an ordinary wheel towards the user. The event goes to
        // the viewport, as a real one would, while later steps call the handlers directly.
        QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview.pageScrollArea->viewport(), &down);
        EXPECT_EQ(bar->value(), 50);
        QCoreApplication::sendEvent(preview.pageScrollArea->viewport(), &down);
        EXPECT_EQ(bar->value(), 50);
        QCoreApplication::sendEvent(preview.pageScrollArea->viewport(), &down);
        EXPECT_EQ(bar->value(), 100);

        // Whole page: a page a notification that acts, kept within 0 .. N - 1.
        preview.wholePageButton->click();
        preview.onWheelDown();  // the fourth down: clears only
        EXPECT_EQ(preview.currentPage(), 0);
        preview.onWheelDown();
        EXPECT_EQ(preview.currentPage(), 1);
        EXPECT_TRUE(preview.wholePageView());
        EXPECT_EQ(preview.pageLabel->text(), "Strona  2/ 2");
        // This is the first up notification, so it acts at once, whatever state the down flag is
        // in.
        preview.onWheelUp();
        EXPECT_EQ(preview.currentPage(), 0);
        Grab(preview, "print_preview_polski_whole.png");
    }
    // Down was last left set by its fifth notification, up by its first.
    PrintPreview again(fx.sources(true));
    again.placeOnScreen(QRect(0, 0, 1600, 1200));
    again.show();
    again.wholePageButton->click();
    again.onWheelUp();  // clears only
    again.onWheelDown();  // clears only
    EXPECT_EQ(again.currentPage(), 0);
    // This step turns the page only because the one before it cleared the flag left by the first
    // window. Had the flag not been kept, the earlier down would have moved to page 1 and this one
    // would do nothing.
    again.onWheelDown();
    EXPECT_EQ(again.currentPage(), 1);
}

TEST(PrintPreview, RatingMarksTheWrongValueRedAndUnderlinedOnThePage) {
    PrintFixture fx(2);
    fx.pdfPrinter();
    fx.state.options = {false, false, true};
    PrintPreview preview(fx.sources(true));
    preview.show();
    // Record 2's R (70.0) at x 56 + 245, line 1 at y 196.
    auto redIn = [&](const QRect& area) {
        // Counts pure red only; pixels softened at a digit's edge are left out. QRect's bottom()
        // and right() lie inside the area, hence <=: a height of 16 from 196 covers rows 196 to
        // 211.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += preview.pageImage().pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    EXPECT_GT(redIn(QRect(301, 196, 36, 16)), 10);
    // The same column one result higher, 196 - 50 = 146. Together with the area above it, this
    // shows that the red is confined to the wrong value.
    EXPECT_EQ(redIn(QRect(301, 146, 36, 16)), 0);  // record 1's R
    EXPECT_EQ(redIn(QRect(0, 0, 1000, 146)), 0);
}

TEST(PrintPreview, PageTooSmallAtActivationShowsNoPageAndPrintRefuses) {
    PrintFixture fx(3);
    fx.pdfPrinter(QPageSize::A5);
    fx.state.options = {false, false, true};
    PrintPreview preview(fx.sources());
    preview.show();
    ASSERT_EQ(fx.prompts.shown.size(), 1u);
    EXPECT_EQ(fx.prompts.shown[0].text, u"[Form6_Required_Page_Format_Caption]");
    EXPECT_EQ(fx.prompts.shown[0].title, u"[Form1_Attention_Caption]");
    EXPECT_TRUE(preview.isVisible());
    EXPECT_FALSE(preview.pageScrollArea->isVisible());
    preview.wholePageButton->click();
    // Neither the view change nor the wheel may fail or repeat the message while there is no page.
    // Only the print below adds a second box, which the count of 2 confirms.
    preview.onWheelDown();
    preview.printButton->click();
    ASSERT_EQ(fx.prompts.shown.size(), 2u);
    EXPECT_EQ(fx.prompts.shown[1].text, u"[Form6_Required_Page_Format_Caption]");
}

TEST(PrintPreview, MissingBitmapFourEndsTheProgramWithCodeOne) {
    PrintFixture fx(1);
    PrintPreview preview(fx.sources());
    // Set before show(), because the icon is loaded when the window is shown and not when it is
    // built.
    preview.zoomInIconPath = QStringLiteral(":/bitmaps/missing");
    // The request goes to the main window's print state; the preview never ends the program itself.
    int code = -1;
    fx.state.endProgram = [&](int c) { code = c; };
    preview.show();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(vq::test::mw::EventLoopRunsItsTime());
    ASSERT_EQ(fx.prompts.shown.size(), 1u);
    // The text is Polish although the fixture's captions are bracketed keys: this message does not
    // come from the caption table.
    EXPECT_EQ(fx.prompts.shown[0].text, u"Nie można przeprowadzić operacji. Taki zasób nie istnieje!");
    EXPECT_EQ(fx.prompts.shown[0].title, u"BŁĄD!");
    EXPECT_EQ(fx.prompts.shown[0].icon, MessageIcon::Error);
}

TEST(PrintOptionsDialog, MainWindowPrintButtonOpensTheOptionsWithChartsAndResultsAtFirst) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("three.meas"), GoodRecords(3));
    w.open("three.meas");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* options = qobject_cast<PrintOptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(options);
        seen = true;
        // The options window opens 200 pixels right of and below the main window's corner.
        EXPECT_EQ(options->pos(), w.form->pos() + QPoint(200, 200));
        EXPECT_FALSE(options->onlyMarkedBox->isChecked());
        EXPECT_TRUE(options->chartsBox->isChecked());
        EXPECT_TRUE(options->resultsBox->isChecked());
        options->chartsBox->click();
        // Closing by reject() still keeps the cleared box: the choice is already in the main
        // window's own print options, which are checked after the click returns.
        options->reject();
    });
    w.form->printButton->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(w.form->print.options.charts);
    EXPECT_TRUE(w.form->print.options.results);
}

}  // namespace
}  // namespace vq::test::mw
