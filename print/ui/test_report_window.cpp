// The test report window.
#include "print/ui/test_report_window.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app_env/about.h"
#include "print/qt/print_document.h"
#include "print/qt/report_document.h"
#include "print/ui/page_progress_window.h"
#include "print/report_values.h"
#include "ui_common/modal_window.h"

namespace vq {

namespace {

// Gathers the fields of a test report in a form beside a page preview, and prints the report or
// writes it as a PDF. The constructor reads the technician's and the set's field files, fills the
// form and draws the first page; info() reads the form back, and content() joins that with the
// set, so preview, print and PDF start from the fields as they stand. Two snapshots steer saving:
// kept_ mirrors the files, shown_ the form when last filled or saved. Printing and the PDF save
// before they ask for a destination, and done() saves again on closing.
constexpr int kPreviewHeight = 800;  // screen pixels of the previewed sheet, at most

std::u16string FromQ(const QString& s) { return s.toStdU16String(); }

// Read anew at each call: a window left open over midnight composes with the new day, while the
// report number field was filled once, by the constructor.
ReportDate Today() {
    const QDate d = QDate::currentDate();
    return {d.year(), d.month(), d.day()};
}

std::string Joined(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, which opens in the current directory; joining with the
    // slash regardless would turn "name" into "/name", a file at the root.
    return folder.empty() ? name : folder + "/" + name;
}

// A result's time stamp as the report prints it.
QString StampText(const MeasurementRecord& r) {
    char buffer[40];
    // The record counts years from 2000: day 5, month 3, year 24, 9:07 gives "05-03-2024 09:07".
    // snprintf cuts the text at the buffer's end rather than writing past it.
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d", r.day, r.month, r.year + 2000, r.hour, r.minute);
    return QString::fromLatin1(buffer);
}

// Why a PDF cannot go to `target`, in the window's language.
std::u16string TargetProblemText(const CaptionTable& captions, const OutputTarget& target) {
    auto say = [&](const char* key, const std::string& what) { return Substitute(ReportCaption(captions, key), {ToU16(what)}); };
    // Folder problems name the folder, file and link problems the path. There is no default label,
    // so compiler switch warnings can point at a TargetCheck value added later; until it gets a
    // case, it ends in the empty text below.
    switch (target.check) {
    case TargetCheck::Writable: return {};
    case TargetCheck::NoFolder: return say("Report_Target_No_Folder", target.folder);
    case TargetCheck::NotAFolder: return say("Report_Target_Not_A_Folder", target.folder);
    case TargetCheck::FolderReadOnly: return say("Report_Target_Folder_Read_Only", target.folder);
    case TargetCheck::ReadOnly: return say("Report_Target_Read_Only", target.path);
    case TargetCheck::NotAFile: return say("Report_Target_Not_A_File", target.path);
    case TargetCheck::BrokenLink: return say("Report_Target_Broken_Link", target.path);
    case TargetCheck::ForeignLink: return say("Report_Target_Foreign_Link", target.path);
    }
    return {};
}

// Why a write into `target` failed, found after the fact: the folder gone or made read-only
// meanwhile, a full disk, else the system's word for `error`.
std::u16string WriteProblemText(const CaptionTable& captions, const OutputTarget& target, int error) {
    // The check held in `target` dates from before the write, so the path is checked again. Just
    // the folder outcomes are taken from it; what it says of the file itself is passed over in
    // favour of the error code.
    OutputTarget now = CheckOutputTarget(target.path);
    if (now.check == TargetCheck::NoFolder || now.check == TargetCheck::NotAFolder || now.check == TargetCheck::FolderReadOnly)
        return TargetProblemText(captions, now);
    struct statvfs fs {};
    // The free space is asked for as well, since the error code may be 0 or come from a later
    // step. f_bavail leaves out blocks reserved for the superuser, so a disk with just those left
    // counts as full; a used-up quota (EDQUOT) counts too.
    if (error == ENOSPC || error == EDQUOT || (::statvfs(target.folder.c_str(), &fs) == 0 && fs.f_bavail == 0))
        return Substitute(ReportCaption(captions, "Report_Write_Disk_Full"), {ToU16(target.folder)});
    // Error 0 means no cause is known; strerror(0) would give a text of success inside a failure
    // message, so a question mark stands there.
    const std::u16string cause = error ? QString::fromLocal8Bit(std::strerror(error)).toStdU16String() : u"?";
    return Substitute(ReportCaption(captions, "Report_Write_Failed_In"), {ToU16(target.folder), cause});
}

}  // namespace

std::u16string InstrumentText(const CaptionTable& captions, const std::string& deviceName, const std::string& version) {
    // Without a device name the version alone says nothing, so the text is empty even when a
    // version is given. With both, "X" and "1.2" give "X, ", the firmware caption, then " 1.2".
    if (deviceName.empty()) return {};
    std::u16string text = ToU16(deviceName);
    if (!version.empty()) text += u", " + ReportCaption(captions, "Report_Firmware") + u" " + ToU16(version);
    return text;
}

// The order matters: the widgets are built, the files read, the fields filled, the snapshots
// taken, and after that the check boxes connected, so that setting up composes the preview once,
// at the end.
TestReportWindow::TestReportWindow(ReportSources sources, QWidget* parent) : QDialog(parent), sources_(std::move(sources)) {
    setWindowTitle(ToQString(text("Report_Dialog_Caption")));
    auto* fields = new QFormLayout;
    // The edit is passed as a reference to the member pointer, so the call both makes the widget
    // and sets the member that info() reads later.
    auto line = [&](QLineEdit*& edit, const char* key, const char* name) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(340);
        fields->addRow(ToQString(text(key)), edit);
    };
    auto lines = [&](QPlainTextEdit*& edit, const char* key, const char* name, int rows) {
        edit = new QPlainTextEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        // Otherwise Tab would be typed into the text and the keyboard could not move on to the
        // next field.
        edit->setTabChangesFocus(true);
        // Room for the given number of text lines plus 12 pixels for frame and margins: with a
        // line spacing of 17, three rows give 63 pixels.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * rows + 12);
        fields->addRow(ToQString(text(key)), edit);
    };
    line(reportNumberEdit, "Report_Number", "reportNumberEdit");
    reportNumberEdit->setReadOnly(true);  // made by the program: the set and the day
    line(customerEdit, "Report_Customer", "customerEdit");
    lines(addressEdit, "Report_Address", "addressEdit", 3);
    line(installationEdit, "Report_Installation", "installationEdit");
    line(technicianEdit, "Report_Technician", "technicianEdit");
    line(companyEdit, "Report_Company", "companyEdit");
    line(placeEdit, "Report_Place", "placeEdit");
    line(instrumentEdit, "Report_Instrument", "instrumentEdit");
    line(methodEdit, "Report_Method", "methodEdit");
    line(conditionsEdit, "Report_Conditions", "conditionsEdit");
    lines(remarksEdit, "Report_Remarks_Label", "remarksEdit", 4);
    lines(recommendationsEdit, "Report_Recommendations_Label", "recommendationsEdit", 3);
    line(nextTestEdit, "Report_Next_Test", "nextTestEdit");

    // A row a result, numbered as the results table numbers them; the unit label is typed in.
    const MeasurementSet& set = sources_.set;
    unitsTable = new QTableWidget(static_cast<int>(set.records.size()), 4, this);
    unitsTable->setObjectName(QStringLiteral("unitsTable"));
    unitsTable->setHorizontalHeaderLabels({ToQString(text("Report_Head_Number")), ToQString(text("Report_Head_Time")),
                                           ToQString(text("Report_Head_Verdict")), ToQString(text("Report_Unit_Column"))});
    unitsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    unitsTable->horizontalHeader()->setStretchLastSection(true);
    unitsTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Tab leaves the table for the next field instead of walking through its cells; the arrow keys
    // still move inside it.
    unitsTable->setTabKeyNavigation(false);
    unitsTable->setFixedHeight(unitsTable->fontMetrics().lineSpacing() * 7 + 24);
    unitsTable->setAccessibleName(ToQString(text("Report_Units_Label")));
    for (int i = 0; i < unitsTable->rowCount(); ++i) {
        const MeasurementRecord& r = set.records[static_cast<std::size_t>(i)];
        const bool good = ReportVerdictGood(r, sources_.wv);
        const QString cells[] = {QString::number(r.number), StampText(r), ToQString(text(good ? "Report_Good" : "Report_Wrong"))};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Leaving out ItemIsEditable makes the first three columns read-only; the unit label's
            // item below keeps the default flags and can be typed in.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (column == 2 && !good) item->setForeground(Qt::red);
            unitsTable->setItem(i, column, item);
        }
        // Each row needs this item even while it is blank: item() returns null for a cell never
        // set, and both the label filling below and info() use the result without a test.
        unitsTable->setItem(i, 3, new QTableWidgetItem);
    }
    fields->addRow(ToQString(text("Report_Units_Label")), unitsTable);

    chartsBox = new QCheckBox(ToQString(text("Report_Charts")), this);
    // A live result's chart is the one shown when the window opened; a set file draws its own.
    chartsBox->setEnabled(set.sourceFile.isOpen() || !sources_.shownChart.isNull());
    onlyMarkedBox = new QCheckBox(ToQString(text("Form6_Check_Only_Caption")), this);
    onlyMarkedBox->setChecked(set.markedCount() > 0);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(chartsBox);
    boxes->addWidget(onlyMarkedBox);
    boxes->addStretch();

    noticeLabel = new QLabel(this);
    noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    noticeLabel->setWordWrap(true);
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->setStyleSheet(QStringLiteral("color: #a00000"));
    noticeLabel->hide();
    // What became of the written report elsewhere (its visit in the farms' archive): one line,
    // the latest, in the window's own colour.
    afterWriteLabel = new QLabel(this);
    afterWriteLabel->setObjectName(QStringLiteral("afterWriteLabel"));
    afterWriteLabel->setWordWrap(true);
    afterWriteLabel->setTextFormat(Qt::PlainText);
    afterWriteLabel->hide();

    auto button = [this](QPushButton*& b, const QString& caption, void (TestReportWindow::*handler)()) {
        b = new QPushButton(caption, this);
        // Push buttons in a dialog are auto-default unless told otherwise, and the focused one
        // would then take Enter; that would let Enter print.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
    };
    button(previewButton, ToQString(text("Form6_Preview_Caption")), &TestReportWindow::onPreview);
    button(printButton, ToQString(text("Form1_Print_Caption")), &TestReportWindow::onPrint);
    button(pdfButton, ToQString(text("Report_Pdf")), &TestReportWindow::onWritePdf);
    closeButton = new QPushButton(ToQString(text("Form1_Finish_Caption")), this);
    closeButton->setAutoDefault(false);
    // reject() goes through done(), which saves the fields, so closing the window keeps the edits
    // rather than dropping them.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {previewButton, printButton, pdfButton}) commands->addWidget(b);
    commands->addStretch();
    commands->addWidget(closeButton);

    // The fields scroll when the screen is too low for all of them; the buttons stay in sight.
    auto* fieldsPage = new QWidget;
    // Installing the layout moves the fields from the window to this page as their parent, which
    // is what makes them scroll with it. The page itself has no parent until setWidget() hands it
    // to the scroll area.
    fieldsPage->setLayout(fields);
    auto* fieldsArea = new QScrollArea(this);
    fieldsArea->setObjectName(QStringLiteral("fieldsArea"));
    fieldsArea->setFrameShape(QFrame::NoFrame);
    fieldsArea->setWidgetResizable(true);
    fieldsArea->setFocusPolicy(Qt::NoFocus);  // the fields in it take the focus, and it follows them
    fieldsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fieldsArea->setWidget(fieldsPage);

    auto* left = new QVBoxLayout;
    left->addWidget(fieldsArea, 1);
    left->addLayout(boxes);
    left->addWidget(noticeLabel);
    left->addWidget(afterWriteLabel);
    left->addLayout(commands);

    // The sheet as tall as the screen leaves room for.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 160 : kPreviewHeight;
    // 160 pixels are left for what surrounds the sheet. An available height of 1080 leaves 920,
    // cut to 800; 768 gives 608; 500 leaves 340, raised to 420.
    const int height = std::clamp(room, 420, kPreviewHeight);
    pageView = new QLabel(this);
    // Keeps the sheet's proportions. The multiplication must come first, as 4958 / 7017 is 0 in
    // whole numbers: a height of 800 gives 3966400 / 7017 = 565 pixels of width.
    pageView->setFixedSize(height * 4958 / 7017, height);
    pageView->setFrameShape(QFrame::Box);
    const QSize fieldsSize = fieldsPage->sizeHint();
    // The horizontal scroll bar is off, so fields wider than the area would be cut with no way to
    // reach them; the vertical bar's width is added because it takes its room from the same area.
    fieldsArea->setMinimumWidth(fieldsSize.width() + fieldsArea->verticalScrollBar()->sizeHint().width());
    fieldsArea->setMinimumHeight(std::min(fieldsSize.height(), std::max(200, height - 90)));
    button(previousButton, QStringLiteral("<"), &TestReportWindow::onPreviousPage);
    button(nextButton, QStringLiteral(">"), &TestReportWindow::onNextPage);
    for (auto [b, key] : {std::pair{previousButton, "Report_Previous_Page"}, {nextButton, "Report_Next_Page"}}) {
        // A screen reader would find just "<" or ">" on these buttons, so the spoken name and the
        // tooltip carry the words.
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
    // Extra width goes to the fields; the preview has a fixed size.
    whole->addLayout(left, 1);
    whole->addLayout(right);

    // The fields: the technician's from the working folder, the customer's and the report's from
    // beside the set; a file that cannot be used is said so, and its fields stay blank.
    ReportInfo info;
    auto warn = [&](const char* key, const std::string& path) {
        sources_.prompts.show(text(key) + u"\r\n" + ToU16(path), text("Form1_Attention_Caption"), MessageIcon::Warning);
    };
    const std::string technicianPath = Joined(sources_.workFolder, kTechnicianFile);
    // The message key is an empty string, not null, when there is nothing to say, hence the test
    // of its first character.
    if (const char* key = ReportInfoMessageKey(ReadReportInfo(technicianPath, info, ReportFields::Technician)); *key)
        warn(key, technicianPath);
    // A result without a file has no place for a field file beside it: setFilePath_ stays empty,
    // and saveFields() then leaves the set's part out.
    if (!set.sourcePath.empty()) {
        // Another set's file (a name used again after a delete) is moved aside, never shown.
        const SetReportFile side = OpenSetReport(set.sourcePath);
        setFilePath_ = side.path;
        setFileReplaceable_ = side.replaceable;
        if (!side.setAsidePath.empty()) {
            addNotice(text(kSetAsideMessageKey) + u" " + ToU16(side.setAsidePath));
        } else if (const char* key = ReportInfoMessageKey(side.read); *key) {
            warn(key, side.path);
        }
        // The set's file replaces the whole record, so the three fields that belong to the
        // technician's file are carried across it; without this they would come up blank for a
        // saved set.
        const ReportInfo technician = info;
        info = side.info;
        info.technician = technician.technician;
        info.company = technician.company;
        info.place = technician.place;
    }
    // Taken before the defaults are filled in, so they differ from what the files hold, while
    // shown_, taken after them, already contains them. With a blank method in the file, closing
    // unedited therefore writes nothing, but printing stores the default.
    kept_ = info;
    // Filled in for the report, kept beside the set when a report is written: this run's VQ (so
    // it stays when the VQ is gone), the method, the number of this set and day.
    if (info.instrument.empty()) info.instrument = sources_.instrument;
    if (info.method.empty()) info.method = kDefaultTestMethod;
    EnsureReportNumber(info, set, Today());
    customerEdit->setText(ToQString(info.customer));
    addressEdit->setPlainText(ToQString(info.address));
    installationEdit->setText(ToQString(info.installation));
    technicianEdit->setText(ToQString(info.technician));
    companyEdit->setText(ToQString(info.company));
    placeEdit->setText(ToQString(info.place));
    instrumentEdit->setText(ToQString(info.instrument));
    remarksEdit->setPlainText(ToQString(info.remarks));
    reportNumberEdit->setText(ToQString(info.reportNumber));
    methodEdit->setText(ToQString(info.method));
    conditionsEdit->setText(ToQString(info.conditions));
    recommendationsEdit->setPlainText(ToQString(info.recommendations));
    nextTestEdit->setText(ToQString(info.nextTest));
    // Labels are keyed by result number from 1, so label 1 goes to row 0. A number outside the
    // table has no cell and is skipped here.
    for (const auto& [n, label] : info.units)
        if (n >= 1 && n <= unitsTable->rowCount()) unitsTable->item(n - 1, 3)->setText(ToQString(label));
    // Read back from the widgets instead of copied from `info`, because reading changes values:
    // the method and the labels are trimmed and blank labels dropped. A plain copy could then look
    // like an edit nobody made.
    shown_ = this->info();
    // Labels of results this set does not have stay in the file as they were.
    for (const auto& [n, label] : info.units)
        if (n > unitsTable->rowCount()) shown_.units[n] = label;

    connect(chartsBox, &QCheckBox::toggled, this, &TestReportWindow::onPreview);
    connect(onlyMarkedBox, &QCheckBox::toggled, this, &TestReportWindow::onPreview);
    // Without a source to ask there is no timer; with one it is asked four times a second until it
    // says yes or the window closes.
    if (sources_.newerResults) {
        newerResultsTimer_ = new QTimer(this);
        newerResultsTimer_->setInterval(250);
        connect(newerResultsTimer_, &QTimer::timeout, this, &TestReportWindow::onCheckNewerResults);
        newerResultsTimer_->start();
    }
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
    i.reportNumber = FromQ(reportNumberEdit->text());
    i.method = FromQ(methodEdit->text().trimmed());
    i.conditions = FromQ(conditionsEdit->text());
    i.recommendations = FromQ(recommendationsEdit->toPlainText());
    i.nextTest = FromQ(nextTestEdit->text());
    // The form has no field for this value; taking it from kept_ stops a save from wiping it out
    // of the file.
    i.calibration = kept_.calibration;
    // A row's label goes under its row number plus one, and a blank cell adds no entry, so
    // clearing a cell removes that label from the file at the next save.
    for (int row = 0; row < unitsTable->rowCount(); ++row)
        if (const QString label = unitsTable->item(row, 3)->text().trimmed(); !label.isEmpty()) i.units[row + 1] = FromQ(label);
    for (const auto& [n, label] : shown_.units)
        if (n > unitsTable->rowCount()) i.units[n] = label;
    return i;
}

// isHidden() asks for the label's own state. isVisible() would also be false while the window
// itself is not yet on screen, though the constructor may already have added a notice.
QString TestReportWindow::notice() const { return noticeLabel->isHidden() ? QString() : noticeLabel->text(); }

void TestReportWindow::showAfterWrite(const QString& line) {
    // Each call replaces the previous line, and an empty one hides the label; notices, by
    // contrast, add up.
    afterWriteLabel->setText(line);
    afterWriteLabel->setVisible(!line.isEmpty());
}

void TestReportWindow::addNotice(const std::u16string& line) {
    notices_.push_back(line);
    QString all;
    for (const std::u16string& l : notices_) all += (all.isEmpty() ? QString() : QStringLiteral("\n")) + ToQString(l);
    noticeLabel->setText(all);
    noticeLabel->show();
}

void TestReportWindow::onCheckNewerResults() {
    // Printing and the PDF call this directly as well, so the notice appears before a document is
    // made even if the timer has not fired since the new results came. newerSaid_ is tested first,
    // so the notice is added once at most.
    if (newerSaid_ || !sources_.newerResults || !sources_.newerResults()) return;
    newerSaid_ = true;
    if (newerResultsTimer_) newerResultsTimer_->stop();
    addNotice(text("Report_Newer_Results"));
}

ReportContent TestReportWindow::content() const {
    return ReportContent{sources_.set, onlyMarkedBox->isChecked(), chartsBox->isChecked(), sources_.wv,
                         sources_.captions, info(), Today()};
}

ReportChartStyle TestReportWindow::chartStyle() const {
    return ReportChartStyle{text("Form1_No_Caption"), sources_.chartFont, sources_.chartSize, sources_.shownChart};
}

void TestReportWindow::composePreview() {
    // The PDF's sheet: A4 at 600 dpi, the whole sheet as the page.
    metrics_ = ReportPageMetrics(4958, 7017);
    pages_ = ComposeReport(content(), metrics_);
    // Fewer pages may come out than before, as when the marked-only box is ticked: page_ 2 of
    // three pages becomes min(2, 1) = 1 once two are left. It relies on there being at least one
    // page.
    page_ = std::min(page_, pageCount() - 1);
    drawPreviewPage();
}

void TestReportWindow::drawPreviewPage() {
    // A screen image that reports 600 dots an inch, painted through a scale: fonts are sized for
    // the sheet, as on paper.
    const QSize size = pageView->size() * devicePixelRatioF();
    preview_ = QImage(size, QImage::Format_RGB32);
    preview_.fill(Qt::white);
    // Qt takes dots per metre: 600 / 0.0254 rounds to 23622. With the screen's own resolution,
    // fonts given in points would come out far too small on the scaled sheet.
    preview_.setDotsPerMeterX(qRound(kPrintDpi / 0.0254));
    preview_.setDotsPerMeterY(qRound(kPrintDpi / 0.0254));
    {
        // The inner block ends the painter before the image is copied for display.
        QPainter painter(&preview_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(static_cast<double>(size.width()) / metrics_.P, static_cast<double>(size.height()) / metrics_.H);
        PaintReportPage(painter, pages_, page_, metrics_, content(), chartStyle());
    }
    QImage shown = preview_;
    // The ratio is set on the copy, after painting. Set on preview_ beforehand, it would scale the
    // painter a second time.
    shown.setDevicePixelRatio(devicePixelRatioF());
    pageView->setPixmap(QPixmap::fromImage(shown));
    pageLabel->setText(ToQString(Substitute(text("Report_Page_Of"), {ToU16(std::to_string(page_ + 1)),
                                                                      ToU16(std::to_string(pageCount()))})));
    previousButton->setEnabled(page_ > 0);
    nextButton->setEnabled(page_ + 1 < pageCount());
}

void TestReportWindow::onPreview() { composePreview(); }

void TestReportWindow::onPreviousPage() {
    // Turning pages redraws from the layout already composed; at either end the index stays put
    // and the same page is drawn again.
    if (page_ > 0) --page_;
    drawPreviewPage();
}

void TestReportWindow::onNextPage() {
    if (page_ + 1 < pageCount()) ++page_;
    drawPreviewPage();
}

void TestReportWindow::onPrint() {
    onCheckNewerResults();
    QPrinter& printer = PrintPrinter(sources_.state);
    // Without an installed printer the report goes to a PDF file, written as the PDF button does.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        // Handed over before anything is saved here, as onWritePdf() saves the fields itself.
        onWritePdf();
        return;
    }
    // Saved before the dialog, so the fields are kept even when the dialog is cancelled.
    saveFields(true);
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
    if (!sources_.prompts.execPrintDialog(dialog)) return;
    PrintPrinter(sources_.state);  // the dialog may have changed the sheet
    // Style and content are gathered before the run starts, so the printing function works from
    // these values and does not read the form's widgets.
    const ReportChartStyle style = chartStyle();
    const ReportContent report = content();
    int printed = -1;
    PageProgressWindow progressWindow(sources_.captions, LookupCaption(sources_.captions, "Form6_Caption"), this);
    progressWindow.run([&](const PageProgress& progress) {
        // A print run cancelled part way is withdrawn from the printer.
        printed = PrintReport(printer, report, style, [&](int page, int count) {
            if (progress(page, count)) return true;
            // progress() returning false means Cancel. abort() drops the job at the printer, and
            // the false returned next ends the drawing loop.
            printer.abort();
            return false;
        });
    });
    // Tested before the page count, so a cancelled run is neither reported as a failure nor
    // announced as a written report.
    if (progressWindow.cancelled()) return;
    if (printed < 0)
        sources_.prompts.show(text("Form7_File_Not_Be_Created_Caption"), text("Form1_Attention_Caption"), MessageIcon::Error);
    else
        emit reportWritten();
}

std::optional<OutputTarget> TestReportWindow::choosePdfTarget(QString& chosen) {
    QString folder = sources_.set.sourcePath.empty() ? QString::fromStdString(sources_.workFolder)
                                                     : QFileInfo(QString::fromStdString(sources_.set.sourcePath)).absolutePath();
    // Asks again until a writable target is picked or the file dialog is cancelled, which returns
    // no value.
    for (;;) {
        QString file = sources_.prompts.saveFileName(this, QStringLiteral("PDF (*.pdf)"), folder);
        if (file.isEmpty()) return std::nullopt;
        // Added before the check, so the name checked is the one written: "report" becomes
        // "report.pdf", while "A.PDF" stays as it is.
        if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) file += QLatin1String(".pdf");
        OutputTarget target = CheckOutputTarget(file.toStdString());
        chosen = file;
        if (target.check == TargetCheck::Writable) return target;
        // Never replaced, never followed: said, and another file asked for.
        sources_.prompts.show(text("Report_Pdf_Not_Written") + u"\r\n" + FromQ(QFileInfo(file).fileName()) + u"\r\n" +
                                  TargetProblemText(sources_.captions, target) + u" " + text("Report_Target_Choose_Other"),
                              text("Form14_Error_Caption"), MessageIcon::Error);
        // The next dialog opens where the user just was, if that folder exists; otherwise it stays
        // with the last one that did.
        if (QFileInfo(QString::fromStdString(target.folder)).isDir()) folder = QString::fromStdString(target.folder);
    }
}

void TestReportWindow::onWritePdf() {
    onCheckNewerResults();
    saveFields(true);
    QString file;
    const std::optional<OutputTarget> target = choosePdfTarget(file);
    if (!target) return;
    const ReportChartStyle style = chartStyle();
    const ReportContent report = content();
    // The checked target's path is what gets written; `file` keeps the name as the user chose it
    // and serves for the messages.
    const std::string path = target->path;
    const std::u16string creator = u"VQ-SERVICE " + ToU16(kProgramVersion);
    // Composed and written on a worker thread, page by page; a Cancel leaves no file.
    PdfAResult result = PdfAResult::NotDrawn;
    int error = 0;
    PageProgressWindow progressWindow(sources_.captions, LookupCaption(sources_.captions, "Print_Progress_Pdf_Caption"),
                                      this);
    progressWindow.run([&](const PageProgress& progress) {
        // Successful calls do not reset errno, so an old value could be blamed for this failure.
        // It is cleared and read inside the same function because errno belongs to the thread that
        // runs the write.
        errno = 0;
        result = WriteReportPdf(path, report, style, creator, nullptr, progress);
        error = errno;
    });
    const std::u16string name = FromQ(QFileInfo(file).fileName());
    // Unlike printing, a Cancel that comes too late counts for nothing: if the file was completed,
    // it is announced as written.
    if (result != PdfAResult::Written && progressWindow.cancelled()) return;
    if (result == PdfAResult::Written) {
        std::u16string said = text("Report_Pdf_Written") + u"\r\n" + name;
        if (target->throughLink) said += u"\r\n" + Substitute(text("Report_Target_Through_Link"), {name, ToU16(target->path)});
        sources_.prompts.show(said, text("Form15_OK_Caption"), MessageIcon::Information);
        emit reportWritten();
    } else {
        sources_.prompts.show(text("Report_Pdf_Not_Written") + u"\r\n" + name + u"\r\n" +
                                  WriteProblemText(sources_.captions, *target, error),
                              text("Form14_Error_Caption"), MessageIcon::Error);
    }
}

void TestReportWindow::saveFields(bool forDocument) {
    const ReportInfo i = info();
    // The technician's fields: written when they were edited.
    const std::string technicianPath = Joined(sources_.workFolder, kTechnicianFile);
    // Two conditions: the fields differ from the file, so there is something to write, and from
    // the last snapshot, so someone edited them. Text typed and then put back as the file has it
    // writes nothing.
    if (ReportInfoChanged(i, kept_, ReportFields::Technician) && ReportInfoChanged(i, shown_, ReportFields::Technician)) {
        if (WriteReportInfo(technicianPath, i, ReportFields::Technician)) {
            // Read back from the file, so later comparisons are with what it really holds rather
            // than with what was typed.
            ReadReportInfo(technicianPath, kept_, ReportFields::Technician);
        } else {
            sources_.prompts.show(text("Report_Info_Not_Saved") + u"\r\n" + ToU16(technicianPath), text("Form14_Error_Caption"),
                                  MessageIcon::Error);
        }
    }
    if (!setFilePath_.empty()) {
        const bool edited = ReportInfoChanged(i, shown_, ReportFields::SetFile);
        // A file that stays as it is (unreadable, read-only) is spoken of only for an edit.
        const bool wanted = edited || (forDocument && setFileReplaceable_);
        if (wanted && ReportInfoChanged(i, kept_, ReportFields::SetFile)) saveSetFields(i);
    }
    // Taken even when a write failed, so that closing without a further edit does not repeat the
    // same message. kept_ still differs then, and the next edit tries the write again.
    shown_ = i;
}

void TestReportWindow::saveSetFields(const ReportInfo& fields) {
    const std::string path = setFilePath_;
    // A file marked as not replaceable is not touched at all; it goes straight to the offer of
    // another name.
    const ReportInfoWrite written =
        setFileReplaceable_ ? SaveReportInfo(path, fields, ReportFields::SetFile) : ReportInfoWrite::NotReplaced;
    if (written == ReportInfoWrite::Written || written == ReportInfoWrite::Unchanged) {
        ReadReportInfo(path, kept_, ReportFields::SetFile);
        return;
    }
    if (written == ReportInfoWrite::Failed) {
        sources_.prompts.show(text("Report_Info_Not_Saved") + u"\r\n" + ToU16(path), text("Form14_Error_Caption"), MessageIcon::Error);
        return;
    }
    // A file the program could not read, or a read-only one, stays as it is: the fields may go
    // under another name, which the window then keeps them in.
    sources_.prompts.show(text(written == ReportInfoWrite::ReadOnly ? "Report_Info_Read_Only_Caption"
                                                                    : "Report_Info_Not_Replaced_Caption") +
                              u"\r\n" + ToU16(path),
                          text("Form1_Attention_Caption"), MessageIcon::Warning);
    QString other = sources_.prompts.saveFileName(this, ToQString(text("Report_Info_Filter")),
                                                  QFileInfo(QString::fromStdString(path)).absolutePath());
    if (other.isEmpty()) return;
    // The comparison minds upper and lower case: "x.report" stays, "x.REPORT" becomes
    // "x.REPORT.report".
    if (!other.endsWith(QLatin1String(".report"))) other += QLatin1String(".report");
    // Picking the same file again is taken as no choice, so the file that had to stay is not
    // written by this way round.
    if (other.toStdString() == path) return;
    const ReportInfoWrite again = SaveReportInfo(other.toStdString(), fields, ReportFields::SetFile);
    if (again == ReportInfoWrite::Written || again == ReportInfoWrite::Unchanged) {
        // The new name is adopted after a successful write alone; later saves go there without
        // asking. If the write fails, the old path stays and a later save offers another name
        // again.
        setFilePath_ = other.toStdString();
        setFileReplaceable_ = true;
        ReadReportInfo(setFilePath_, kept_, ReportFields::SetFile);
    } else if (const char* key = ReportInfoWriteMessageKey(again); *key) {
        sources_.prompts.show(text(key) + u"\r\n" + FromQ(other), text("Form14_Error_Caption"), MessageIcon::Error);
    }
}

void TestReportWindow::done(int result) {
    // Stopped first, because saving may open messages or a file dialog, and the timer could go on
    // firing while they are up.
    if (newerResultsTimer_) newerResultsTimer_->stop();
    // Runs while the window is still open, since it may have to serve as parent of the file
    // dialog. The false means defaults the program filled in are not written just because the
    // window closes.
    saveFields(false);
    QDialog::done(result);
}

}  // namespace vq
