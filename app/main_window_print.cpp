// MainWindow's print button: the print options window over a copy of the shown set.
#include "app/main_window.h"
#include "print/ui/print_options_dialog.h"

void MainWindow::onPrint() {
    // The windows print the set as it is now: the live preview may replace the shown one while
    // they are open.
    const vq::MeasurementSet shown = vq::CopySet(set);
    vq::PrintOptionsDialog window(vq::PrintSources{shown, wv, ratingSwitch(), captions, prompts_, print, font(), chartImage}, this);
    showModalAtOffset(window);
}
