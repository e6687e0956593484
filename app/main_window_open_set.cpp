// MainWindow's opening of a measurement set (PC > results > open set) and the closing of the
// results panel.
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <iterator>
#include <thread>

#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/main_window.h"
#include "lang/mnemonic.h"

using vq::ToQString;

void MainWindow::onOpenSet() {
    // The live preview owns the grid until "Wyjście" (its menu closes at the supervisor's next tick).
    if (livePreviewOnScreen()) return;
    openSetFile();
}

namespace {

// "<caption> (*.meas)": the dialog's filter for set files, at most 127 characters of caption.
QString SetFileFilter(const std::u16string& caption) {
    QString name = ToQString(caption);
    const QString pattern = QStringLiteral(" (*.meas)");
    if (name.size() + pattern.size() > 127) name.truncate(127 - pattern.size());
    return name + pattern;
}

QString FileNamePart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

void MainWindow::captionChartTitle() {
    if (livePreviewOnScreen())
        chartTitleLabel->setText(ToQString(vq::WithoutMnemonic(text("Form1_VQ_PREVIEW_Caption"))));
    else if (!set.sourcePath.empty())
        chartTitleLabel->setText(ToQString(text("Form1_Opened_Caption")) + QStringLiteral(" - [") +
                        FileNamePart(QString::fromStdString(set.sourcePath)) + QStringLiteral("]"));
    chartTitleLabel->adjustSize();
}

std::optional<vq::MeasurementSet> MainWindow::readAndRate(const std::string& path) {
    // A large set takes a few hundred milliseconds to read: the window thread waits in an event
    // loop meanwhile, so it still paints and its timers run. The user's input waits until the set
    // is in (nothing may act on the set half-read), and the wait cursor says so.
    std::optional<vq::MeasurementSet> read;
    const vq::WorkingValues rating = wv;
    const auto reader = readSetFile;
    QEventLoop loop;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::thread worker([&read, &reader, &path, &rating, &loop] {
        read = reader(path);
        if (read) vq::RateSet(*read, rating);
        // Queued: a quit posted before the loop has started ends it once it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop ends only once the worker has: `read` and the copies it uses stay valid throughout.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QGuiApplication::restoreOverrideCursor();
    return read;
}

// The results panel made ready for a set: the grid usable, the mark boxes shown.
void MainWindow::preparePanelForSet() {
    resultsGrid->setEnabled(true);
    for (QCheckBox* box : {markAllBox, markGoodBox, markWrongBox, ratingSwitchBox}) box->show();
    markGoodBox->setEnabled(false);
    markWrongBox->setEnabled(false);
    exitButton->setText(ToQString(text("Form1_Finish_Caption")));
}

void MainWindow::openSetFile() {
    preparePanelForSet();

    // The sets are in the working folder (the program's own folder only when started from it;
    // installed, the program lives in /usr/bin).
    const QString path = prompts_.openFileName(this, SetFileFilter(text("Form1_Measurements_Caption")), QDir::currentPath());
    if (path.isEmpty()) {
        if (ratingSwitchBox->isChecked()) {
            markGoodBox->setEnabled(true);
            markWrongBox->setEnabled(true);
        }
        return;
    }
    showSetFile(path);
}

void MainWindow::showSetFile(const QString& path) {
    preparePanelForSet();
    collapseGrid();

    // The old set goes first; no row may point at its records afterwards.
    set.release();
    set = vq::MeasurementSet{};
    selectedRow_ = -1;
    resultsGrid->setRowCount(vq::kGridFixedRows);

    std::optional<vq::MeasurementSet> read = readAndRate(path.toStdString());
    if (!read) {
        expandState_ = vq::ExpandState::NotExpandable;
        chartImage.fill(Qt::white);
        chartView->update();
        chartTitleLabel->hide();
        resultsPanel->hide();
        // The cause when there is one in words: a folder, a file too large, no such file.
        std::u16string said = text("Form1_File_Cannot_Caption");
        const vq::SetFileVerdict why = vq::CheckSetFile(path.toStdString());
        if (const char* key = vq::FileProblemKey(why.problem)) {
            const std::u16string cause = text(key);
            if (!cause.empty()) said += u"\r\n" + cause;
        }
        prompts_.show(said, text("Form1_Attention_Caption"), vq::MessageIcon::Warning);
        return;
    }
    set = std::move(*read);
    set.sourcePath = path.toStdString();

    captionChartTitle();
    chartTitleLabel->show();

    vq::SetAllMarks(set, false);
    expandState_ = vq::ExpandState::NotExpandable;  // the fitted limit decides (placePanelRows)
    chartImage.fill(Qt::white);
    chartView->update();

    layoutPanelForSet();

    resultsPanel->show();
    resultsPanel->raise();
    resultsGrid->show();
    chartView->show();
    for (QPushButton* button : {exitButton, saveAsButton, exportButton, reportButton, printButton}) button->show();
    // The grid first in the panel's tab order, then the check boxes and the buttons.
    QWidget* order[] = {resultsGrid,  markAllBox,   markGoodBox,  markWrongBox, ratingSwitchBox,
                        saveAsButton, exportButton, reportButton, printButton,  exitButton};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    if (ratingSwitchBox->isChecked()) {
        markGoodBox->setEnabled(true);
        markWrongBox->setEnabled(true);
    }

    updateMarkCounter();
    redrawGrid();
    chartStrip->horizontalScrollBar()->setValue(0);
    if (set.count > 0) {
        resultsGrid->setFocus();
        resultsGrid->setCurrentRow(vq::kGridFixedRows);
    }
}

void MainWindow::layoutPanelForSet() {
    placePanelRows();
    markCounterLabel->clear();
    markCounterLabel->resize(80, 16);
    markCounterLabel->show();
    resultsGrid->setRowCount(vq::kGridFixedRows + set.count);
}

void MainWindow::onCloseResults() {
    endPreview();
    set.release();
    set = vq::MeasurementSet{};
    selectedRow_ = -1;
    resultsGrid->setRowCount(vq::kGridFixedRows);
    previewReaderTimer->stop();
    previewDrawerTimer->stop();
    resultsPanel->hide();
    livePreviewAction->setEnabled(true);
    deviceSettingsAction->setEnabled(true);
    switchOffAction->setEnabled(true);
    vqResultsMenu->menuAction()->setEnabled(true);
    chartTitleLabel->hide();
}
