// Tab goes through every window in the order the eye reads it: row by row from the top, left to
// right within a row. Checked offscreen by tabbing through each window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "lang/ui/tform2.h"
#include "measure/ui/tform14.h"
#include "measure/ui/tform7.h"
#include "measure/ui/tform9.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

// The controls Tab stops at, in reading order; of a group of exclusive radio buttons only the
// checked one (Tab enters the group once).
std::vector<QWidget*> ReadingOrder(QWidget& window) {
    std::vector<QWidget*> stops;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&window) || !w->isEnabled()) continue;
        if (w->focusProxy()) continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->autoExclusive() && !radio->isChecked()) continue;
        stops.push_back(w);
    }
    auto at = [&](QWidget* w) { return w->mapTo(&window, QPoint(0, 0)); };
    std::sort(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = at(a), pb = at(b);
        // One row: tops within 12 pixels.
        if (std::abs(pa.y() - pb.y()) > 12) return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return stops;
}

std::string Names(const std::vector<QWidget*>& widgets) {
    std::string out;
    for (QWidget* w : widgets) out += w->objectName().toStdString() + "(" + w->metaObject()->className() + ") ";
    return out;
}

// Tabs from the first stop of the reading order once round the window.
std::vector<QWidget*> TabSequence(QWidget& window, QWidget* first, std::size_t count) {
    std::vector<QWidget*> seen;
    first->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 0; i < count; ++i) {
        seen.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return seen;
}

TEST(TabOrder, EveryWindowInReadingOrder) {
    StartedWindow w;
    w.start();
    WriteSetFile(w.dir.file("set.meas"), GoodRecords(3));
    w.open("set.meas");
    TForm1& f = *w.form;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    } cases[] = {
        {"csv export", [&] { return std::make_unique<TForm7>(f.set, false, f.wv, f.captions, f.prompts(), &f); }},
        {"save as", [&] { return std::make_unique<TForm14>(f.set, f.captions, f.prompts(), &f); }},
        {"criteria", [&] { return std::make_unique<TForm9>(f.wv, f.set, f.captions, f.prompts(), [] {}, &f); }},
        {"about", [&] { return std::make_unique<TForm2>(f.captions, w.dir.scratch.path(), &f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        const std::vector<QWidget*> order = ReadingOrder(*dialog);
        ASSERT_FALSE(order.empty());
        const std::vector<QWidget*> tabbed = TabSequence(*dialog, order.front(), order.size());
        EXPECT_EQ(tabbed, order) << "tabbed: " << Names(tabbed) << "\nread:   " << Names(order);
        dialog->reject();
    }
}

}  // namespace
}  // namespace vq::test::mw
