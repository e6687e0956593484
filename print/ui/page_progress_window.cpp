// The progress window of a print run on a worker thread.
#include "print/ui/page_progress_window.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "print/report_composition.h"
#include "ui_common/prompts.h"

namespace vq {

namespace {
// Runs a long piece of work on a worker thread while a nested event loop keeps the window painting
// and answering clicks. The worker stores page and count in atomics through the progress function,
// and a timer on the window thread turns them into the bar and label. The cancelled flag goes the
// other way, as that function's return value. Cancel is a request: the window stays until the work
// has returned.
constexpr int kShowEveryMs = 50;  // how often the window reads the worker's page
}

PageProgressWindow::PageProgressWindow(const CaptionTable& captions, const std::u16string& title, QWidget* parent)
    : QDialog(parent), captions_(captions) {
    setWindowTitle(ToQString(title));
    setModal(true);
    pageLabel = new QLabel(ToQString(LookupCaption(captions_, "Print_Progress_Preparing")), this);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 0);  // busy until the page count is known
    progressBar->setTextVisible(false);
    progressBar->setMinimumWidth(320);
    cancelButton = new QPushButton(ToQString(LookupCaption(captions_, "Form6_Cancel_Caption")), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &PageProgressWindow::onCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageLabel);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
}

void PageProgressWindow::run(const std::function<void(const PageProgress& progress)>& work) {
    // Cleared before the worker starts, so no page or Cancel of an earlier run is taken for this
    // one.
    page_ = -1;
    count_ = 0;
    cancelled_ = false;
    running_ = true;
    // Called on the worker thread, so it uses the atomics and touches no widget.
    const PageProgress progress = [this](int page, int count) {
        count_.store(count);
        page_.store(page);
        return !cancelled_.load();
    };
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&work, &progress] { work(progress); }));
    // Queued, so the quit is delivered by the loop itself: a worker that ends before exec() is
    // reached still ends the loop.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, &PageProgressWindow::showProgress);
    poll.start(kShowEveryMs);
    show();
    worker->start();
    // The loop ends only once the worker has: the work's references stay valid throughout.
    loop.exec();
    // The finished signal comes while the thread is still winding up, and a QThread must not be
    // destroyed before it has ended.
    worker->wait();
    poll.stop();
    running_ = false;
    hide();
}

void PageProgressWindow::showProgress() {
    const int count = count_.load(), page = page_.load();
    // After Cancel the label keeps its cancelling text; before the first page the bar stays busy.
    if (cancelled_.load() || count <= 0 || page < 0) return;
    progressBar->setRange(0, count);
    // Pages count from 0: page 11 of 82 is shown as 12.
    progressBar->setValue(page + 1);
    pageLabel->setText(ToQString(Substitute(LookupCaption(captions_, "Print_Progress_Page"),
                                            {ToU16(std::to_string(page + 1)), ToU16(std::to_string(count))})));
}

void PageProgressWindow::onCancel() {
    // The exchange lets one call through, so repeated Escape or close requests change nothing
    // more.
    if (cancelled_.exchange(true)) return;
    cancelButton->setEnabled(false);
    pageLabel->setText(ToQString(LookupCaption(captions_, "Print_Progress_Cancelling")));
}

void PageProgressWindow::reject() {
    // The window stays until the worker has stopped; closing it asks for that.
    if (running_) onCancel();
    else QDialog::reject();
}

}  // namespace vq
