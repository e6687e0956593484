// A window's activation runs once, at its first show: inside the show event (before show()
// returns) or behind it (once the window is on the screen), never again after a hide and a show.
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "ui_common/first_show.h"

namespace {

// Does nothing by itself but hand its show event to FirstShow in one of two ways, so both tests
// can read the outcome from a counter and a flag.
class ActivatedWindow : public QWidget {
public:
    ActivatedWindow(bool afterShown, int& activations) : activations(activations), afterShown_(afterShown) {}
    // The counter belongs to the test, so it can still be read once the window is destroyed, as
    // the second test does. It must be declared before the window.
    int& activations;
    bool visibleWhenActivated = false;

protected:
    // The hook sits in the show event because QWidget calls it again at each later show(); keeping
    // the work to one run is left to `firstShow_`, which therefore lives as long as the window.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        auto activate = [this] {
            ++activations;
            visibleWhenActivated = isVisible();
        };
        if (afterShown_)
            firstShow_.runAfterShown(*this, activate);
        else
            firstShow_.run(activate);
    }

private:
    bool afterShown_;
    vq::FirstShow firstShow_;
};

TEST(FirstShow, RunsOnceInsideOrBehindTheFirstShowEvent) {
    struct Case {
        bool afterShown;
        int activationsWhenShowReturns;
    };
    // With false the count is already 1 when show() returns; with true it is still 0 and becomes 1
    // when the queued events are processed.
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.afterShown ? "after shown" : "in the show event");
        int activations = 0;
        ActivatedWindow window(c.afterShown, activations);
        QCoreApplication::processEvents();
        EXPECT_EQ(activations, 0) << "nothing before the first show";
        window.show();
        EXPECT_EQ(activations, c.activationsWhenShowReturns);
        QCoreApplication::processEvents();
        EXPECT_EQ(activations, 1);
        EXPECT_TRUE(window.visibleWhenActivated);
        window.hide();
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(activations, 1) << "a second show activates nothing";
    }
}

TEST(FirstShow, WorkQueuedBehindTheShowIsDroppedWithItsWindow) {
    int activations = 0;
    auto window = std::make_unique<ActivatedWindow>(true, activations);
    window->show();
    // Destroyed before any events are processed, so the queued activation is still waiting; if it
    // ran, its captured `this` would dangle.
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 0) << "the activation of a window closed before it ran";
}

}  // namespace
