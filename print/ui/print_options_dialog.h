// The print options window: only marked, charts, results; the printer, preview and print commands.
#pragma once

#include <QDialog>

#include "print/ui/print_state.h"
#include "ui_common/first_show.h"

class QCheckBox;
class QFrame;
class QPushButton;

namespace vq {

class PrintOptionsDialog : public QDialog {
    Q_OBJECT
public:
    PrintOptionsDialog(PrintSources sources, QWidget* parent = nullptr);

    QFrame* choicesPanel = nullptr;
    QCheckBox* onlyMarkedBox = nullptr;
    QCheckBox* chartsBox = nullptr;
    QCheckBox* resultsBox = nullptr;
    QPushButton* printerButton = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    void onActivate();
    void onPrint();
    void onCancel();
    void onChoosePrinter();
    void onPreview();
    void onOnlyMarkedChanged();
    void onChartsChanged();
    void onResultsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The switches into the state's options file, for the next run.
    void keepOptions();

    PrintSources sources_;
    vq::FirstShow firstShow_;
};

}  // namespace vq
