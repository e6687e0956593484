// MainWindow at any size: the window opens at its default size (or where it was last left), and
// whenever its client area changes size the results panel follows. Wider than the default, the
// strip and the table take the extra width and the panel's buttons keep to the right edge;
// taller (maximised), the table takes the spare height in whole rows, also below the panel's
// default place, so the check boxes and buttons come down near the window's bottom edge with no
// blank above them; shorter, the table gives up rows so they stay in view. Below what the controls need (narrower than
// the default, or too short for two rows), the one client scroll area scrolls.
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <optional>
#include <vector>

#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/main_window.h"
#include "app/window_layout.h"
#include "base/window_place.h"

namespace {

// Refits the window whenever the scroll area's viewport (what the client area may fill) changes
// size.
class ViewportWatch : public QObject {
public:
    ViewportWatch(QWidget* viewport, MainWindow& window) : QObject(viewport), window_(window) {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) window_.fitToWindow();
        return false;
    }

private:
    MainWindow& window_;
};

}  // namespace

void MainWindow::watchClientSize() { new ViewportWatch(clientScroll->viewport(), *this); }

int MainWindow::defaultClientHeight() const { return defaultSize_.height() - menuBar()->sizeHint().height(); }

void MainWindow::fitToWindow() {
    if (!resultsPanel) return;
    const QSize available = clientScroll->viewport()->size();
    extraWidth_ = std::max(0, available.width() - kWindowWidth);
    resultsPanel->resize(kPanelWidth + extraWidth_, resultsPanel->height());
    // The strip shows no more than its picture.
    const int stripWidth = std::min(kStripWidth + extraWidth_, chartStrip->widget()->width());
    chartStrip->resize(stripWidth, chartStrip->height());
    resultsGrid->resize(stripWidth, resultsGrid->height());
    placePanelButtons();
    if (firstShow_.done() && !connectionLabel->text().isEmpty())
        connectionLabel->move((width() - 10 * static_cast<int>(connectionLabel->text().size())) / 2, height() / 2 - 100);
    if (resultsPanel->isVisible() && !livePreviewOnScreen()) placePanelRows();
}

void MainWindow::placePanelButtons() {
    // Their places at the default width, where "Wyjście" ends with the strip; they keep to its
    // right edge.
    const int shift = chartStrip->width() - kStripWidth;
    const std::pair<QPushButton*, int> places[] = {
        {saveAsButton, 460}, {exportButton, 580}, {reportButton, 700}, {printButton, 820}, {exitButton, 945}};
    for (const auto& [button, x] : places) button->move(x + shift, button->y());
    if (livePreviewOnScreen()) {
        exitButton->move((resultsPanel->width() - exitButton->width()) / 2, exitButton->y());
        previewHintLabel->move(exitButton->x() + (exitButton->width() - previewHintLabel->width()) / 2,
                               previewHintLabel->y());
    }
}

void MainWindow::placePanelRows() {
    const int rowHeight = resultsGrid->rowHeight(0);
    const int stripTop = chartStrip->y();
    const int stripHeight = chartStrip->height();
    const int imageTop = stripTop - 30;
    auto panelHeight = [&](const vq::GridGeometry& normal) { return imageTop + vq::kChartHeight + normal.height + 80; };

    const vq::GridGeometry atLimit = vq::NormalGridGeometry(rowHeight, set.count, visibleRowLimit_, stripTop, stripHeight);
    rowChange_ = vq::FittedRowChange(set.count, visibleRowLimit_, clientScroll->viewport()->height(),
                                     defaultClientHeight(), resultsPanel->y() + panelHeight(atLimit), rowHeight + 1);
    const int limit = fittedRowLimit();
    if (expandState_ != vq::ExpandState::Expanded) {
        expandState_ = vq::InitialExpandState(set.count, limit);
    } else if (set.count <= limit) {
        expandState_ = vq::ExpandState::NotExpandable;
    }
    const vq::GridGeometry normal =
        vq::FittedGridGeometry(rowHeight, set.count, visibleRowLimit_, rowChange_, false, stripTop, stripHeight);
    const vq::GridGeometry shown = vq::FittedGridGeometry(rowHeight, set.count, visibleRowLimit_, rowChange_,
                                                          expandState_ == vq::ExpandState::Expanded, stripTop, stripHeight);
    resultsGrid->setGeometry(resultsGrid->x(), shown.top, resultsGrid->width(), shown.height);
    resultsPanel->resize(resultsPanel->width(), panelHeight(normal));
    const int buttonTop = normal.top + normal.height + 5;
    for (QPushButton* button : {exitButton, saveAsButton, exportButton, reportButton, printButton})
        button->move(button->x(), buttonTop);
    for (QCheckBox* box : {markAllBox, markGoodBox, markWrongBox, ratingSwitchBox}) box->move(box->x(), buttonTop + 4);
    markCounterLabel->move(markCounterLabel->x(), buttonTop + 4 + 2);
    redrawGrid();
}

void MainWindow::restoreWindowPlace() {
    // Only a line whose geometry record has the toolkit's head reaches restoreGeometry; Qt then
    // checks the rest and keeps the window on a screen there is. Anything else leaves the
    // default size and place.
    const std::optional<std::vector<uint8_t>> record = vq::ReadWindowPlace();
    if (!record) return;
    restoreGeometry(QByteArray(reinterpret_cast<const char*>(record->data()), static_cast<qsizetype>(record->size())));
}

void MainWindow::saveWindowPlace() {
    // Written under the file's lock, so two windows closing at once leave one whole line.
    const QByteArray geometry = saveGeometry();
    vq::SaveWindowPlace(std::vector<uint8_t>(geometry.begin(), geometry.end()));
}
