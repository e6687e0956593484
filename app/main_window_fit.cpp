// MainWindow at any size: the window opens at its default size (or where it was last left), and
// whenever its client area changes size the results panel follows. Wider than the default, the
// strip and the table take the extra width and the panel's buttons keep to the right edge;
// taller, the table takes whole rows of the extra height; shorter, the table gives up rows so
// the panel's check boxes and buttons stay in view. Below what the controls need (narrower than
// the default, or too short for two rows), the one client scroll area scrolls.
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <vector>

#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/main_window.h"
#include "app/window_layout.h"
#include "base/regular_file.h"
#include "base/replace_file.h"

namespace {

// The window's size and place between runs, in the working folder.
constexpr char kWindowPlaceFile[] = "window_place";
// The saved geometry is a line of base64, a few dozen bytes; anything longer is not ours.
constexpr std::size_t kPlaceFileLimit = 4096;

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
    std::vector<uint8_t> bytes;
    if (!vq::ReadRegularFile(kWindowPlaceFile, bytes, kPlaceFileLimit)) return;
    const QByteArray text = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // Qt checks what it reads and keeps the window on a screen there is; a file it refuses
    // leaves the default size and place.
    if (decoded) restoreGeometry(*decoded);
}

void MainWindow::saveWindowPlace() {
    const QByteArray text = saveGeometry().toBase64() + '\n';
    vq::FileReplacement file(kWindowPlaceFile);
    if (file.isOpen() && file.write(text.constData(), static_cast<std::size_t>(text.size()))) file.commit();
}
