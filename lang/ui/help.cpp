// Opening the help file.
#include "lang/ui/help.h"

#include <QDesktopServices>

#include "app_env/help_file.h"

namespace vq {

bool DesktopHelpViewer::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool OpenHelp(const CaptionTable& captions, const std::vector<std::string>& folders, HelpViewer& viewer,
              Messages& messages) {
    const std::string name = HelpFileName(captions.languageName);
    const std::string path = FindHelpFile(name, folders);
    if (!path.empty() && viewer.open(QUrl::fromLocalFile(QString::fromStdString(path)))) return true;

    std::u16string text = LookupCaption(captions, "Form1_Help_Not_Opened_Caption");
    if (text.empty()) {
        text = name == kHelpFilePolish ? u"Nie można otworzyć pliku pomocy: " : u"The help file could not be opened: ";
    }
    messages.show(text + ToU16(path.empty() ? name : path), LookupCaption(captions, "Form1_Attention_Caption"),
                  MessageIcon::Error);
    return false;
}

}  // namespace vq
