// Opens the update dialog (TForm4) modally from the device settings dialog, or from its
// boot-loader hand-over, and destroys it when it closes.
#pragma once

class TForm1;

void OpenUpdateDialog(TForm1& form1, bool bootLoaderActive);
