// The modal windows' title bars and keys: no minimise or maximise button, no "..." in the title,
// Enter presses the window's default button, Escape closes it as its cancel does.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "lang/ui/tform2.h"
#include "measure/ui/tform14.h"
#include "measure/ui/tform7.h"
#include "measure/ui/tform9.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

TEST(ModalWindows, NoMinimiseOrMaximiseAndEnterPressesTheDefault) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("set.meas"), GoodRecords(3));
    w.open("set.meas");
    TForm1& f = *w.form;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<QPushButton*(QDialog&)> defaultButton;
    } cases[] = {
        {"csv export", [&] { return std::make_unique<TForm7>(f.set, false, f.wv, f.captions, f.prompts(), &f); },
         [](QDialog& d) { return static_cast<TForm7&>(d).Button1; }},
        {"save as", [&] { return std::make_unique<TForm14>(f.set, f.captions, f.prompts(), &f); },
         [](QDialog& d) { return static_cast<TForm14&>(d).Button2; }},
        {"criteria", [&] { return std::make_unique<TForm9>(f.wv, f.set, f.captions, f.prompts(), [] {}, &f); },
         [](QDialog& d) { return static_cast<TForm9&>(d).Button1; }},
        {"about", [&] { return std::make_unique<TForm2>(f.captions, w.dir.scratch.path(), &f); },
         [](QDialog& d) { return static_cast<TForm2&>(d).Button1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        // A window title carries no "...", though the command that opens the window does.
        EXPECT_FALSE(dialog->windowTitle().contains(QStringLiteral("..."))) << dialog->windowTitle().toStdString();
        QPushButton* button = c.defaultButton(*dialog);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isDefault());
        dialog->show();
        QSignalSpy pressed(button, &QPushButton::clicked);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1);

        std::unique_ptr<QDialog> again = c.make();
        again->show();
        QTest::keyClick(again.get(), Qt::Key_Escape);
        EXPECT_FALSE(again->isVisible());
        EXPECT_EQ(again->result(), QDialog::Rejected);
    }
}

}  // namespace
}  // namespace vq::test::mw
