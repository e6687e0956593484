// The print preview: its tool bar, page image and whole-page image; pages from the page composition.
#include "print/ui/print_preview.h"

#include <QApplication>
#include <QBitmap>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

#include "ui_common/fit_to_screen.h"
#include "ui_common/modal_window.h"
#include "ui_common/plain_label.h"
#include "ui_common/record_chart.h"
#include "print/qt/qt_canvas.h"

namespace vq {

namespace {

// Shows the pages on screen as the print composition draws them, at full size in a scroll box or
// shrunk to a whole page. One 1000 x 1400 image holds the current page; both views start from it,
// and turning a page redraws it. placeOnScreen has to come before the first show, since onActivate
// derives the layout from the window's size, then counts the pages and draws the first. If
// onActivate stops early, the whole-page view is never created, and its null pointer tells the
// drawing and wheel methods to do nothing.
constexpr int kToolBarHeight = 41;
constexpr int kZoomInLeft = 355;   // the zoom buttons and Cancel stand here, or further right
constexpr int kPageLabelGap = 6;   // pixels between the page label and the zoom-in button

// Pixels of exactly the given colour become transparent, so the icon's background blends into the
// tool bar. An image that cannot be loaded is returned null, without a mask.
QPixmap ZoomIcon(const QString& path, const QColor& transparent) {
    QPixmap pixmap(path);
    if (!pixmap.isNull()) pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    return pixmap;
}

}  // namespace

PrintPreview::PrintPreview(PrintSources sources, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), pageImage_(1000, 1400, QImage::Format_RGB32) {
    // Looks up the state's function when called, not now, so one set later is still used; with
    // none set, nothing happens.
    endProgram = [this](int code) {
        if (sources_.state.endProgram) sources_.state.endProgram(code);
    };
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(819, 382);
    setWindowTitle(QStringLiteral("Podgląd wydruku"));
    pageImage_.fill(Qt::white);

    toolBarPanel = new QFrame(this);
    toolBarPanel->setFrameShape(QFrame::StyledPanel);
    toolBarPanel->setAutoFillBackground(true);
    toolBarPanel->setGeometry(0, 0, width(), kToolBarHeight);
    auto makeButton = [this](QPushButton*& button, const QString& caption, int x, void (PrintPreview::*handler)()) {
        button = new QPushButton(caption, toolBarPanel);
        button->setGeometry(x, 9, 75, 25);
        connect(button, &QPushButton::clicked, this, handler);
    };
    makeButton(printerButton, QStringLiteral("Drukarka"), 8, &PrintPreview::onChoosePrinter);
    makeButton(printButton, QStringLiteral("Drukuj"), 89, &PrintPreview::onPrint);
    pageScrollBar = new QScrollBar(Qt::Horizontal, toolBarPanel);
    pageScrollBar->setGeometry(170, 9, 89, 25);
    // A single position until onActivate has counted the pages, so the bar cannot ask for a page
    // before then.
    pageScrollBar->setRange(0, 0);
    connect(pageScrollBar, &QScrollBar::valueChanged, this, &PrintPreview::onPageScrolled);
    pageLabel = PlainLabel(toolBarPanel);
    pageLabel->move(279, 14);
    auto makeZoom = [this](QToolButton*& button, int x, void (PrintPreview::*handler)()) {
        button = new QToolButton(toolBarPanel);
        button->setGeometry(x, 14, 24, 17);
        button->setAutoRaise(true);
        button->setIconSize(QSize(24, 17));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        connect(button, &QToolButton::clicked, this, handler);
    };
    makeZoom(zoomInButton, kZoomInLeft, &PrintPreview::onZoomIn);
    makeZoom(wholePageButton, kZoomInLeft + 30, &PrintPreview::onWholePage);
    makeButton(cancelButton, QStringLiteral("Anuluj"), kZoomInLeft + 77, &PrintPreview::onCancel);
    MakeModalWindow(*this, printButton);  // Escape is "Cancel"

    pageScrollArea = new QScrollArea(this);
    pageScrollArea->setFrameShape(QFrame::NoFrame);
    pageScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pageScrollArea->verticalScrollBar()->setSingleStep(1);
    // The wheel pages or scrolls by the window's own rule wherever it turns over the page.
    pageScrollArea->viewport()->installEventFilter(this);
    // The scroll bar needs the filter as well, or a wheel turned over it would scroll by Qt's own
    // steps.
    pageScrollArea->verticalScrollBar()->installEventFilter(this);
    pages_area_ = new QWidget;
    fullSizeView = new ChartImage(pageImage_, pages_area_);
    fullSizeView->move(0, 0);
    pageScrollArea->setWidget(pages_area_);
    // Hidden until the page size has been accepted in onActivate.
    pageScrollArea->hide();
}

PrintPreview::~PrintPreview() = default;

// Takes the full height and leaves 200 pixels of the width free. The height is kept because the
// whole-page image is sized from it.
void PrintPreview::placeOnScreen(const QRect& screen) {
    screenHeight_ = screen.height();
    move(screen.topLeft());
    setFixedSize(screen.width() - 200, screen.height());
    MarkPlacedForArea(*this);
}

// Asks whether the view is shown within its area, whatever the state of the window around it;
// false as long as the view does not exist.
bool PrintPreview::wholePageView() const { return wholePageImageView && wholePageImageView->isVisibleTo(pages_area_); }

void PrintPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { onActivate(); });
}

void PrintPreview::onActivate() {
    // The zoom-in picture serves as the test for the program's built-in images: without it the
    // preview reports the error, asks for the program's end and sets up nothing further.
    if (QPixmap(zoomInIconPath).isNull()) {
        sources_.prompts.show(u"Nie można przeprowadzić operacji. Taki zasób nie istnieje!", u"BŁĄD!", MessageIcon::Error);
        if (endProgram) endProgram(1);
        return;
    }
    auto caption = [this](const char* key) { return ToQString(LookupCaption(sources_.captions, key)); };
    setWindowTitle(caption("Form8_Preview_Caption"));
    printerButton->setText(caption("Form8_Printer_Caption"));
    printButton->setText(caption("Form8_Print_Caption"));
    cancelButton->setText(caption("Form8_Cancel_Caption"));
    // The controls without a text of their own, named for a screen reader and the mouse pointer.
    for (auto [control, key] : {std::pair<QWidget*, const char*>{pageScrollBar, "Form8_Page_Caption"},
                                {zoomInButton, "Form8_Zoom_In_Caption"},
                                {wholePageButton, "Form8_Whole_Page_Caption"}}) {
        control->setAccessibleName(caption(key));
        control->setToolTip(caption(key));
    }
    pageScrollArea->setAccessibleName(caption("Form8_Preview_Caption"));
    toolBarPanel->setGeometry(0, 0, width(), kToolBarHeight);

    // Read from the panel itself, so the icons' masks match the palette in use.
    const QColor toolBar = toolBarPanel->palette().color(QPalette::Window);
    zoomInButton->setIcon(ZoomIcon(zoomInIconPath, toolBar));
    wholePageButton->setIcon(ZoomIcon(QStringLiteral(":/bitmaps/5"), toolBar));
    page_ = 0;

    QPrinter& printer = PrintPrinter(sources_.state);
    // Too small a sheet ends the set-up here: the page bar keeps its single position, the scroll
    // box stays hidden and no whole-page view is made.
    if (printer.width() < kMinPageWidth || printer.height() < kMinPageHeight) {
        sources_.prompts.show(LookupCaption(sources_.captions, "Form6_Required_Page_Format_Caption"),
                              LookupCaption(sources_.captions, "Form1_Attention_Caption"), MessageIcon::Error);
        return;
    }

    // The scroll box holds the 1000-pixel page beside its own scroll bar.
    const int boxWidth = std::max(1010, 1000 + pageScrollArea->verticalScrollBar()->sizeHint().width());
    // With a scroll bar 17 pixels wide the box is 1017; a window of 1720 then puts its left edge
    // at 351.
    pageScrollArea->setGeometry((width() - boxWidth) / 2, kToolBarHeight, boxWidth, height() - kToolBarHeight);
    pages_area_->resize(pageImage_.size());
    pageScrollArea->show();
    pageScrollArea->verticalScrollBar()->setValue(0);

    const WholePageSize whole = WholePageViewSize(screenHeight_, kToolBarHeight);
    // At least one pixel each way, since an image of zero or negative size would be null and could
    // not be painted on.
    wholePage_ = QImage(std::max(1, whole.width), std::max(1, whole.height), QImage::Format_RGB32);
    wholePage_.fill(Qt::white);
    wholePageImageView = new ChartImage(wholePage_, pages_area_);
    wholePageImageView->move((boxWidth - wholePage_.width()) / 2, 10);
    wholePageImageView->hide();

    // A copy, so the page count taken below and the pages drawn later follow the same choices.
    options_ = sources_.state.options;
    charts_ = std::make_unique<PrintCharts>(sources_.set, LookupCaption(sources_.captions, "Form1_No_Caption"),
                                            sources_.chartFont, sources_.chartImage);
    // Counting is given no chart drawing function; drawCurrentPage passes the real one.
    const PageContent content{sources_.set, options_, sources_.ratingSwitch, sources_.wv, sources_.captions, {}};
    pages_ = CountPages(content, PreviewMetrics());
    // Positions run from 0, so 5 pages give 0 to 4. The value stays at 0 and sends no signal,
    // which is why the first page is drawn by the call below.
    pageScrollBar->setMaximum(pages_ - 1);
    onZoomIn();
}

// Redraws the shared page image from white, so nothing of the previous page shows through. The
// painter ends with this method, leaving the image free for onWholePage to read.
void PrintPreview::drawCurrentPage() {
    pageImage_.fill(Qt::white);
    if (!charts_) return;
    PrintCharts& charts = *charts_;
    const PageContent content{sources_.set, options_, sources_.ratingSwitch, sources_.wv, sources_.captions,
                              [&charts](int i) { return charts.draw(i); }};
    QPainter painter(&pageImage_);
    QtCanvas canvas(painter);
    DrawPage(canvas, content, PreviewMetrics(), page_);
}

void PrintPreview::setPageLabel() {
    char numbers[32];
    // Page index 2 of 12 reads " 3/12" after a blank; the padding keeps one-digit and two-digit
    // numbers equally long.
    std::snprintf(numbers, sizeof numbers, " %2d/%2d", page_ + 1, pages_);
    const QString caption = ToQString(LookupCaption(sources_.captions, "Form8_Page_Caption"));
    pageLabel->setText(caption + QString::fromLatin1(numbers));
    // The label is as wide as its longest value, the page count in both places with the widest
    // digit; the buttons after it move right when that does not fit before the zoom buttons.
    const QFontMetrics metrics = pageLabel->fontMetrics();
    QChar widestDigit = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widestDigit)) widestDigit = QChar(d);
    // Measured from the page count, not the current page, so the label and the buttons after it do
    // not jump while paging. With 12 pages and 8 as the widest digit, " 88/88" is measured.
    std::snprintf(numbers, sizeof numbers, " %2d/%2d", std::max(pages_, 1), std::max(pages_, 1));
    QString longest = caption + QString::fromLatin1(numbers);
    for (QChar& c : longest)
        if (c.isDigit()) c = widestDigit;
    const int width = std::max(metrics.horizontalAdvance(longest), metrics.horizontalAdvance(pageLabel->text())) + 2;
    pageLabel->resize(width, pageLabel->sizeHint().height());
    // The label starts at 279, so up to 70 pixels fit before the zoom button at 355; a width of 90
    // gives a shift of 20. The buttons are placed from the constants, not from where they stand,
    // so repeated calls do not add up.
    const int shift = std::max(0, pageLabel->x() + width + kPageLabelGap - kZoomInLeft);
    zoomInButton->move(kZoomInLeft + shift, zoomInButton->y());
    wholePageButton->move(kZoomInLeft + 30 + shift, wholePageButton->y());
    cancelButton->move(kZoomInLeft + 77 + shift, cancelButton->y());
}

void PrintPreview::onZoomIn() {
    if (!wholePageImageView) return;  // no page after the page-size refusal
    wholePageImageView->hide();
    // The area takes the full page's size again, which gives the scroll bar its range back after
    // the smaller whole-page view.
    pages_area_->resize(pageImage_.size());
    fullSizeView->show();
    drawCurrentPage();
    fullSizeView->update();
    setPageLabel();
}

void PrintPreview::onWholePage() {
    if (!wholePageImageView) return;
    fullSizeView->hide();
    // Drawn at full size first and then scaled down, so the small view has the same layout as the
    // large one.
    drawCurrentPage();
    {
        QPainter painter(&wholePage_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, wholePage_.width(), wholePage_.height()), pageImage_, QRect(0, 0, 1000, 1400));
    }
    setPageLabel();
    // The view stands 10 pixels from the top, and the 20 added leave the same margin below.
    pages_area_->resize(pageScrollArea->viewport()->width(), wholePage_.height() + 20);
    wholePageImageView->show();
    wholePageImageView->update();
}

void PrintPreview::onPageScrolled() {
    page_ = pageScrollBar->value();
    // Both branches redraw the page and the label, so turning a page keeps the view the user is
    // in.
    if (wholePageView()) {
        onWholePage();
    } else {
        onZoomIn();
    }
}

// One wheel step turns a page in the whole-page view and scrolls 50 pixels at full size. WheelActs
// decides first, from the state's wheel setting and the direction, whether the step counts.
void PrintPreview::wheel(bool down) {
    if (!WheelActs(sources_.state.wheel, down)) return;
    if (!wholePageImageView) return;
    if (wholePageView()) {
        {
            // Without the blocker the new value would also reach onPageScrolled and the page would
            // be drawn twice.
            const QSignalBlocker quiet(pageScrollBar);
            pageScrollBar->setValue(pageScrollBar->value() + (down ? 1 : -1));  // kept in 0 .. N - 1 by the bar
        }
        page_ = pageScrollBar->value();
        onWholePage();
    } else {
        QScrollBar* bar = pageScrollArea->verticalScrollBar();
        bar->setValue(bar->value() + (down ? 50 : -50));
    }
}

void PrintPreview::onWheelDown() { wheel(true); }
void PrintPreview::onWheelUp() { wheel(false); }

bool PrintPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Reported as handled, so the scroll area does not scroll a second time by itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PrintPreview::wheelEvent(QWheelEvent* event) {
    // Just the sign counts, so a large turn in one event is still one step; a purely sideways turn
    // has 0 here and does nothing.
    const int delta = event->angleDelta().y();
    if (delta < 0) onWheelDown();
    if (delta > 0) onWheelUp();
    event->accept();
}

// Changes the shared printer for the next print. The pages on screen are laid out with
// PreviewMetrics, not from the printer, so they are not redrawn.
void PrintPreview::onChoosePrinter() {
    QPrintDialog dialog(&PrintPrinter(sources_.state), this);
    sources_.prompts.execPrintDialog(dialog);
}

// The result is not used: the preview stays open whether or not the pages were printed.
void PrintPreview::onPrint() { RunPrintCommand(sources_, this); }

void PrintPreview::onCancel() { close(); }

}  // namespace vq
