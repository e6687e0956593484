// MainWindow's live pulsation preview: "podgląd pulsometru" (Monitor1Click), the reader and drawer
// timers (Timer2Timer, Timer4Timer) and the preview's side of "Wyjście" (Button1Click).
#include "app/main_window_preview.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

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

}  // namespace

LivePreviewSide::LivePreviewSide(MainWindow& form)
    : form_(form),
      canvas_(form.chartImage, form.Image1, form.ScrollBox1->horizontalScrollBar()),
      preview_(form.link, canvas_, *this, form.prompts(), form.set, form.wv) {}

bool LivePreviewSide::measuring() const { return form_.device.pollingState == vq::kPollingMeasuring; }

void LivePreviewSide::setMeasuring(bool measuring) {
    form_.device.pollingState = measuring ? vq::kPollingMeasuring : vq::kPollingIdle;
}

void LivePreviewSide::setReaderInterval(int ms) { SetInterval(form_.Timer2, ms); }
void LivePreviewSide::startReader() { Run(form_.Timer2); }
void LivePreviewSide::stopReader() { form_.Timer2->stop(); }
void LivePreviewSide::setDrawerInterval(int ms) { SetInterval(form_.Timer4, ms); }
void LivePreviewSide::startDrawer() { Run(form_.Timer4); }
// What the drawer drew last is shown now, not a frame later: the result row, a message box or
// "Wyjście" follows at once.
void LivePreviewSide::stopDrawer() {
    form_.Timer4->stop();
    canvas_.presentNow();
}
void LivePreviewSide::resetSupervisorInterval() { SetInterval(form_.Timer1, 1000); }
void LivePreviewSide::startSupervisor() { Run(form_.Timer1); }
void LivePreviewSide::selectResultRow() { form_.StringGrid1SelectCell(1, vq::kGridFixedRows); }

void LivePreviewSide::newMeasurement() {
    for (QWidget* w : std::initializer_list<QWidget*>{form_.StringGrid1, form_.Button3, form_.Button5, form_.ReportButton, form_.CheckBox4})
        w->hide();
}

void LivePreviewSide::showResult() {
    form_.Panel1->show();
    form_.Button5->show();
    form_.ReportButton->show();
    form_.CheckBox4->show();
    form_.StringGrid1->setRowCount(vq::kGridFixedRows + form_.set.count);
    form_.StringGrid1->show();
    // The result row becomes current and selected once it is in the grid, as after opening a set.
    if (form_.set.count > 0) form_.StringGrid1SelectCell(1, vq::kGridFixedRows);
    form_.redrawGrid();
}

void LivePreviewSide::start() {
    stop_ = std::stop_source();
    preview_.start(stop_.get_token());
}

// As "Wyjście": the preview has already told the VQ to leave its live mode.
void LivePreviewSide::previewCancelled() { form_.Button1Click(); }

void MainWindow::Monitor1Click() {
    if (!preview_) preview_ = std::make_unique<LivePreviewSide>(*this);
    // The strip is drawn at the screen's pixel density, in the chart's own coordinates.
    const qreal density = Image1->devicePixelRatioF();
    if (chartImage.devicePixelRatio() != density) chartImage = vq::MakeChartImage(density);

    StringGrid1->hide();
    Panel1->move(Panel1->x(), 10);
    const int gridTop = ScrollBox1->y() + ScrollBox1->height() + 10;
    StringGrid1->setGeometry(StringGrid1->x(), gridTop, StringGrid1->width(),
                             StringGrid1->rowHeight(0) * (vq::kGridFixedRows + 1) + 5);
    const int buttonTop = gridTop + StringGrid1->height() + 10;
    for (QPushButton* button : {Button1, Button3, Button4, ReportButton, Button5}) button->move(button->x(), buttonTop);
    CheckBox4->move(CheckBox4->x(), buttonTop + 4);

    Button1->setText(ToQString(text("Form1_Exit_Caption")));
    Button1->move((Panel1->width() - Button1->width()) / 2, buttonTop);
    Label7->setText(ToQString(text("Form1_Press_START_Caption")));
    Label7->adjustSize();
    Label7->move(Button1->x() + (Button1->width() - Label7->width()) / 2, Button1->y() + Button1->height() + 5);
    Label7->show();
    Label2->move(Label2->x(), Button1->y());

    ScrollBox1->show();
    Image1->show();
    Panel1->show();
    Panel1->raise();
    preview_->onScreen = true;
    captionChartTitle();
    Label4->show();
    Button1->show();
    for (QWidget* w : std::initializer_list<QWidget*>{Button3, Button4, Button5, ReportButton, CheckBox3, CheckBox1, CheckBox2, CheckBox4})
        w->hide();

    for (QAction* item : {Monitor1, ustawienia2, wyczPT1}) item->setEnabled(false);
    Stateout1->menuAction()->setEnabled(false);
    StringGrid1->setEnabled(true);

    preview_->start();
    prompts_.show(text("Form1_Work_with_VQ_Caption"), text("Form1_Attention_Local_Caption"), vq::MessageIcon::None);
}

void MainWindow::Timer2Timer() {
    if (!preview_) return;
    preview_->preview().readerTick();
    lastLiveSampleFlags = preview_->preview().lastSampleFlags();
}

void MainWindow::Timer4Timer() {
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
    preview_->stopDrawer();  // the strip shows what was drawn last
    // Back to its place beside the panel's other buttons.
    placePanelButtons();
}
