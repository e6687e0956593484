// Acting on the state of check boxes and radio buttons.
#include "ui_common/state_change.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalBlocker>

#include <optional>

namespace vq {

void OnStateChanged(QAbstractButton* box, QObject* context, std::function<void()> action) {
    QObject::connect(box, &QAbstractButton::toggled, context, [action = std::move(action)](bool) { action(); });
}

void OnPicked(QButtonGroup* group, QObject* context, std::function<void(int id)> action) {
    QObject::connect(group, &QButtonGroup::idToggled, context, [action = std::move(action)](int id, bool checked) {
        if (checked) action(id);
    });
}

void SetCheckedQuietly(QAbstractButton* box, bool checked) {
    const QSignalBlocker quiet(box);
    // A group tells of its buttons' changes itself.
    std::optional<QSignalBlocker> quietGroup;
    if (box->group()) quietGroup.emplace(box->group());
    box->setChecked(checked);
}

}  // namespace vq
