// What the print windows read and keep: the main window's printing state and a print run's
// view of the main window.
#pragma once

#include <QFont>
#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <string>

#include "ui_common/prompts.h"
#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "print/page_composition.h"
#include "print/window_rules.h"

class QPrinter;
class QWidget;

namespace vq {

// Kept by the main window for the whole run: the print switches, the printer chosen in a print
// dialog (made on first use), the preview's wheel flags.
struct PrintState {
    PrintState();
    ~PrintState();
    PrintOptions options;
    // Where the print options window keeps every change of the switches (print_choices.h), so the
    // next run starts with them; empty: they are not kept.
    std::string optionsFile;
    std::unique_ptr<QPrinter> printer;
    WheelFlags wheel;
    // Asks the program's owner to end it with an exit code (the main window's request).
    std::function<void(int exitCode)> endProgram;
};

// The main window's state a print run reads.
struct PrintSources {
    const MeasurementSet& set;
    const WorkingValues& wv;
    bool ratingSwitch = false;
    const CaptionTable& captions;
    Prompts& prompts;
    PrintState& state;
    QFont chartFont;                // the chart label's font, the main window's
    QImage chartImage;              // the main window's chart image (a live result prints it)
};

// The printer used by printing and the preview: 600 dpi, the whole sheet as the page.
QPrinter& PrintPrinter(PrintState& state);

// The print command: page test, choice test (each refusal a message), then every page. Without
// an installed printer the pages go to a PDF file the user picks, offered under the set's name
// in the working folder; a PDF written is said with its path. True when pages were printed.
bool RunPrintCommand(PrintSources& sources, QWidget* parent);

}  // namespace vq
