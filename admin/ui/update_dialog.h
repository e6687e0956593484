// The one way into the update dialog: "Sprawdź uaktualnienie" of the settings dialog and the
// hand-over of a VQ found waiting in its boot loader both call it.
#pragma once

class TForm1;

// Opens the update dialog modally over the main window and returns when it has closed;
// bootLoaderActive tells it that the VQ already waits in its boot loader.
void OpenUpdateDialog(TForm1& form1, bool bootLoaderActive);
