// Windows keep to the screen's available area: a window with hand-placed controls larger than
// the screen gets them in a scroll area and can be made smaller; a laid-out one is made smaller;
// one placed past the edge comes back inside. Every modal window of the program opens inside.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "tests/ui/dialog_table.h"
#include "ui_common/fit_to_screen.h"
#include "ui_common/modal_window.h"

namespace vq::test::mw {
namespace {

QRect Available(const QWidget& w) { return (w.screen() ? w.screen() : QGuiApplication::primaryScreen())->availableGeometry(); }

TEST(FitToScreen, AFixedWindowLargerThanTheScreenScrollsAndShrinks) {
    QDialog dialog;
    const QRect screen = Available(dialog);
    dialog.setFixedSize(screen.width() + 300, screen.height() + 200);
    auto* field = new QLineEdit(&dialog);
    field->setGeometry(20, 20, 200, 24);
    auto* farButton = new QPushButton(QStringLiteral("Far"), &dialog);
    farButton->setGeometry(screen.width() + 150, screen.height() + 150, 90, 25);
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), &dialog);
    hidden->hide();
    MakeModalWindow(dialog, farButton);
    dialog.move(screen.topLeft() + QPoint(200, 200));
    dialog.show();

    const QRect room = WindowRoom(dialog);
    EXPECT_LE(dialog.width(), room.width());
    EXPECT_LE(dialog.height(), room.height());
    EXPECT_TRUE(room.contains(dialog.geometry().topLeft())) << dialog.x() << "," << dialog.y();
    auto* area = dialog.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // Every control is in it, where it stood, and the far one can be scrolled to.
    EXPECT_TRUE(area->widget()->isAncestorOf(farButton));
    EXPECT_EQ(farButton->pos(), QPoint(screen.width() + 150, screen.height() + 150));
    EXPECT_TRUE(farButton->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    area->ensureWidgetVisible(farButton);
    EXPECT_TRUE(area->viewport()->rect().intersects(
        QRect(farButton->mapTo(area->viewport(), QPoint(0, 0)), farButton->size())));
    // It can be made smaller than its controls need.
    EXPECT_LT(dialog.minimumWidth(), 200);
    dialog.resize(300, 200);
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    // Shown again: the same scroll area.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.findChildren<QScrollArea*>().size(), 1);
}

TEST(FitToScreen, ALaidOutWindowIsMadeSmallerAndOnePastTheEdgeComesBack) {
    QDialog dialog;
    const QRect screen = Available(dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit(&dialog));
    dialog.resize(screen.width() + 100, screen.height() + 100);
    MakeModalWindow(dialog, nullptr);
    dialog.show();
    const QRect room = WindowRoom(dialog);
    EXPECT_LE(dialog.width(), room.width());
    EXPECT_LE(dialog.height(), room.height());
    EXPECT_EQ(dialog.findChild<QScrollArea*>(), nullptr);

    QDialog small;
    small.setFixedSize(200, 100);
    MakeModalWindow(small, nullptr);
    small.move(screen.right() - 50, screen.bottom() - 20);
    small.show();
    EXPECT_LE(small.x() + small.width(), screen.right() + 1);
    EXPECT_LE(small.y() + small.height(), screen.bottom() + 1);
    EXPECT_EQ(small.findChild<QScrollArea*>(), nullptr);
}

TEST(FitToScreen, EveryWindowOpensInsideTheScreen) {
    DialogTable table;
    for (const DialogCase& c : table.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        c.open(*dialog, [&] {
            const QRect screen = Available(*dialog);
            EXPECT_TRUE(screen.contains(dialog->geometry())) << dialog->geometry().x() << "," << dialog->geometry().y()
                                                            << " " << dialog->width() << "x" << dialog->height();
            // Pictures of every window on the screen at hand (VQ_GRAB_DIR, in VQ_GRAB_LANGUAGE).
            if (const char* grabs = std::getenv("VQ_GRAB_DIR")) {
                QString name = QString::fromLatin1(c.name);
                name.replace(u' ', u'_');
                QCoreApplication::processEvents();  // the scroll area laid out
                dialog->grab().save(QString::fromLocal8Bit(grabs) + "/window_" + name + ".png");
            }
        });
    }
}

}  // namespace
}  // namespace vq::test::mw
