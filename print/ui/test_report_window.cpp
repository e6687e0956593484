// The test report window.
#include "print/ui/test_report_window.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app_env/about.h"
#include "print/qt/print_document.h"
#include "print/qt/report_document.h"
#include "print/ui/page_progress_window.h"
#include "ui_common/modal_window.h"

namespace vq {

namespace {

constexpr int kPreviewHeight = 800;  // screen pixels of the previewed sheet, at most

std::u16string FromQ(const QString& s) { return s.toStdU16String(); }

ReportDate Today() {
    const QDate d = QDate::currentDate();
    return {d.year(), d.month(), d.day()};
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

std::u16string InstrumentText(const CaptionTable& captions, const std::string& deviceName, const std::string& version) {
    if (deviceName.empty()) return {};
    std::u16string text = ToU16(deviceName);
    if (!version.empty()) text += u", " + ReportCaption(captions, "Report_Firmware") + u" " + ToU16(version);
    return text;
}

TestReportWindow::TestReportWindow(ReportSources sources, QWidget* parent) : QDialog(parent), sources_(std::move(sources)) {
    setWindowTitle(ToQString(text("Report_Dialog_Caption")));
    auto* fields = new QFormLayout;
    auto line = [&](QLineEdit*& edit, const char* key, const char* name) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(340);
        fields->addRow(ToQString(text(key)), edit);
    };
    auto lines = [&](QPlainTextEdit*& edit, const char* key, const char* name, int rows) {
        edit = new QPlainTextEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setTabChangesFocus(true);
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * rows + 12);
        fields->addRow(ToQString(text(key)), edit);
    };
    line(customerEdit, "Report_Customer", "customerEdit");
    lines(addressEdit, "Report_Address", "addressEdit", 3);
    line(installationEdit, "Report_Installation", "installationEdit");
    line(technicianEdit, "Report_Technician", "technicianEdit");
    line(companyEdit, "Report_Company", "companyEdit");
    line(placeEdit, "Report_Place", "placeEdit");
    line(instrumentEdit, "Report_Instrument", "instrumentEdit");
    lines(remarksEdit, "Report_Remarks_Label", "remarksEdit", 6);

    chartsBox = new QCheckBox(ToQString(text("Report_Charts")), this);
    // A live result has no stored curves to draw.
    chartsBox->setEnabled(sources_.set.sourceFile.isOpen());
    onlyMarkedBox = new QCheckBox(ToQString(text("Form6_Check_Only_Caption")), this);
    onlyMarkedBox->setChecked(sources_.set.markedCount() > 0);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(chartsBox);
    boxes->addWidget(onlyMarkedBox);
    boxes->addStretch();

    auto button = [this](QPushButton*& b, const QString& caption, void (TestReportWindow::*handler)()) {
        b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
    };
    button(previewButton, ToQString(text("Form6_Preview_Caption")), &TestReportWindow::onPreview);
    button(printButton, ToQString(text("Form1_Print_Caption")), &TestReportWindow::onPrint);
    button(pdfButton, ToQString(text("Report_Pdf")), &TestReportWindow::onWritePdf);
    closeButton = new QPushButton(ToQString(text("Form1_Finish_Caption")), this);
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {previewButton, printButton, pdfButton}) commands->addWidget(b);
    commands->addStretch();
    commands->addWidget(closeButton);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(boxes);
    left->addStretch();
    left->addLayout(commands);

    // The sheet as tall as the screen leaves room for.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 160 : kPreviewHeight;
    const int height = std::clamp(room, 420, kPreviewHeight);
    pageView = new QLabel(this);
    pageView->setFixedSize(height * 4958 / 7017, height);
    pageView->setFrameShape(QFrame::Box);
    button(previousButton, QStringLiteral("<"), &TestReportWindow::onPreviousPage);
    button(nextButton, QStringLiteral(">"), &TestReportWindow::onNextPage);
    for (auto [b, key] : {std::pair{previousButton, "Report_Previous_Page"}, {nextButton, "Report_Next_Page"}}) {
        b->setAccessibleName(ToQString(text(key)));
        b->setToolTip(ToQString(text(key)));
    }
    pageLabel = new QLabel(this);
    pageLabel->setAlignment(Qt::AlignCenter);
    auto* paging = new QHBoxLayout;
    paging->addWidget(previousButton);
    paging->addWidget(pageLabel, 1);
    paging->addWidget(nextButton);
    auto* right = new QVBoxLayout;
    right->addWidget(pageView);
    right->addLayout(paging);

    // Enter shows the fields as typed on the page; printing and the PDF take a click.
    MakeModalWindow(*this, previewButton);

    auto* whole = new QHBoxLayout(this);
    whole->addLayout(left, 1);
    whole->addLayout(right);

    // The fields: the technician's from the working folder, the customer's from beside the set;
    // a file that cannot be used is said so, and its fields stay blank.
    ReportInfo info;
    auto read = [&](const std::string& path, ReportFields which) {
        const ReportInfoRead result = ReadReportInfo(path, info, which);
        if (const char* key = ReportInfoMessageKey(result); *key)
            sources_.prompts.show(text(key) + u"\r\n" + ToU16(path), text("Form1_Attention_Caption"), MessageIcon::Warning);
    };
    read(Joined(sources_.workFolder, kTechnicianFile), ReportFields::Technician);
    if (!sources_.set.sourcePath.empty()) read(ReportInfoPath(sources_.set.sourcePath), ReportFields::Customer);
    kept_ = info;
    // This run's VQ is written beside the set at the first save, so it stays when the VQ is gone.
    if (info.instrument.empty()) info.instrument = sources_.instrument;
    customerEdit->setText(ToQString(info.customer));
    addressEdit->setPlainText(ToQString(info.address));
    installationEdit->setText(ToQString(info.installation));
    technicianEdit->setText(ToQString(info.technician));
    companyEdit->setText(ToQString(info.company));
    placeEdit->setText(ToQString(info.place));
    instrumentEdit->setText(ToQString(info.instrument));
    remarksEdit->setPlainText(ToQString(info.remarks));

    connect(chartsBox, &QCheckBox::toggled, this, &TestReportWindow::onPreview);
    connect(onlyMarkedBox, &QCheckBox::toggled, this, &TestReportWindow::onPreview);
    composePreview();
}

ReportInfo TestReportWindow::info() const {
    ReportInfo i;
    i.customer = FromQ(customerEdit->text());
    i.address = FromQ(addressEdit->toPlainText());
    i.installation = FromQ(installationEdit->text());
    i.technician = FromQ(technicianEdit->text());
    i.company = FromQ(companyEdit->text());
    i.place = FromQ(placeEdit->text());
    i.instrument = FromQ(instrumentEdit->text());
    i.remarks = FromQ(remarksEdit->toPlainText());
    return i;
}

ReportContent TestReportWindow::content() const {
    return ReportContent{sources_.set, onlyMarkedBox->isChecked(), chartsBox->isChecked(), sources_.wv,
                         sources_.captions, info(), Today()};
}

void TestReportWindow::composePreview() {
    // The PDF's sheet: A4 at 600 dpi, the whole sheet as the page.
    metrics_ = ReportPageMetrics(4958, 7017);
    pages_ = ComposeReport(content(), metrics_);
    page_ = std::min(page_, pageCount() - 1);
    drawPreviewPage();
}

void TestReportWindow::drawPreviewPage() {
    // A screen image that reports 600 dots an inch, painted through a scale: fonts are sized for
    // the sheet, as on paper.
    const QSize size = pageView->size() * devicePixelRatioF();
    preview_ = QImage(size, QImage::Format_RGB32);
    preview_.fill(Qt::white);
    preview_.setDotsPerMeterX(qRound(kPrintDpi / 0.0254));
    preview_.setDotsPerMeterY(qRound(kPrintDpi / 0.0254));
    {
        QPainter painter(&preview_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(static_cast<double>(size.width()) / metrics_.P, static_cast<double>(size.height()) / metrics_.H);
        const ReportChartStyle style{text("Form1_No_Caption"), sources_.chartFont, sources_.chartSize};
        PaintReportPage(painter, pages_, page_, metrics_, content(), style);
    }
    QImage shown = preview_;
    shown.setDevicePixelRatio(devicePixelRatioF());
    pageView->setPixmap(QPixmap::fromImage(shown));
    pageLabel->setText(ToQString(Substitute(text("Report_Page_Of"), {ToU16(std::to_string(page_ + 1)),
                                                                      ToU16(std::to_string(pageCount()))})));
    previousButton->setEnabled(page_ > 0);
    nextButton->setEnabled(page_ + 1 < pageCount());
}

void TestReportWindow::onPreview() { composePreview(); }

void TestReportWindow::onPreviousPage() {
    if (page_ > 0) --page_;
    drawPreviewPage();
}

void TestReportWindow::onNextPage() {
    if (page_ + 1 < pageCount()) ++page_;
    drawPreviewPage();
}

void TestReportWindow::onPrint() {
    saveFields();
    QPrinter& printer = PrintPrinter(sources_.state);
    // Without an installed printer the report goes to a PDF file, written as the PDF button does.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        onWritePdf();
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
    if (!sources_.prompts.execPrintDialog(dialog)) return;
    PrintPrinter(sources_.state);  // the dialog may have changed the sheet
    const ReportChartStyle style{text("Form1_No_Caption"), sources_.chartFont, sources_.chartSize};
    const ReportContent report = content();
    int printed = -1;
    PageProgressWindow progressWindow(sources_.captions, LookupCaption(sources_.captions, "Form6_Caption"), this);
    progressWindow.run([&](const PageProgress& progress) {
        // A print run cancelled part way is withdrawn from the printer.
        printed = PrintReport(printer, report, style, [&](int page, int count) {
            if (progress(page, count)) return true;
            printer.abort();
            return false;
        });
    });
    if (printed < 0)
        sources_.prompts.show(text("Form7_File_Not_Be_Created_Caption"), text("Form1_Attention_Caption"), MessageIcon::Error);
}

void TestReportWindow::onWritePdf() {
    saveFields();
    const QString folder = sources_.set.sourcePath.empty()
                               ? QString::fromStdString(sources_.workFolder)
                               : QFileInfo(QString::fromStdString(sources_.set.sourcePath)).absolutePath();
    QString file = sources_.prompts.saveFileName(this, QStringLiteral("PDF (*.pdf)"), folder);
    if (file.isEmpty()) return;
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) file += QLatin1String(".pdf");
    const ReportChartStyle style{text("Form1_No_Caption"), sources_.chartFont, sources_.chartSize};
    const ReportContent report = content();
    const std::string path = file.toStdString();
    const std::u16string creator = u"VQ-SERVICE " + ToU16(kProgramVersion);
    // Composed and written on a worker thread, page by page; a Cancel leaves no file.
    PdfAResult result = PdfAResult::NotDrawn;
    PageProgressWindow progressWindow(sources_.captions, LookupCaption(sources_.captions, "Print_Progress_Pdf_Caption"),
                                      this);
    progressWindow.run([&](const PageProgress& progress) {
        result = WriteReportPdf(path, report, style, creator, nullptr, progress);
    });
    const std::u16string name = FromQ(QFileInfo(file).fileName());
    if (result != PdfAResult::Written && progressWindow.cancelled()) return;
    if (result == PdfAResult::Written)
        sources_.prompts.show(text("Report_Pdf_Written") + u"\r\n" + name, text("Form15_OK_Caption"), MessageIcon::Information);
    else
        sources_.prompts.show(text("Report_Pdf_Not_Written") + u"\r\n" + name, text("Form14_Error_Caption"), MessageIcon::Error);
}

void TestReportWindow::saveFields() {
    const ReportInfo i = info();
    std::vector<std::string> failed;
    // A file is written only when its fields changed.
    auto keep = [&](const std::string& path, ReportFields which) {
        if (ReportInfoText(i, which) == ReportInfoText(kept_, which)) return;
        if (WriteReportInfo(path, i, which)) ReadReportInfo(path, kept_, which);
        else failed.push_back(path);
    };
    keep(Joined(sources_.workFolder, kTechnicianFile), ReportFields::Technician);
    if (!sources_.set.sourcePath.empty()) keep(ReportInfoPath(sources_.set.sourcePath), ReportFields::Customer);
    for (const std::string& path : failed)
        sources_.prompts.show(text("Report_Info_Not_Saved") + u"\r\n" + ToU16(path), text("Form14_Error_Caption"),
                              MessageIcon::Error);
}

void TestReportWindow::done(int result) {
    saveFields();
    QDialog::done(result);
}

}  // namespace vq
