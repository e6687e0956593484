// The one way into the update dialog: "Sprawdź uaktualnienie" of the settings dialog and the
// hand-over of a VQ found waiting in its boot loader both call it.
#pragma once

#include "admin/ui/admin_context.h"

// Opens the update dialog modally over the open modal window, else the main window and returns when it has closed;
// bootLoaderActive tells it that the VQ already waits in its boot loader.
void OpenUpdateDialog(const vq::AdminContext& context, bool bootLoaderActive);
