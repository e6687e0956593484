// The help command: which help page of the current language is shown (the help window shows it),
// and the desktop, which gets the links that leave the help.
#pragma once

#include <QUrl>

#include <string>
#include <vector>

#include "lang/caption_table.h"
#include "lang/messages.h"

namespace vq {

// Hands a link to the desktop (a web browser, a mail program) and does not wait for it; false
// when nothing took it.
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

// The help page of `captions`' language in the first of `folders` that holds it. When none holds
// it, a message names the file and the result is empty.
std::string FindHelpPage(const CaptionTable& captions, const std::vector<std::string>& folders, Messages& messages);

}  // namespace vq
