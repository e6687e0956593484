// The help command: the help file of the current language opened with the desktop's viewer.
#pragma once

#include <QUrl>

#include <string>
#include <vector>

#include "lang/caption_table.h"
#include "lang/messages.h"

namespace vq {

// Hands a file to the desktop's viewer and does not wait for it; false when no viewer took it.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual bool open(const QUrl& url) = 0;
};

// QDesktopServices::openUrl.
class DesktopHelpViewer : public HelpViewer {
public:
    bool open(const QUrl& url) override;
};

// Opens the help file of `captions`' language from the first of `folders` that holds it. When
// none holds it, or no viewer opens it, a message names the file. True when a viewer took it.
bool OpenHelp(const CaptionTable& captions, const std::vector<std::string>& folders, HelpViewer& viewer,
              Messages& messages);

}  // namespace vq
