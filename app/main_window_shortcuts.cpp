// MainWindow's keyboard shortcuts, the keys desktop users try first (F10 for the menu bar). Each does what its menu item,
// button or check box does, only when that control could be used with the mouse; no caption
// changes.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "app/results_grid.h"
#include "app/main_window.h"

namespace {

// Whether the user could reach `action` through the menus: it and every menu above it enabled.
bool Reachable(const QAction* action, std::initializer_list<const QMenu*> menus) {
    for (const QMenu* menu : menus)
        if (!menu->menuAction()->isEnabled()) return false;
    return action->isEnabled() && action->isVisible();
}

bool Usable(const QWidget* control) { return control->isVisible() && control->isEnabled(); }

}  // namespace

void MainWindow::createShortcuts() {
    auto key = [this](const QKeySequence& sequence, QWidget* scope, Qt::ShortcutContext context, const char* name,
                      auto handler) {
        auto* shortcut = new QShortcut(sequence, scope);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_O), this, Qt::WindowShortcut, "openSetKey", [this] {
        if (Reachable(openSetAction, {pcMenu, pcResultsMenu})) openSetAction->trigger();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), this, Qt::WindowShortcut, "printKey", [this] {
        if (Usable(printButton)) printButton->click();
    });
    key(QKeySequence(Qt::Key_F1), this, Qt::WindowShortcut, "helpKey", [this] {
        if (Reachable(helpIndexAction, {helpMenu})) helpIndexAction->trigger();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_A), this, Qt::WindowShortcut, "markAllKey", [this] {
        if (!Usable(markAllBox)) return;
        // Checking the box runs its action; a box checked already runs it again.
        if (markAllBox->isChecked()) onMarkAll();
        else markAllBox->setChecked(true);
    });
    // Escape cancels the live preview while it reads (a box or a menu open takes Escape first).
    key(QKeySequence(Qt::Key_Escape), this, Qt::WindowShortcut, "cancelPreviewKey", [this] { cancelPreview(); });
    // F10 does what Alt alone does: the menu bar takes the keyboard at its first item, and the
    // arrow keys walk every item of the bar, the language and help items at its right end too.
    // The menus and the controls show their keys. The menu items' own shortcuts act only inside
    // their open menu (the window's shortcuts above are then out of reach), so no key is claimed
    // twice.
    auto showKey = [](QAction* action, const QKeySequence& sequence) {
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetShortcut);
    };
    showKey(openSetAction, QKeySequence(Qt::CTRL | Qt::Key_O));
    showKey(helpIndexAction, QKeySequence(Qt::Key_F1));
    printButton->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_P).toString(QKeySequence::NativeText));
    markAllBox->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_A).toString(QKeySequence::NativeText));

    key(QKeySequence(Qt::Key_F10), this, Qt::WindowShortcut, "menuBarKey", [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &press);
        QCoreApplication::sendEvent(this, &release);
    });
    // "+" and "-" in the grid do what its top-left cell does: enlarge the table over the chart
    // and bring it back.
    key(QKeySequence(Qt::Key_Plus), resultsGrid, Qt::WidgetWithChildrenShortcut, "expandGridKey", [this] {
        if (expandState_ == vq::ExpandState::Collapsed) onFixedCellClicked(0, 0);
    });
    key(QKeySequence(Qt::Key_Minus), resultsGrid, Qt::WidgetWithChildrenShortcut, "collapseGridKey", [this] {
        if (expandState_ == vq::ExpandState::Expanded) onFixedCellClicked(0, 0);
    });
    // Space belongs to the grid only: on a button or check box it keeps pressing that control.
    key(QKeySequence(Qt::Key_Space), resultsGrid, Qt::WidgetWithChildrenShortcut, "markRowKey", [this] {
        const int i = selectedRow_ - vq::kGridFixedRows;
        if (i < 0 || i >= set.count) return;
        vq::FlipMarks(set, i, i);
        updateMarkCounter();
        redrawGrid();
    });
}
