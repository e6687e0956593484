// The modal windows' title bars, keys and names: no minimise or maximise button, no "..." in the
// title, Enter presses the window's default button, Escape does what its Cancel does, and every
// control a user can operate has a name for a screen reader. Every window of the table.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "tests/ui/dialog_table.h"

namespace vq::test::mw {
namespace {

TEST(ModalWindows, NoMinimiseOrMaximiseEnterPressesTheDefaultEscapeCancels) {
    DialogTable table;
    for (const DialogCase& c : table.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        QPushButton* button = c.defaultButton(*dialog);
        ASSERT_NE(button, nullptr);
        int pressed = -1;
        c.open(*dialog, [&] {
            // A window title carries no "...", though the command that opens the window does.
            EXPECT_FALSE(dialog->windowTitle().contains(QStringLiteral("..."))) << dialog->windowTitle().toStdString();
            EXPECT_TRUE(button->isDefault());
            EXPECT_TRUE(button->isEnabled());
            QSignalSpy spy(button, &QPushButton::clicked);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key_Return);
            pressed = static_cast<int>(spy.count());
        });
        EXPECT_EQ(pressed, 1);
        dialog.reset();

        std::unique_ptr<QDialog> again = c.make();
        std::function<bool()> cancelRan;
        again->setResult(-1);
        c.open(*again, [&] {
            if (c.watchCancel) cancelRan = c.watchCancel(*again);
            QTest::keyClick(again.get(), Qt::Key_Escape);
        });
        if (cancelRan) {
            // A Cancel that talks to the VQ runs on the session's worker.
            EXPECT_TRUE(WaitUntil(cancelRan, 5000));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return !again->isVisible(); }, 5000));
            EXPECT_EQ(again->result(), QDialog::Rejected);
        }
    }
}

TEST(ModalWindows, EveryControlHasAName) {
    DialogTable table;
    for (const DialogCase& c : table.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        dialog->setObjectName(QString::fromLatin1(c.name));
        c.open(*dialog, [&] { ExpectNamedControls(*dialog); });
    }
}

}  // namespace
}  // namespace vq::test::mw
