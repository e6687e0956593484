// The title bar and default button of the modal windows.
#include "ui_common/modal_window.h"

#include <QDialog>
#include <QPushButton>

namespace vq {

QString WindowTitle(const QString& caption) {
    QString title = caption;
    if (title.endsWith(QStringLiteral("..."))) title.chop(3);
    while (title.endsWith(u' ')) title.chop(1);
    return title;
}

void MakeModalWindow(QDialog& window, QPushButton* defaultButton) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    if (defaultButton) defaultButton->setDefault(true);
}

}  // namespace vq
