// The modal windows' title bars, keys and names: no minimise or maximise button, no "..." in the
// title, Enter presses the window's default button, Escape does what its Cancel does, and every
// control a user can operate has a name for a screen reader. Every window of the table.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "tests/ui/dialog_table.h"
#include "ui_common/modal_window.h"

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
            // A window that gives the keyboard to another push button at first (the settings'
            // first control) has Enter press that one (AFocusedButtonTakesEnterInEveryWindow);
            // away from it, Enter is the default's again.
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (focused && focused != button) focused->clearFocus();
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

// Enter presses the focused push button, the default one only while no other button has the
// focus: Enter on Cancel cancels, Enter in a field presses the default.
TEST(ModalWindows, EnterPressesTheFocusedButton) {
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    ok->setAutoDefault(false);  // as a window might have set it: the rule holds all the same
    cancel->setAutoDefault(false);
    ok->move(0, 40);
    cancel->move(100, 40);
    MakeModalWindow(dialog, ok);
    auto* later = new QPushButton(QStringLiteral("Later"), &dialog);  // made after the set-up
    later->move(200, 40);
    QSignalSpy okPressed(ok, &QPushButton::clicked);
    QSignalSpy cancelPressed(cancel, &QPushButton::clicked);
    QSignalSpy laterPressed(later, &QPushButton::clicked);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(cancelPressed.count(), 1);
    EXPECT_EQ(okPressed.count(), 0);
    later->setFocus(Qt::TabFocusReason);
    QTest::keyClick(later, Qt::Key_Enter);
    EXPECT_EQ(laterPressed.count(), 1);
    EXPECT_EQ(okPressed.count(), 0);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(okPressed.count(), 1);
    EXPECT_EQ(cancelPressed.count(), 1);
}

// In every window, a focused push button is the one Enter presses (it becomes the window's
// default while it has the focus); the window's own default takes Enter back from other controls.
TEST(ModalWindows, AFocusedButtonTakesEnterInEveryWindow) {
    DialogTable table;
    for (const DialogCase& c : table.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        QPushButton* defaultButton = c.defaultButton(*dialog);
        c.open(*dialog, [&] {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button == defaultButton || !button->isVisible() || !button->isEnabled()) continue;
                SCOPED_TRACE(button->text().toStdString());
                button->setFocus(Qt::TabFocusReason);
                EXPECT_TRUE(button->autoDefault());
                EXPECT_TRUE(button->isDefault());
                if (defaultButton) EXPECT_FALSE(defaultButton->isDefault());
            }
        });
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
