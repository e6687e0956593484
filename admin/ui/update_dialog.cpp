// The update dialog as the settings dialog opens it: 400 right of and 200 below the main window's
// top-left corner; the programming window is placed from the settings dialog's corner.
#include "admin/ui/update_dialog.h"

#include <QApplication>

#include "admin/ui/tform4.h"
#include "app/tform1.h"

void OpenUpdateDialog(TForm1& form1, bool bootLoaderActive) {
    QWidget* opener = QApplication::activeModalWidget();
    vq::TForm4 dialog(form1, bootLoaderActive, opener ? opener : &form1);
    // Without a settings dialog on screen, where it would stand.
    dialog.setProgrammingAnchor(opener ? opener->pos() : form1.pos() + QPoint(100, 200));
    dialog.move(form1.pos() + QPoint(400, 200));
    dialog.exec();
}
