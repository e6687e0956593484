// The print preview's page label is as wide as its longest value: with thousands of pages the
// last digit of "1000/1000" does not stand under the zoom button, and with few the buttons keep
// their places.
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "print/ui/print_preview.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace preview_label_test {

TEST(PrintPreview, PageLabelGetsTheWidthOfItsLongestValue) {
    CaptionTable captions;
    ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/polski.lang", captions));
    struct Case {
        int results;
        int pages;  // 23 results a page
        bool buttonsMove;
    };
    for (const Case& c : {Case{24, 2, false}, Case{23 * 999 + 1, 1000, true}, Case{23 * 24999 + 1, 25000, true}}) {
        SCOPED_TRACE(c.pages);
        MeasurementSet set = SetOf("", GoodRecords(c.results));
        const WorkingValues wv;
        ScriptedPrompts prompts;
        PrintState state;
        state.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        state.printer->setOutputFormat(QPrinter::PdfFormat);
        state.options = {false, false, true};
        PrintPreview preview(PrintSources{set, wv, false, captions, prompts, state, QFont(QStringLiteral("Tahoma"), 8), {}});
        preview.placeOnScreen(QRect(0, 0, 1600, 1200));
        preview.show();
        ASSERT_EQ(preview.pageCount(), c.pages);
        const int labelWidth = preview.pageLabel->width();
        for (int page : {0, c.pages / 2, c.pages - 1}) {
            preview.pageScrollBar->setValue(page);
            QLabel& label = *preview.pageLabel;
            EXPECT_EQ(label.text(), QStringLiteral("Strona %1/%2").arg(page + 1, 2).arg(c.pages, 2));
            EXPECT_EQ(label.width(), labelWidth);  // the same width on every page: nothing jumps
            EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance(label.text()));
            EXPECT_LE(label.geometry().right(), preview.zoomInButton->geometry().left());
        }
        EXPECT_LT(preview.zoomInButton->geometry().right(), preview.wholePageButton->geometry().left());
        EXPECT_LT(preview.wholePageButton->geometry().right(), preview.cancelButton->geometry().left());
        EXPECT_EQ(preview.zoomInButton->x() != 355, c.buttonsMove);
        if (c.pages == 25000) {
            if (const char* grabs = std::getenv("VQ_GRAB_DIR")) preview.grab(QRect(0, 0, 700, 41)).save(QString(grabs) + "/print_preview_25000_pages.png");
        }
    }
}

}  // namespace preview_label_test
}  // namespace vq::test::mw
