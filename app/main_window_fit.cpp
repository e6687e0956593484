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
    ViewportWatch(QWidget* viewport, MainWindow& form) : QObject(viewport), form_(form) {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) form_.fitToWindow();
        return false;
    }

private:
    MainWindow& form_;
};

}  // namespace

void MainWindow::watchClientSize() { new ViewportWatch(ClientScroll->viewport(), *this); }

int MainWindow::defaultClientHeight() const { return defaultSize_.height() - menuBar()->sizeHint().height(); }

void MainWindow::fitToWindow() {
    if (!Panel1) return;
    const QSize available = ClientScroll->viewport()->size();
    extraWidth_ = std::max(0, available.width() - kWindowWidth);
    Panel1->resize(kPanelWidth + extraWidth_, Panel1->height());
    // The strip shows no more than its picture.
    const int stripWidth = std::min(kStripWidth + extraWidth_, ScrollBox1->widget()->width());
    ScrollBox1->resize(stripWidth, ScrollBox1->height());
    StringGrid1->resize(stripWidth, StringGrid1->height());
    placePanelButtons();
    if (firstShow_.done() && !Label1->text().isEmpty())
        Label1->move((width() - 10 * static_cast<int>(Label1->text().size())) / 2, height() / 2 - 100);
    if (Panel1->isVisible() && !livePreviewOnScreen()) placePanelRows();
}

void MainWindow::placePanelButtons() {
    // Their places at the default width, where "Wyjście" ends with the strip; they keep to its
    // right edge.
    const int shift = ScrollBox1->width() - kStripWidth;
    const std::pair<QPushButton*, int> places[] = {
        {Button3, 460}, {Button4, 580}, {ReportButton, 700}, {Button5, 820}, {Button1, 945}};
    for (const auto& [button, x] : places) button->move(x + shift, button->y());
    if (livePreviewOnScreen()) {
        Button1->move((Panel1->width() - Button1->width()) / 2, Button1->y());
        Label7->move(Button1->x() + (Button1->width() - Label7->width()) / 2, Label7->y());
    }
}

void MainWindow::placePanelRows() {
    const int rowHeight = StringGrid1->rowHeight(0);
    const int stripTop = ScrollBox1->y();
    const int stripHeight = ScrollBox1->height();
    const int imageTop = stripTop - 30;
    auto panelHeight = [&](const vq::GridGeometry& normal) { return imageTop + vq::kChartHeight + normal.height + 80; };

    const vq::GridGeometry atLimit = vq::NormalGridGeometry(rowHeight, set.count, visibleRowLimit_, stripTop, stripHeight);
    rowChange_ = vq::FittedRowChange(set.count, visibleRowLimit_, ClientScroll->viewport()->height(),
                                     defaultClientHeight(), Panel1->y() + panelHeight(atLimit), rowHeight + 1);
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
    StringGrid1->setGeometry(StringGrid1->x(), shown.top, StringGrid1->width(), shown.height);
    Panel1->resize(Panel1->width(), panelHeight(normal));
    const int buttonTop = normal.top + normal.height + 5;
    for (QPushButton* button : {Button1, Button3, Button4, ReportButton, Button5}) button->move(button->x(), buttonTop);
    for (QCheckBox* box : {CheckBox3, CheckBox1, CheckBox2, CheckBox4}) box->move(box->x(), buttonTop + 4);
    Label6->move(Label6->x(), buttonTop + 4 + 2);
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
