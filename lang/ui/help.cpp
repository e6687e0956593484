// Finding the help page, and the desktop's viewer for the links that leave it.
#include "lang/ui/help.h"

#include <QDesktopServices>

#include "app_env/help_file.h"

namespace vq {

// Passes links to the desktop and looks for the help page that goes with the loaded language,
// showing a message when no folder holds it.
bool DesktopHelpViewer::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::string FindHelpPage(const CaptionTable& captions, const std::vector<std::string>& folders, Messages& messages) {
    const std::string name = HelpFileName(captions.languageName);
    const std::string path = FindHelpFile(name, folders);
    if (!path.empty()) return path;

    std::u16string text = LookupCaption(captions, "Form1_Help_Not_Opened_Caption");
    // A language file may lack this key; the built-in text is then Polish for the Polish help file
    // and English for any other.
    if (text.empty()) {
        text = name == kHelpFilePolish ? u"Nie można otworzyć pliku pomocy: " : u"The help file could not be opened: ";
    }
    messages.show(text + ToU16(name), LookupCaption(captions, "Form1_Attention_Caption"), MessageIcon::Error);
    return {};
}

}  // namespace vq
