// The test report window: fields from and back to their files, a bad file said and left blank,
// the preview drawn page by page as on paper, the PDF it writes, and the results panel's button.
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "print/ui/test_report_window.h"
#include "sim/simulator.h"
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
        window->onWritePdf();  // cancelled: nothing written
        window->onWritePdf();
        window->reject();
    });
    std::vector<std::string> written;
    w.form->reportWrittenWatch = [&](const std::string& setPath) { written.push_back(setPath); };
    w.prompts.fileAnswers.push_back(QString());
    w.prompts.fileAnswers.push_back(QString::fromStdString(w.dir.file("three.pdf")));
    w.form->reportButton->click();
    EXPECT_TRUE(seen);
    // The written report reaches the archive's call once, with its set.
    EXPECT_EQ(written, std::vector<std::string>{w.dir.file("three.meas")});
}

// The report's own fields and the unit labels: the method starts as ISO 6690, the number is the
// set's and the day's, a label typed in the table goes into the side file as unit.N and onto the
// page beside its result.
TEST(ReportWindow, ReportFieldsAndUnitLabelsGoIntoTheSideFileAndTheReport) {
    ReportFixture f;
    WriteText(f.dir.file("obora.meas.report"), "# farm phone 600 100 200\nherd = 120 cows\ncustomer = Farm Nowak\nunit.3 = Stall 3\n");
    const std::string before = FileText(f.dir.file("obora.meas.report"));
    {
        TestReportWindow window(f.sources());
        EXPECT_EQ(window.methodEdit->text(), "ISO 6690");
        EXPECT_TRUE(window.reportNumberEdit->isReadOnly());
        EXPECT_EQ(window.reportNumberEdit->text(), ToQString(ReportNumber(f.set, ReportDate{QDate::currentDate().year(), QDate::currentDate().month(), QDate::currentDate().day()})));
        ASSERT_EQ(window.unitsTable->rowCount(), 3);
        EXPECT_EQ(window.unitsTable->item(1, 2)->text(), "Wrong");
        EXPECT_EQ(window.unitsTable->item(2, 3)->text(), "Stall 3");
        EXPECT_FALSE(window.unitsTable->item(0, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(window.unitsTable->item(0, 3)->flags() & Qt::ItemIsEditable);
        window.reject();  // nothing edited: nothing written, though the window filled in the method and the VQ
    }
    EXPECT_EQ(FileText(f.dir.file("obora.meas.report")), before);

    TestReportWindow window(f.sources());
    window.unitsTable->item(1, 3)->setText("Stall 7");
    window.conditionsEdit->setText("dry test, at the claw");
    window.recommendationsEdit->setPlainText("Replace the pulsator of stall 7.");
    window.nextTestEdit->setText("2027-07-01");
    const std::string number = window.reportNumberEdit->text().toStdString();
    f.prompts.fileAnswers.push_back(QString::fromStdString(f.dir.file("report.pdf")));
    window.onWritePdf();
    const std::string side = FileText(f.dir.file("obora.meas.report"));
    for (const std::string& line : std::vector<std::string>{"# farm phone 600 100 200\n", "herd = 120 cows\n", "unit.2 = Stall 7\n", "unit.3 = Stall 3\n",
                                    "conditions = dry test, at the claw\n", "method = ISO 6690\n", "next_test = 2027-07-01\n",
                                    "report_number = " + number + "\n", "instrument = VQ-7, firmware 4.80\n"})
        EXPECT_NE(side.find(line), std::string::npos) << line << side;
    const std::string text = RunCommand("pdftotext '" + f.dir.file("report.pdf") + "' -").out;
    for (const char* shown : {"ISO 6690", "dry test, at the claw", "Replace the pulsator of stall 7.", "01-07-2027", "Stall 7"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    EXPECT_NE(text.find(number), std::string::npos) << text;
}

// The report from the window in both languages, with charts: the labels, method and fields on
// the pages, the charts page with its scales.
TEST(ReportWindow, TheReportWithChartsInBothLanguages) {
    for (const char* language : {"english", "polski"}) {
        SCOPED_TRACE(language);
        ReportFixture f;
        f.captions = CaptionTable();
        LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + language + ".lang", f.captions);
        f.captions.languageName = language;
        WriteText(f.dir.file("obora.meas.report"),
                  "customer = Gospodarstwo Rolne Nowak\nconditions = dry test, at the claw\nunit.2 = Stall 7\n"
                  "recommendations = Replace the pulsator of stall 7.\nnext_test = 2027-07-01\n");
        TestReportWindow window(f.sources());
        window.chartsBox->click();
        const std::string pdf = f.dir.file(std::string("report-") + language + ".pdf");
        f.prompts.fileAnswers.push_back(QString::fromStdString(pdf));
        window.onWritePdf();
        const std::string text = RunCommand("pdftotext '" + pdf + "' -").out;
        for (const char* shown : {"ISO 6690", "Stall 7", "Gospodarstwo Rolne Nowak", "01-07-2027", "kPa", "ms"})
            EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
        EXPECT_NE(RunCommand("pdfinfo '" + pdf + "'").out.find("Pages:           2"), std::string::npos);
        if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
            std::filesystem::copy_file(pdf, std::string(grabs) + "/report-" + language + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

// A side file the window cannot read is never replaced: an edit is told and may go under a new
// name; closed untouched, nothing is said or written.
TEST(ReportWindow, AnUnreadableSideFileIsNeverReplacedAndTheFieldsMayGoUnderANewName) {
    for (const std::string bad : {std::string(70000, '#') + "\n", std::string("customer = Gospodarstwo \xA3\xF3\x64\xBC\n")}) {
        ReportFixture f;
        WriteText(f.dir.file("obora.meas.report"), bad);
        {
            TestReportWindow window(f.sources());
            window.reject();
        }
        EXPECT_EQ(f.prompts.shown.size(), 1u);  // the file could not be read: said at the opening only
        EXPECT_EQ(FileText(f.dir.file("obora.meas.report")), bad);
        TestReportWindow window(f.sources());
        window.customerEdit->setText("Farm Nowak");
        f.prompts.fileAnswers.push_back(QString::fromStdString(f.dir.file("obora-new")));
        window.reject();
        EXPECT_EQ(FileText(f.dir.file("obora.meas.report")), bad);
        ASSERT_GE(f.prompts.shown.size(), 3u);
        EXPECT_EQ(f.prompts.shown.back().text, ToU16(std::string("The report details file could not be read, so it is not "
                                                                 "replaced; save the details under a new name:\r\n")) +
                                                   ToU16(f.dir.file("obora.meas.report")));
        EXPECT_NE(FileText(f.dir.file("obora-new.report")).find("customer = Farm Nowak\n"), std::string::npos);
    }
}

// The PDF's target: a missing folder, a link to nothing or a read-only file is said and another
// name asked; a link to one's own file is written through and said.
TEST(ReportWindow, APdfTargetThatCannotBeWrittenIsSaidAndAnotherAsked) {
    ReportFixture f;
    TestReportWindow window(f.sources());
    std::filesystem::create_symlink(f.dir.file("nowhere.pdf"), f.dir.file("dangling.pdf"));
    WriteText(f.dir.file("locked.pdf"), "old");
    ::chmod(f.dir.file("locked.pdf").c_str(), 0444);
    const bool root = ::geteuid() == 0;  // root may write a read-only file: that case is not seen then
    for (const char* name : {"missing/report.pdf", "dangling.pdf", "locked.pdf", "good.pdf"})
        if (!root || std::string(name) != "locked.pdf") f.prompts.fileAnswers.push_back(QString::fromStdString(f.dir.file(name)));
    int written = 0;
    QObject::connect(&window, &TestReportWindow::reportWritten, [&] { ++written; });
    window.onWritePdf();
    std::vector<std::u16string> said;
    for (const auto& m : f.prompts.shown) said.push_back(m.text);
    ASSERT_EQ(said.size(), root ? 3u : 4u);
    EXPECT_EQ(said[0], u"The report could not be written:\r\nreport.pdf\r\nThe folder " + ToU16(f.dir.file("missing")) +
                           u" does not exist. Choose another file.");
    EXPECT_EQ(said[1], u"The report could not be written:\r\ndangling.pdf\r\n" + ToU16(f.dir.file("dangling.pdf")) +
                           u" is a symbolic link to nothing; it is not followed. Choose another file.");
    if (!root)
        EXPECT_EQ(said[2], u"The report could not be written:\r\nlocked.pdf\r\nThe file " + ToU16(f.dir.file("locked.pdf")) +
                               u" is read-only and is not replaced. Choose another file.");
    EXPECT_EQ(said.back(), u"Report written:\r\ngood.pdf");
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("nowhere.pdf")));
    if (!root) EXPECT_EQ(FileText(f.dir.file("locked.pdf")), "old");

    std::filesystem::create_directory(f.dir.file("kept"));
    WriteText(f.dir.file("kept/real.pdf"), "old");
    std::filesystem::create_symlink(f.dir.file("kept/real.pdf"), f.dir.file("link.pdf"));
    f.prompts.fileAnswers.push_back(QString::fromStdString(f.dir.file("link.pdf")));
    window.onWritePdf();
    const std::string real = std::filesystem::canonical(f.dir.file("kept/real.pdf")).string();
    EXPECT_EQ(f.prompts.shown.back().text, u"Report written:\r\nlink.pdf\r\nlink.pdf is a symbolic link: the report was "
                                           u"written to the file it points to, " + ToU16(real) + u".");
    EXPECT_TRUE(std::filesystem::is_symlink(f.dir.file("link.pdf")));
    EXPECT_GT(std::filesystem::file_size(real), 1000u);
    EXPECT_EQ(written, 2);
}

// A set deleted with its side file left behind, then downloaded again from the VQ under the same
// name: the report window shows none of the old farm's fields, says they were set aside, and
// keeps the old file under another name.
TEST(ReportWindow, ANameUsedAgainAfterADeleteShowsNoFieldOfTheOldSideFile) {
    sim::SimConfig config;
    config.storedCount = 5;
    TcpSim vq(config);
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    RunFirstSupervisorTick(*w.form);
    ASSERT_EQ(w.form->device.connected, 1);
    const std::string name = "VQ-DEMO (  1).meas";
    w.form->onDownload();
    ASSERT_TRUE(std::filesystem::exists(w.dir.file(name)));
    w.open(name);
    bool filled = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TestReportWindow*>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        window->customerEdit->setText("Old Farm Kowalski");
        window->remarksEdit->setPlainText("pulsator 3 replaced");
        window->unitsTable->item(0, 3)->setText("Stall 1");
        filled = true;
        window->reject();
    });
    w.form->reportButton->click();
    ASSERT_TRUE(filled);
    const std::string side = w.dir.file(name + ".report");
    const std::string old = FileText(side);
    ASSERT_NE(old.find("Old Farm Kowalski"), std::string::npos);

    // The set is deleted (its side file stays), the VQ measures anew, the download takes the name again.
    w.form->onCloseResults();
    std::filesystem::remove(w.dir.file(name));
    vq.device.setStoredCount(3);
    w.form->onDownload();
    ASSERT_TRUE(std::filesystem::exists(w.dir.file(name)));
    w.open(name);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TestReportWindow*>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        seen = true;
        for (QLineEdit* edit : {window->customerEdit, window->installationEdit, window->conditionsEdit, window->nextTestEdit})
            EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
        EXPECT_TRUE(window->remarksEdit->toPlainText().isEmpty());
        EXPECT_TRUE(window->addressEdit->toPlainText().isEmpty());
        for (int row = 0; row < window->unitsTable->rowCount(); ++row) EXPECT_TRUE(window->unitsTable->item(row, 3)->text().isEmpty());
        EXPECT_EQ(window->notice(), "The report details of another set were set aside; the old file is kept as: " +
                                        QString::fromStdString(side + ".other-set"));
        EXPECT_EQ(window->pageCount(), 1);
        window->reject();
    });
    w.form->reportButton->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(FileText(side + ".other-set"), old);
    EXPECT_FALSE(std::filesystem::exists(side));  // closed untouched: nothing written
}

}  // namespace
}  // namespace vq::test::mw
