// The title bar and default button of the modal windows.
#include "ui_common/modal_window.h"

#include <QDialog>
#include <QPushButton>

namespace vq {

void MakeModalWindow(QDialog& window, QPushButton* defaultButton) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    if (defaultButton) defaultButton->setDefault(true);
}

}  // namespace vq
