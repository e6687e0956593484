// The update dialog as the settings dialog opens it: 400 right of and 200 below the main window's
// top-left corner; the programming window is placed from the settings dialog's corner.
#include "admin/ui/open_update_dialog.h"

#include <QApplication>

#include "admin/ui/update_dialog.h"

void OpenUpdateDialog(const vq::AdminContext& context, bool bootLoaderActive) {
    QWidget* opener = QApplication::activeModalWidget();
    QWidget* mainWindow = context.mainWindow;
    vq::UpdateDialog dialog(context, bootLoaderActive, opener ? opener : mainWindow);
    // Without a settings dialog on screen, where it would stand.
    dialog.setProgrammingAnchor(opener ? opener->pos() : mainWindow->pos() + QPoint(100, 200));
    dialog.move(mainWindow->pos() + QPoint(400, 200));
    dialog.exec();
}
