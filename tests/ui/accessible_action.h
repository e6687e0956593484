// The actions an assistive tool sends (AT-SPI's "Toggle", "Press"), run through Qt's
// accessibility interface of a widget as the bridge runs them.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>

#include <gtest/gtest.h>

namespace vq::test {

// Runs `action` (QAccessibleActionInterface::toggleAction(), pressAction() ...) on `widget`;
// false when its interface does not offer it.
inline bool DoAccessibleAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face || !face->actionInterface()) return false;
    if (!face->actionInterface()->actionNames().contains(action)) return false;
    face->actionInterface()->doAction(action);
    return true;
}

inline void ToggleAccessibly(QWidget* widget) {
    ASSERT_TRUE(DoAccessibleAction(widget, QAccessibleActionInterface::toggleAction()))
        << widget->objectName().toStdString() << " offers no toggle action";
}

}  // namespace vq::test
