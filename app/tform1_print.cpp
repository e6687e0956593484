// TForm1's print button: the print options window over a copy of the shown set.
#include "app/tform1.h"
#include "print/ui/tform6.h"

void TForm1::Button5Click() {
    // The windows print the set as it is now: the live preview may replace the shown one while
    // they are open.
    const vq::MeasurementSet shown = vq::CopySet(set);
    vq::TForm6 window(vq::PrintSources{shown, wv, ratingSwitch(), captions, prompts_, print, font(), chartImage}, this);
    showModalAtOffset(window);
}
