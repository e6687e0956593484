// Keeping windows inside the screen.
#include "ui_common/fit_to_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace vq {

namespace {

constexpr int kUsualFrameWidth = 8;    // both sides together
constexpr int kUsualFrameHeight = 40;  // title bar and lower edge

constexpr const char* kScrollName = "fitToScreenScrollArea";

QSize FrameExtra(const QWidget& window) {
    const QSize extra = window.frameGeometry().size() - window.geometry().size();
    // Before the window manager has framed it the two are the same: a usual frame is assumed.
    if (extra.width() <= 0 && extra.height() <= 0) return {kUsualFrameWidth, kUsualFrameHeight};
    return extra;
}

// Puts the controls of a window into a scroll area filling the window, the window free to take
// any size down to a small one: hand-placed controls keep their places on a page of the
// window's size; a layout moves over whole and keeps its least size there.
QScrollArea* WrapInScrollArea(QWidget& window) {
    const QSize content = window.size();
    auto* area = new QScrollArea(&window);
    area->setObjectName(QString::fromLatin1(kScrollName));
    area->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("fitToScreenContent"));
    if (QLayout* own = window.layout()) {
        inner->setLayout(own);  // Qt takes it off the window, with the controls it holds
        area->setWidgetResizable(true);
    } else {
        inner->setFixedSize(content);
    }
    for (QObject* child : window.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == area || widget->isWindow()) continue;
        const QPoint at = widget->pos();
        const bool shown = !widget->isHidden();
        widget->setParent(inner);
        widget->move(at);
        widget->setVisible(shown);
    }
    area->setWidget(inner);
    window.setMinimumSize(120, 80);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area);
    area->show();
    return area;
}

class ShowWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the window's own show event: what it sized and placed there is seen; once more
        // after the queued work of its first show.
        if (event->type() == QEvent::ShowToParent) {
            auto* window = static_cast<QWidget*>(watched);
            FitToScreen(*window);
            QTimer::singleShot(0, window, [window] { FitToScreen(*window); });
        }
        return false;
    }
};

}  // namespace

QRect WindowRoom(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    const QSize extra = FrameExtra(window);
    return QRect(available.topLeft(), available.size() - extra);
}

namespace {
constexpr const char* kPlacedForArea = "vqPlacedForArea";
}

void MarkPlacedForArea(QWidget& window) { window.setProperty(kPlacedForArea, true); }

QScrollArea* FitToScreen(QWidget& window) {
    if (window.property(kPlacedForArea).toBool()) return nullptr;
    const QRect room = WindowRoom(window);
    auto* area = window.findChild<QScrollArea*>(QString::fromLatin1(kScrollName), Qt::FindDirectChildrenOnly);
    const QSize wanted = window.size();
    const bool tooLarge = wanted.width() > room.width() || wanted.height() > room.height();
    if (tooLarge) {
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        if (!area && (least.width() > room.width() || least.height() > room.height())) area = WrapInScrollArea(window);
        window.resize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
    }
    // Inside the room, frame and all.
    const QSize extra = FrameExtra(window);
    const QRect frame(window.pos(), window.size() + extra);
    const QRect outer(room.topLeft(), room.size() + extra);
    int x = std::clamp(frame.x(), outer.left(), std::max(outer.left(), outer.right() + 1 - frame.width()));
    int y = std::clamp(frame.y(), outer.top(), std::max(outer.top(), outer.bottom() + 1 - frame.height()));
    if (x != window.x() || y != window.y()) window.move(x, y);
    if (area) area->setAccessibleName(window.windowTitle());  // named as its window
    return area;
}

void KeepOnScreen(QWidget& window) {
    // Found by its name: the watch is no QObject class of its own to look for.
    const QString name = QStringLiteral("fitToScreenWatch");
    if (window.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* watch = new ShowWatch(&window);
    watch->setObjectName(name);
    window.installEventFilter(watch);
}

}  // namespace vq
