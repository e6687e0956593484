// The test report window: the header fields and remarks, the report's own fields (number, method,
// conditions, recommendations, next test), the unit label of each result, charts and only-marked
// switches, the pages previewed as the printout draws them, print and PDF. It takes what it needs
// as values and references, not the main window: the results it reports are a copy made when it
// opened, and it says so when newer ones arrive behind it.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "print/qt/report_document.h"
#include "print/report_composition.h"
#include "print/report_info.h"
#include "print/report_output_target.h"
#include "print/report_texts.h"
#include "print/ui/print_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vq {

struct ReportSources {
    const MeasurementSet& set;   // the window's own copy: it does not change while the window is open
    const WorkingValues& wv;
    const CaptionTable& captions;
    Prompts& prompts;
    PrintState& state;           // the printer that printing uses
    std::string workFolder;      // where technician.report is kept
    std::u16string instrument;   // the VQ of this run when the set came from it, else empty
    QFont chartFont;             // the chart strip's label font
    QSize chartSize{2000, 260};
    // The chart image holding a live result's curve (a set without a source file), as shown
    // when the window opened; null for a set file, whose stored curves are drawn.
    QImage shownChart;
    // True once the results shown behind the window are no longer the ones `set` holds.
    std::function<bool()> newerResults;
};

class TestReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit TestReportWindow(ReportSources sources, QWidget* parent = nullptr);

    QLineEdit* customerEdit = nullptr;
    QPlainTextEdit* addressEdit = nullptr;
    QLineEdit* installationEdit = nullptr;
    QLineEdit* technicianEdit = nullptr;
    QLineEdit* companyEdit = nullptr;
    QLineEdit* placeEdit = nullptr;
    QLineEdit* instrumentEdit = nullptr;
    QPlainTextEdit* remarksEdit = nullptr;
    QLineEdit* reportNumberEdit = nullptr;  // shown, not edited
    QLineEdit* methodEdit = nullptr;
    QLineEdit* conditionsEdit = nullptr;
    QPlainTextEdit* recommendationsEdit = nullptr;
    QLineEdit* nextTestEdit = nullptr;
    QTableWidget* unitsTable = nullptr;  // a row a result: number, time, rating, unit label (edited)
    QLabel* noticeLabel = nullptr;       // old fields set aside, newer results arrived
    QLabel* afterWriteLabel = nullptr;   // what came of the report written last (its archived visit)
    QCheckBox* chartsBox = nullptr;
    QCheckBox* onlyMarkedBox = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* pdfButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* pageLabel = nullptr;
    QLabel* pageView = nullptr;

    // The fields as the window holds them.
    ReportInfo info() const;
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int currentPage() const { return page_; }
    const QImage& previewImage() const { return preview_; }
    // The lines the window shows above its buttons (empty when there is nothing to say).
    QString notice() const;
    // Says in one line, replacing the last, what came of the report written (empty: nothing).
    void showAfterWrite(const QString& line);

signals:
    // A report was written: a PDF file, or a print run that ended well.
    void reportWritten();

public slots:
    void onPreview();
    void onPrint();
    void onWritePdf();
    void onPreviousPage();
    void onNextPage();
    // Looks whether newer results arrived behind the window; says so once.
    void onCheckNewerResults();

protected:
    void done(int result) override;

private:
    ReportContent content() const;
    ReportChartStyle chartStyle() const;
    void composePreview();
    void drawPreviewPage();
    // Keeps the fields: the customer's and the report's beside the set, the technician's in the
    // working folder. A file is written when its fields were edited, or, for a report being
    // written (`forDocument`), when they differ from the file (the report number, the method
    // and the instrument the window filled in).
    void saveFields(bool forDocument);
    void saveSetFields(const ReportInfo& fields);
    // Asks for the PDF file until one may be written there (a read-only file, a missing folder,
    // a link that is not followed are said, and another name asked); none when cancelled.
    // `chosen` gets the name the user gave.
    std::optional<OutputTarget> choosePdfTarget(QString& chosen);
    void addNotice(const std::u16string& line);
    std::u16string text(const char* key) const { return ReportCaption(sources_.captions, key); }

    ReportSources sources_;
    ReportInfo kept_;   // the fields as the files hold them
    ReportInfo shown_;  // the fields as the window showed them when it opened (or last saved them)
    std::string setFilePath_;      // where the set's fields go
    bool setFileReplaceable_ = true;  // false: the file there could not be read, and stays
    std::vector<std::u16string> notices_;
    QTimer* newerResultsTimer_ = nullptr;
    bool newerSaid_ = false;
    std::vector<ReportPage> pages_;
    ReportMetrics metrics_;
    QImage preview_;
    int page_ = 0;
};

// The instrument line: "NAME, firmware VERSION" (empty without a name).
std::u16string InstrumentText(const CaptionTable& captions, const std::string& deviceName, const std::string& version);

}  // namespace vq
