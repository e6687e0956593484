// TForm1's print button: the print options window over the shown set.
#include "app/tform1.h"
#include "print/ui/tform6.h"

void TForm1::Button5Click() {
    vq::TForm6 window(vq::PrintSources{set, wv, ratingSwitch(), captions, prompts_, print, font(), chartImage}, this);
    showModalAtOffset(window);
}
