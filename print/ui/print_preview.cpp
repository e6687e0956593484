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

#include "ui_common/modal_window.h"
#include "ui_common/plain_label.h"
#include "ui_common/record_chart.h"
#include "print/qt/qt_canvas.h"

namespace vq {

namespace {

constexpr int kToolBarHeight = 41;

QPixmap ZoomIcon(const QString& path, const QColor& transparent) {
    QPixmap pixmap(path);
    if (!pixmap.isNull()) pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    return pixmap;
}

}  // namespace

PrintPreview::PrintPreview(PrintSources sources, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), pageImage_(1000, 1400, QImage::Format_RGB32) {
    endProgram = [this](int code) {
        if (sources_.state.endProgram) sources_.state.endProgram(code);
    };
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(819, 382);
    setWindowTitle(QStringLiteral("Podgląd wydruku"));
    pageImage_.fill(Qt::white);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(0, 0, width(), kToolBarHeight);
    auto makeButton = [this](QPushButton*& button, const QString& caption, int x, void (PrintPreview::*handler)()) {
        button = new QPushButton(caption, Panel1);
        button->setGeometry(x, 9, 75, 25);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
    };
    makeButton(Button1, QStringLiteral("Drukarka"), 8, &PrintPreview::Button1Click);
    makeButton(Button2, QStringLiteral("Drukuj"), 89, &PrintPreview::Button2Click);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, Panel1);
    ScrollBar1->setGeometry(170, 9, 89, 25);
    ScrollBar1->setRange(0, 0);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &PrintPreview::ScrollBar1Change);
    Label1 = PlainLabel(Panel1);
    Label1->move(279, 14);
    auto makeZoom = [this](QToolButton*& button, int x, void (PrintPreview::*handler)()) {
        button = new QToolButton(Panel1);
        button->setGeometry(x, 14, 24, 17);
        button->setAutoRaise(true);
        button->setIconSize(QSize(24, 17));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        connect(button, &QToolButton::clicked, this, handler);
    };
    makeZoom(Zoom_plus, 355, &PrintPreview::Zoom_plusClick);
    makeZoom(Zoom_minus, 385, &PrintPreview::Zoom_minusClick);
    makeButton(Button3, QStringLiteral("Anuluj"), 432, &PrintPreview::Button3Click);
    MakeModalWindow(*this, Button2);  // "Print"; Escape is "Cancel"

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->verticalScrollBar()->setSingleStep(1);
    // The wheel pages or scrolls by the window's own rule wherever it turns over the page.
    ScrollBox1->viewport()->installEventFilter(this);
    ScrollBox1->verticalScrollBar()->installEventFilter(this);
    pages_area_ = new QWidget;
    PageImage1 = new ChartImage(pageImage_, pages_area_);
    PageImage1->move(0, 0);
    ScrollBox1->setWidget(pages_area_);
    ScrollBox1->hide();
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::placeOnScreen(const QRect& screen) {
    screenHeight_ = screen.height();
    move(screen.topLeft());
    setFixedSize(screen.width() - 200, screen.height());
}

bool PrintPreview::wholePageView() const { return FullPage && FullPage->isVisibleTo(pages_area_); }

void PrintPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { FormActivate(); });
}

void PrintPreview::FormActivate() {
    if (QPixmap(bitmap4).isNull()) {
        sources_.prompts.show(u"Nie można przeprowadzić operacji. Taki zasób nie istnieje!", u"BŁĄD!", MessageIcon::Error);
        if (endProgram) endProgram(1);
        return;
    }
    auto caption = [this](const char* key) { return ToQString(LookupCaption(sources_.captions, key)); };
    setWindowTitle(caption("Form8_Preview_Caption"));
    Button1->setText(caption("Form8_Printer_Caption"));
    Button2->setText(caption("Form8_Print_Caption"));
    Button3->setText(caption("Form8_Cancel_Caption"));
    // The controls without a text of their own, named for a screen reader and the mouse pointer.
    for (auto [control, key] : {std::pair<QWidget*, const char*>{ScrollBar1, "Form8_Page_Caption"},
                                {Zoom_plus, "Form8_Zoom_In_Caption"}, {Zoom_minus, "Form8_Whole_Page_Caption"}}) {
        control->setAccessibleName(caption(key));
        control->setToolTip(caption(key));
    }
    ScrollBox1->setAccessibleName(caption("Form8_Preview_Caption"));
    Panel1->setGeometry(0, 0, width(), kToolBarHeight);

    const QColor toolBar = Panel1->palette().color(QPalette::Window);
    Zoom_plus->setIcon(ZoomIcon(bitmap4, toolBar));
    Zoom_minus->setIcon(ZoomIcon(QStringLiteral(":/bitmaps/5"), toolBar));
    page_ = 0;

    QPrinter& printer = PrintPrinter(sources_.state);
    if (printer.width() < kMinPageWidth || printer.height() < kMinPageHeight) {
        sources_.prompts.show(LookupCaption(sources_.captions, "Form6_Required_Page_Format_Caption"),
                              LookupCaption(sources_.captions, "Form1_Attention_Caption"), MessageIcon::Error);
        return;
    }

    // The scroll box holds the 1000-pixel page beside its own scroll bar.
    const int boxWidth = std::max(1010, 1000 + ScrollBox1->verticalScrollBar()->sizeHint().width());
    ScrollBox1->setGeometry((width() - boxWidth) / 2, kToolBarHeight, boxWidth, height() - kToolBarHeight);
    pages_area_->resize(pageImage_.size());
    ScrollBox1->show();
    ScrollBox1->verticalScrollBar()->setValue(0);

    const WholePageSize whole = WholePageViewSize(screenHeight_, kToolBarHeight);
    wholePage_ = QImage(std::max(1, whole.width), std::max(1, whole.height), QImage::Format_RGB32);
    wholePage_.fill(Qt::white);
    FullPage = new ChartImage(wholePage_, pages_area_);
    FullPage->move((boxWidth - wholePage_.width()) / 2, 10);
    FullPage->hide();

    options_ = sources_.state.options;
    charts_ = std::make_unique<PrintCharts>(sources_.set, LookupCaption(sources_.captions, "Form1_No_Caption"),
                                            sources_.chartFont, sources_.chartImage);
    const PageContent content{sources_.set, options_, sources_.ratingSwitch, sources_.wv, sources_.captions, {}};
    pages_ = CountPages(content, PreviewMetrics());
    ScrollBar1->setMaximum(pages_ - 1);
    Zoom_plusClick();
}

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
    std::snprintf(numbers, sizeof numbers, " %2d/%2d", page_ + 1, pages_);
    Label1->setText(ToQString(LookupCaption(sources_.captions, "Form8_Page_Caption")) + QString::fromLatin1(numbers));
    Label1->adjustSize();
}

void PrintPreview::Zoom_plusClick() {
    if (!FullPage) return;  // no page after the page-size refusal
    FullPage->hide();
    pages_area_->resize(pageImage_.size());
    PageImage1->show();
    drawCurrentPage();
    PageImage1->update();
    setPageLabel();
}

void PrintPreview::Zoom_minusClick() {
    if (!FullPage) return;
    PageImage1->hide();
    drawCurrentPage();
    {
        QPainter painter(&wholePage_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, wholePage_.width(), wholePage_.height()), pageImage_, QRect(0, 0, 1000, 1400));
    }
    setPageLabel();
    pages_area_->resize(ScrollBox1->viewport()->width(), wholePage_.height() + 20);
    FullPage->show();
    FullPage->update();
}

void PrintPreview::ScrollBar1Change() {
    page_ = ScrollBar1->value();
    if (wholePageView()) {
        Zoom_minusClick();
    } else {
        Zoom_plusClick();
    }
}

void PrintPreview::wheel(bool down) {
    if (!WheelActs(sources_.state.wheel, down)) return;
    if (!FullPage) return;
    if (wholePageView()) {
        {
            const QSignalBlocker quiet(ScrollBar1);
            ScrollBar1->setValue(ScrollBar1->value() + (down ? 1 : -1));  // kept in 0 .. N - 1 by the bar
        }
        page_ = ScrollBar1->value();
        Zoom_minusClick();
    } else {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        bar->setValue(bar->value() + (down ? 50 : -50));
    }
}

void PrintPreview::FormMouseWheelDown() { wheel(true); }
void PrintPreview::FormMouseWheelUp() { wheel(false); }

bool PrintPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PrintPreview::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta < 0) FormMouseWheelDown();
    if (delta > 0) FormMouseWheelUp();
    event->accept();
}

void PrintPreview::Button1Click() {
    QPrintDialog dialog(&PrintPrinter(sources_.state), this);
    sources_.prompts.execPrintDialog(dialog);
}

void PrintPreview::Button2Click() { RunPrintCommand(sources_, this); }

void PrintPreview::Button3Click() { close(); }

}  // namespace vq
