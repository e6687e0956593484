// Tab goes through every window in the order the eye reads it: row by row from the top, left to
// right within a row. Checked offscreen by tabbing through each window of the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/ui/dialog_table.h"

namespace vq::test::mw {
namespace {

TEST(TabOrder, EveryWindowInReadingOrder) {
    DialogTable table;
    for (const DialogCase& c : table.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        c.open(*dialog, [&] {
            if (const char* grabs = std::getenv("VQ_GRAB_DIR")) {
                dialog->grab().save(QString(grabs) + "/" + QString::fromLatin1(c.name).replace(u' ', u'_') + ".png");
                std::printf("%s: %s\n", c.name, dialog->windowTitle().toUtf8().constData());
            }
            const std::vector<QWidget*> order = ReadingOrder(*dialog);
            ASSERT_FALSE(order.empty());
            const std::vector<QWidget*> tabbed = TabSequence(order.front(), order.size());
            EXPECT_EQ(tabbed, order) << "tabbed: " << Names(tabbed) << "\nread:   " << Names(order);
            // Escape, as a user leaves it (the download stops); a window it leaves open is closed.
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            if (dialog->isVisible()) dialog->reject();
        });
    }
}

}  // namespace
}  // namespace vq::test::mw
