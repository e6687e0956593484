// MainWindow's print button: the print options window over a copy of the shown set.
#include "app/main_window.h"
#include "print/print_choices.h"
#include "print/ui/print_options_dialog.h"

void MainWindow::onPrint() {
    // This user's last choice, from the working folder (the first time: charts and results);
    // the window keeps every change there. Read at each opening: another window of the same
    // user may have changed it.
    print.optionsFile = vq::kPrintOptionsFile;
    print.options = vq::ReadPrintOptions(print.optionsFile);
    // The windows print the set as it is now: the live preview may replace the shown one while
    // they are open.
    const vq::MeasurementSet shown = vq::CopySet(set);
    vq::PrintOptionsDialog window(vq::PrintSources{shown, wv, ratingSwitch(), captions, prompts_, print, font(), chartImage}, this);
    showModalAtOffset(window);
}
