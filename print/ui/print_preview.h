// The print preview: the pages printing would give, one at a time, paged with a scroll bar or
// the mouse wheel, at full size or as a whole page; it may pick a printer and print.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

#include "print/qt/print_document.h"
#include "print/ui/print_state.h"
#include "ui_common/first_show.h"

class ChartImage;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QToolButton;

namespace vq {

class PrintPreview : public QDialog {
    Q_OBJECT
public:
    PrintPreview(PrintSources sources, QWidget* parent = nullptr);
    ~PrintPreview() override;

    // At (0, 0) of the screen, screen width - 200 wide and screen height high.
    void placeOnScreen(const QRect& screen);

    // Where bitmap 4 is looked for, and how the program ends when it is missing.
    QString bitmap4 = QStringLiteral(":/bitmaps/4");
    std::function<void(int code)> endProgram;

    int currentPage() const { return page_; }
    int pageCount() const { return pages_; }
    bool wholePageView() const;
    const QImage& pageImage() const { return pageImage_; }
    const QImage& wholePageImage() const { return wholePage_; }

    QFrame* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;  // printer
    QPushButton* Button2 = nullptr;  // print
    QScrollBar* ScrollBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* Zoom_plus = nullptr;
    QToolButton* Zoom_minus = nullptr;
    QPushButton* Button3 = nullptr;  // cancel
    QScrollArea* ScrollBox1 = nullptr;
    ChartImage* PageImage1 = nullptr;
    ChartImage* FullPage = nullptr;

public slots:
    void FormActivate();
    void Zoom_plusClick();
    void Zoom_minusClick();
    void ScrollBar1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void FormMouseWheelDown();
    void FormMouseWheelUp();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void drawCurrentPage();
    void setPageLabel();
    void wheel(bool down);

    PrintSources sources_;
    PrintOptions options_;
    std::unique_ptr<PrintCharts> charts_;
    QImage pageImage_;
    QImage wholePage_;
    QWidget* pages_area_ = nullptr;  // the scroll box's contents
    int screenHeight_ = 1024;
    int page_ = 0;
    int pages_ = 1;
    vq::FirstShow firstShow_;
};

}  // namespace vq
