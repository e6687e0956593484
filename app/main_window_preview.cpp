// MainWindow's live pulsation preview: "podgląd pulsometru" (onLivePreview), the reader and drawer
// timers (onPreviewReaderTick, onPreviewDrawerTick) and the preview's side of "Wyjście" (onCloseResults).
#include "app/main_window_preview.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/main_window.h"

using vq::ToQString;

namespace {

// Starts a timer unless it runs already (a restart would put its next tick off).
void Run(QTimer* timer) {
    if (!timer->isActive()) timer->start();
}

void SetInterval(QTimer* timer, int ms) {
    if (timer->interval() != ms) timer->setInterval(ms);
}

// Bytes kept for the reader at most: far more than the VQ sends between two of its ticks.
constexpr std::size_t kReceivedLimit = 64 * 1024;

}  // namespace

int PreviewLink::exchange(const uint8_t* request, std::size_t requestLength, uint8_t*, std::size_t replyLength,
                          const uint8_t*, std::size_t, int) {
    if (replyLength > 0) return vq::Failed(vq::ExchangeFailure::SocketError);  // the preview only sends
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outgoing_.append(reinterpret_cast<const char*>(request), requestLength);
    }
    // Out at once in a read of its own; when one is queued already, that one takes it.
    session_.previewRead([this](vq::Link& link, std::stop_token) { readOnWorker(link); });
    return 0;
}

void PreviewLink::discardInput() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    failure_ = 0;
    discardAsked_ = true;
}

int PreviewLink::readAvailable(uint8_t* into, std::size_t capacity) {
    int got = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t n = std::min(capacity, received_.size());
        std::copy(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n), into);
        received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n));
        got = static_cast<int>(n);
        if (got == 0 && failure_ != 0) {
            got = failure_;
            failure_ = 0;
        }
    }
    // Passed over while a read waits for the worker.
    session_.previewRead([this](vq::Link& link, std::stop_token) { readOnWorker(link); });
    return got;
}

void PreviewLink::flush(vq::Link& link) {
    std::string sending;
    bool discard;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sending.swap(outgoing_);
        discard = discardAsked_;
        discardAsked_ = false;
    }
    if (discard) link.discardInput();
    if (!sending.empty()) vq::SendBytes(link, sending, 0);
}

void PreviewLink::readOnWorker(vq::Link& link) {
    flush(link);
    uint8_t bytes[vq::kLivePendingBytes];
    const int got = link.readAvailable(bytes, sizeof bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    if (got > 0) {
        if (received_.size() + static_cast<std::size_t>(got) <= kReceivedLimit)
            received_.insert(received_.end(), bytes, bytes + got);
    } else if (got < 0) {
        failure_ = got;
    }
}

LivePreviewSide::LivePreviewSide(MainWindow& window)
    : window_(window),
      link_(window.session()),
      canvas_(window.chartImage, window.chartView, window.chartStrip->horizontalScrollBar()),
      preview_(link_, canvas_, *this, window.prompts(), window.set, window.wv) {}

bool LivePreviewSide::measuring() const { return window_.device.pollingState == vq::kPollingMeasuring; }

void LivePreviewSide::setMeasuring(bool measuring) {
    window_.device.pollingState = measuring ? vq::kPollingMeasuring : vq::kPollingIdle;
}

void LivePreviewSide::setReaderInterval(int ms) { SetInterval(window_.previewReaderTimer, ms); }
void LivePreviewSide::startReader() { Run(window_.previewReaderTimer); }
void LivePreviewSide::stopReader() { window_.previewReaderTimer->stop(); }
void LivePreviewSide::setDrawerInterval(int ms) { SetInterval(window_.previewDrawerTimer, ms); }
void LivePreviewSide::startDrawer() { Run(window_.previewDrawerTimer); }
// What the drawer drew last is shown now, not a frame later: the result row, a message box or
// "Wyjście" follows at once.
void LivePreviewSide::stopDrawer() {
    window_.previewDrawerTimer->stop();
    canvas_.presentNow();
}
void LivePreviewSide::resetSupervisorInterval() { SetInterval(window_.supervisorTimer, 1000); }
void LivePreviewSide::startSupervisor() { Run(window_.supervisorTimer); }
void LivePreviewSide::selectResultRow() { window_.onRowSelected(1, vq::kGridFixedRows); }

// The last result, its grid and its buttons stay as they are while the next measurement is drawn:
// hiding them would move the keyboard's focus away (to "Wyjście") at every measurement. The
// preview's start hides them until its first result; the next result replaces the row.
void LivePreviewSide::newMeasurement() {}

void LivePreviewSide::showResult() {
    window_.resultsPanel->show();
    window_.printButton->show();
    window_.reportButton->show();
    window_.ratingSwitchBox->show();
    window_.resultsGrid->setRowCount(vq::kGridFixedRows + window_.set.count);
    window_.resultsGrid->show();
    // The result row becomes current and selected once it is in the grid, as after opening a set.
    if (window_.set.count > 0) window_.onRowSelected(1, vq::kGridFixedRows);
    window_.redrawGrid();
}

void LivePreviewSide::start() {
    stop_ = std::stop_source();
    preview_.start(stop_.get_token());
}

// As "Wyjście": the preview has already told the VQ to leave its live mode.
void LivePreviewSide::previewCancelled() { window_.onCloseResults(); }

void MainWindow::onLivePreview() {
    // From here on the session's mode keeps every other use of the link out.
    if (!session_->startLivePreview()) return;
    if (!preview_) preview_ = std::make_unique<LivePreviewSide>(*this);
    // The strip is drawn at the screen's pixel density, in the chart's own coordinates.
    const qreal density = chartView->devicePixelRatioF();
    if (chartImage.devicePixelRatio() != density) chartImage = vq::MakeChartImage(density);

    resultsGrid->hide();
    resultsPanel->move(resultsPanel->x(), 10);
    const int gridTop = chartStrip->y() + chartStrip->height() + 10;
    resultsGrid->setGeometry(resultsGrid->x(), gridTop, resultsGrid->width(),
                             resultsGrid->rowHeight(0) * (vq::kGridFixedRows + 1) + 5);
    const int buttonTop = gridTop + resultsGrid->height() + 10;
    for (QPushButton* button : {exitButton, saveAsButton, exportButton, reportButton, printButton})
        button->move(button->x(), buttonTop);
    ratingSwitchBox->move(ratingSwitchBox->x(), buttonTop + 4);

    exitButton->setText(ToQString(text("Form1_Exit_Caption")));
    exitButton->move((resultsPanel->width() - exitButton->width()) / 2, buttonTop);
    previewHintLabel->setText(ToQString(text("Form1_Press_START_Caption")));
    previewHintLabel->adjustSize();
    previewHintLabel->move(exitButton->x() + (exitButton->width() - previewHintLabel->width()) / 2,
                           exitButton->y() + exitButton->height() + 5);
    previewHintLabel->show();
    blankLabel->move(blankLabel->x(), exitButton->y());

    chartStrip->show();
    chartView->show();
    resultsPanel->show();
    resultsPanel->raise();
    preview_->onScreen = true;
    captionChartTitle();
    chartTitleLabel->show();
    exitButton->show();
    for (QWidget* w : std::initializer_list<QWidget*>{saveAsButton, exportButton, printButton, reportButton, markAllBox,
                                                      markGoodBox, markWrongBox, ratingSwitchBox})
        w->hide();

    applyEnabledCommands();
    resultsGrid->setEnabled(true);

    preview_->start();
    prompts_.show(text("Form1_Work_with_VQ_Caption"), text("Form1_Attention_Local_Caption"), vq::MessageIcon::None);
}

void MainWindow::onPreviewReaderTick() {
    if (!preview_) return;
    preview_->preview().readerTick();
    lastLiveSampleFlags = preview_->preview().lastSampleFlags();
}

void MainWindow::onPreviewDrawerTick() {
    if (preview_) preview_->preview().drawerTick();
}

vq::LivePreview* MainWindow::livePreview() { return preview_ ? &preview_->preview() : nullptr; }

LiveCanvas* MainWindow::liveCanvas() { return preview_ ? &preview_->canvas() : nullptr; }

bool MainWindow::livePreviewOnScreen() const { return preview_ && preview_->onScreen; }

bool MainWindow::linkReadByPreview() const { return preview_ && preview_->preview().reading(); }

void MainWindow::cancelPreview() {
    if (preview_ && preview_->preview().reading()) preview_->requestStop();
}

void MainWindow::endPreview() {
    if (!preview_) return;
    preview_->onScreen = false;
    preview_->preview().end();
    // What the preview left to send ("#PV") goes out before the session is idle again.
    PreviewLink& previewLink = preview_->link();
    session_->endLivePreview([&previewLink](vq::Link& link, std::stop_token) { previewLink.flush(link); });
    applyEnabledCommands();
    preview_->stopDrawer();  // the strip shows what was drawn last
    // Back to its place beside the panel's other buttons.
    placePanelButtons();
}
