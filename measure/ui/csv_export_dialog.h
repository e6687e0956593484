// The CSV export window: only-marked choice, decimal separator, and the export with its messages.
#pragma once

#include <QDialog>

#include "ui_common/prompts.h"
#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "ui_common/first_show.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vq {

class CsvExportDialog : public QDialog {
    Q_OBJECT
public:
    CsvExportDialog(const MeasurementSet& set, bool ratingSwitch, const WorkingValues& wv,
           const CaptionTable& captions, Prompts& prompts, QWidget* parent = nullptr);

    // The pause between writing the file and reopening it (one second in the program).
    void setReopenDelay(int milliseconds) { reopenDelayMs_ = milliseconds; }

    QCheckBox* onlyMarkedBox = nullptr;
    QGroupBox* separatorGroup = nullptr;
    QRadioButton* commaRadio = nullptr;
    QRadioButton* dotRadio = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    void onActivate();
    void onExport();
    void onCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const MeasurementSet& set_;
    bool ratingSwitch_;
    const WorkingValues& wv_;
    const CaptionTable& captions_;
    Prompts& prompts_;
    int reopenDelayMs_ = 1000;
    vq::FirstShow firstShow_;
};

}  // namespace vq
