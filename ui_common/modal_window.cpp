// The title bar and default button of the modal windows, and what Enter presses.
#include "ui_common/modal_window.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>

#include "lang/mnemonic.h"
#include "ui_common/fit_to_screen.h"
#include "ui_common/prompts.h"

namespace vq {

namespace {

void MakeButtonsTakeEnter(QWidget& window) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) button->setAutoDefault(true);
}

// At every show: the buttons a window made after it was set up take Enter too.
class EnterFollowsFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) MakeButtonsTakeEnter(*static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

QString WindowTitle(const QString& caption) {
    QString title = ToQString(WithoutMnemonic(caption.toStdU16String()));
    if (title.endsWith(QStringLiteral("..."))) title.chop(3);
    while (title.endsWith(u' ')) title.chop(1);
    return title;
}

void LetEnterPressTheFocusedButton(QWidget& window) {
    MakeButtonsTakeEnter(window);
    // Found by its name: the filter is no QObject class of its own to look for.
    const QString name = QStringLiteral("enterFollowsFocusFilter");
    if (window.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new EnterFollowsFocus(&window);
    filter->setObjectName(name);
    window.installEventFilter(filter);
}

void MakeModalWindow(QDialog& window, QPushButton* defaultButton) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    if (defaultButton) defaultButton->setDefault(true);
    LetEnterPressTheFocusedButton(window);
    KeepOnScreen(window);
}

}  // namespace vq
