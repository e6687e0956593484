// The test report window: fields from and back to their files, a bad file said and left blank,
// the preview drawn page by page as on paper, the PDF it writes, and the results panel's button.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "print/ui/test_report_window.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

CaptionTable EnglishTable() {
    CaptionTable table;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", table);
    table.languageName = "english";
    return table;
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end())); }

int RedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
        }
    return n;
}

// Three results, the second one wrong (its rate is far off), in a folder of their own.
struct ReportFixture {
    ScratchDir dir;
    MeasurementSet set;
    WorkingValues wv;
    CaptionTable captions = EnglishTable();
    ScriptedPrompts prompts;
    PrintState state;

    ReportFixture() {
        std::vector<MeasurementRecord> records = GoodRecords(3);
        records[1].rate = 700;
        WriteSetFile(dir.file("obora.meas"), records);
        set = std::move(*ReadSetFile(dir.file("obora.meas")));
        RateSet(set, wv);
    }
    ReportSources sources(std::string folder = {}) {
        return ReportSources{set, wv, captions, prompts, state, folder.empty() ? dir.path() : folder,
                             u"VQ-7, firmware 4.80", QFont(QStringLiteral("Tahoma"), 8)};
    }
};

TEST(ReportWindow, FieldsComeFromTheirFilesAndGoBackWithThePdf) {
    ReportFixture f;
    WriteText(f.dir.file("obora.meas.report"), "customer = Farm Nowak\nremarks = two\\nlines\n");
    WriteText(f.dir.file("technician.report"), "technician = Jan Kowalski\ncompany = Serwis\n");
    {
        TestReportWindow window(f.sources());
        EXPECT_EQ(window.customerEdit->text(), "Farm Nowak");
        EXPECT_EQ(window.remarksEdit->toPlainText(), "two\nlines");
        EXPECT_EQ(window.technicianEdit->text(), "Jan Kowalski");
        EXPECT_EQ(window.instrumentEdit->text(), "VQ-7, firmware 4.80");  // this run's VQ: the file has none
        EXPECT_FALSE(window.onlyMarkedBox->isChecked());  // nothing marked

        // The preview: one page without charts, the wrong result in red; charts add a page.
        EXPECT_EQ(window.pageCount(), 1);
        EXPECT_EQ(window.pageLabel->text(), "Page 1 of 1");
        EXPECT_GT(RedPixels(window.previewImage()), 10);
        EXPECT_FALSE(window.nextButton->isEnabled());
        window.chartsBox->click();
        EXPECT_EQ(window.pageCount(), 2);
        window.onNextPage();
        EXPECT_EQ(window.pageLabel->text(), "Page 2 of 2");
        // The charts shrunk onto the screen keep their curves whole (not every fourth row).
        int green = 0, blue = 0;
        const QImage& page = window.previewImage();
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                green += c.green() > c.red() + 15 && c.green() > c.blue() + 15 ? 1 : 0;
                blue += c.blue() > c.red() + 15 && c.blue() > c.green() + 15 ? 1 : 0;
            }
        EXPECT_GT(green, 600);  // picking pixels left about 270 of each
        EXPECT_GT(blue, 600);
        EXPECT_FALSE(window.nextButton->isEnabled());
        EXPECT_TRUE(window.previousButton->isEnabled());

        window.customerEdit->setText("Farm Kowalczyk");
        window.technicianEdit->setText("Anna Nowak");
        f.prompts.fileAnswers.push_back(QString::fromStdString(f.dir.file("raport")));
        window.onWritePdf();
        ASSERT_FALSE(f.prompts.shown.empty());
        EXPECT_EQ(f.prompts.shown.back().text, u"Report written:\r\nraport.pdf");
        EXPECT_EQ(f.prompts.shown.back().icon, MessageIcon::Information);
        const std::string info = RunCommand("pdfinfo '" + f.dir.file("raport.pdf") + "'").out;
        EXPECT_NE(info.find("Author:          Anna Nowak"), std::string::npos) << info;
        EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
        EXPECT_NE(info.find("Subject:         Farm Kowalczyk"), std::string::npos) << info;
    }
    // Kept: the customer's fields beside the set, the technician's in the working folder.
    EXPECT_NE(FileText(f.dir.file("obora.meas.report")).find("customer = Farm Kowalczyk\n"), std::string::npos);
    EXPECT_NE(FileText(f.dir.file("obora.meas.report")).find("instrument = VQ-7, firmware 4.80\n"), std::string::npos);
    EXPECT_EQ(FileText(f.dir.file("obora.meas.report")).find("technician"), std::string::npos);
    EXPECT_NE(FileText(f.dir.file("technician.report")).find("technician = Anna Nowak\n"), std::string::npos);
    ReportSources again = f.sources();
    again.instrument.clear();  // a later run, without the VQ
    TestReportWindow reopened(again);
    EXPECT_EQ(reopened.customerEdit->text(), "Farm Kowalczyk");
    EXPECT_EQ(reopened.technicianEdit->text(), "Anna Nowak");
    EXPECT_EQ(reopened.instrumentEdit->text(), "VQ-7, firmware 4.80");
}

TEST(ReportWindow, PrintGoesToThePrinterChosenInItsDialogOrToAPdfWithoutOne) {
    ReportFixture f;
    // An installed printer (here one that writes a file): the print dialog, then every page.
    f.state.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    f.state.printer->setOutputFormat(QPrinter::PdfFormat);
    f.state.printer->setOutputFileName(QString::fromStdString(f.dir.file("printed.pdf")));
    TestReportWindow window(f.sources());
    window.chartsBox->click();
    window.onPrint();  // the dialog cancelled: nothing printed
    EXPECT_EQ(f.prompts.printDialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("printed.pdf")));
    f.prompts.printDialogAnswers.push_back(true);
    window.onPrint();
    EXPECT_NE(RunCommand("pdfinfo '" + f.dir.file("printed.pdf") + "'").out.find("Pages:           2"), std::string::npos);
    EXPECT_TRUE(f.prompts.shown.empty());

    // No printer: the PDF file is asked for, as the PDF button does.
    f.state.printer->setOutputFileName(QString());
    f.prompts.fileAnswers.push_back(QString::fromStdString(f.dir.file("instead.pdf")));
    window.onPrint();
    EXPECT_EQ(f.prompts.printDialogs, 2);
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("instead.pdf")));
}

TEST(ReportWindow, BadFilesAreSaidAndLeftBlankAndFailedSavesAreReported) {
    ReportFixture f;
    WriteText(f.dir.file("obora.meas.report"), "customer = Bad \xC3\x28\n");
    WriteText(f.dir.file("technician.report"), "technician = " + std::string(70000, 'x') + "\n");
    f.set.marked[2] = 1;
    TestReportWindow window(f.sources());
    EXPECT_TRUE(window.onlyMarkedBox->isChecked());
    EXPECT_TRUE(window.customerEdit->text().isEmpty());
    EXPECT_TRUE(window.technicianEdit->text().isEmpty());
    ASSERT_EQ(f.prompts.shown.size(), 2u);
    EXPECT_EQ(f.prompts.shown[0].text.rfind(u"The report details file is too large", 0), 0u);
    EXPECT_EQ(f.prompts.shown[1].text, u"The report details file is not UTF-8 text; its fields are left blank:\r\n" +
                                           ToU16(f.dir.file("obora.meas.report")));
    EXPECT_EQ(RedPixels(window.previewImage()), 0);  // only the marked result, a good one
    EXPECT_TRUE(window.chartsBox->isEnabled());
    MeasurementSet live = SetOf("", GoodRecords(1));  // a live result: no curves stored
    TestReportWindow liveWindow(ReportSources{live, f.wv, f.captions, f.prompts, f.state, f.dir.path(), {}, QFont()});
    EXPECT_FALSE(liveWindow.chartsBox->isEnabled());
    EXPECT_EQ(liveWindow.pageCount(), 1);

    // Closing untouched writes nothing; a change that cannot be written is said.
    ReportFixture g;
    ReportSources plain = g.sources(g.dir.file("missing/folder"));
    plain.instrument.clear();  // else it is written beside the set at the first close
    TestReportWindow nowhere(plain);
    nowhere.reject();
    EXPECT_TRUE(g.prompts.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(g.dir.file("obora.meas.report")));
    TestReportWindow changed(plain);
    changed.technicianEdit->setText("Jan");
    changed.customerEdit->setText("Farm");
    changed.reject();
    ASSERT_EQ(g.prompts.shown.size(), 1u);
    EXPECT_EQ(g.prompts.shown[0].text, u"The report details could not be saved:\r\n" +
                                           ToU16(g.dir.file("missing/folder/technician.report")));
    EXPECT_NE(FileText(g.dir.file("obora.meas.report")).find("customer = Farm\n"), std::string::npos);
}

TEST(ReportWindow, ResultsPanelButtonStandsBesidePrintAndOpensTheReport) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("three.meas"), GoodRecords(3));
    w.open("three.meas");
    ASSERT_TRUE(w.form->reportButton->isVisible());
    EXPECT_EQ(w.form->reportButton->text(), "&Test Report...");
    EXPECT_EQ(w.form->reportButton->y(), w.form->printButton->y());
    EXPECT_EQ(w.form->reportButton->geometry().right() + 6, w.form->printButton->x());
    EXPECT_LT(w.form->exportButton->geometry().right(), w.form->reportButton->x());
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TestReportWindow*>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        seen = true;
        EXPECT_EQ(window->pageCount(), 1);
        EXPECT_TRUE(window->instrumentEdit->text().isEmpty());  // not downloaded in this run
        window->reject();
    });
    w.form->reportButton->click();
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace vq::test::mw
