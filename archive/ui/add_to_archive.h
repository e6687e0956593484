// "Add to Archive..." of the main window's PC menu, for the set it shows.
#pragma once

#include <string>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "ui_common/prompts.h"

class QWidget;

namespace vq {

// "Add to Archive...": `setPath` and its report file as a visit, asking for the customer when the
// report file names none (and before replacing a visit whose set file changed). The import runs
// on a worker thread under a progress box; the outcome is said in a message.
void AddSetToArchive(QWidget* parent, const std::string& workFolder, const std::string& setPath,
                     const CaptionTable& captions, Prompts& prompts, const WorkingValues& workingValues);

}  // namespace vq
