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

    // Where the zoom-in icon (bitmap 4) is looked for, and how the program ends when it is missing.
    QString zoomInIconPath = QStringLiteral(":/bitmaps/4");
    std::function<void(int code)> endProgram;

    int currentPage() const { return page_; }
    int pageCount() const { return pages_; }
    bool wholePageView() const;
    const QImage& pageImage() const { return pageImage_; }
    const QImage& wholePageImage() const { return wholePage_; }

    QFrame* toolBarPanel = nullptr;
    QPushButton* printerButton = nullptr;
    QPushButton* printButton = nullptr;
    QScrollBar* pageScrollBar = nullptr;
    QLabel* pageLabel = nullptr;
    QToolButton* zoomInButton = nullptr;
    QToolButton* wholePageButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QScrollArea* pageScrollArea = nullptr;
    ChartImage* fullSizeView = nullptr;
    ChartImage* wholePageImageView = nullptr;

public slots:
    void onActivate();
    void onZoomIn();
    void onWholePage();
    void onPageScrolled();
    void onChoosePrinter();
    void onPrint();
    void onCancel();
    void onWheelDown();
    void onWheelUp();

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
