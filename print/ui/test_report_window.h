// The test report window: the header fields and remarks, charts and only-marked switches, the
// pages previewed as the printout draws them, print and PDF. It takes what it needs as values
// and references, not the main window.
#pragma once

#include <QDialog>
#include <QImage>

#include <string>
#include <vector>

#include "print/report_composition.h"
#include "print/report_info.h"
#include "print/report_texts.h"
#include "print/ui/print_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vq {

struct ReportSources {
    const MeasurementSet& set;
    const WorkingValues& wv;
    const CaptionTable& captions;
    Prompts& prompts;
    PrintState& state;           // the printer that printing uses
    std::string workFolder;      // where technician.report is kept
    std::u16string instrument;   // the VQ of this run when the set came from it, else empty
    QFont chartFont;             // the chart strip's label font
    QSize chartSize{2000, 260};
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

public slots:
    void onPreview();
    void onPrint();
    void onWritePdf();
    void onPreviousPage();
    void onNextPage();

protected:
    void done(int result) override;

private:
    ReportContent content() const;
    void composePreview();
    void drawPreviewPage();
    // Keeps the fields: the customer's beside the set, the technician's in the working folder.
    void saveFields();
    std::u16string text(const char* key) const { return ReportCaption(sources_.captions, key); }

    ReportSources sources_;
    ReportInfo kept_;  // the fields as the files hold them
    std::vector<ReportPage> pages_;
    ReportMetrics metrics_;
    QImage preview_;
    int page_ = 0;
};

// The instrument line: "NAME, firmware VERSION" (empty without a name).
std::u16string InstrumentText(const CaptionTable& captions, const std::string& deviceName, const std::string& version);

}  // namespace vq
