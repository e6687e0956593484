// Until the update dialog is part of the program, opening it does nothing: the settings dialog
// goes on (and, after a boot-loader hand-over, closes) as it would after the update dialog.
#include "admin/ui/update_dialog.h"

void OpenUpdateDialog(TForm1&, bool) {}
