// The about box's texts.
#include "app_env/about.h"

namespace vq {

namespace {

// The caption of `key`, or the English text when the language file has none.
std::string Text(const CaptionTable& captions, const char* key, const char* english) {
    const std::u16string text = LookupCaption(captions, std::string_view(key));
    return text.empty() ? english : ToUtf8(text);
}

}  // namespace

std::string VersionLine(const CaptionTable& captions) {
    return "VQ-SERVICE " + Text(captions, "Form2_Version_Caption", "version") + " " + kProgramVersion + " " +
           std::to_string(sizeof(void*) * 8) + "-bit";
}

std::u16string AboutTitle(const CaptionTable& captions) {
    return ToU16(Text(captions, "Form2_Caption", kAboutTitle));
}

std::vector<std::string> AboutTexts(const CaptionTable& captions, const std::string& workFolder) {
    return {VersionLine(captions) + "\r\n", Text(captions, "Form2_Notice_Caption", kMakerNotice) + "\r\n",
            std::string("e-mail: ") + kContactAddress + "\r\n",
            Text(captions, "Form2_Program_Directory_Caption", "Program directory:") + "\r\n" + workFolder};
}

}  // namespace vq
