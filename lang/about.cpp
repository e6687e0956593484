// The about box's texts.
#include "lang/about.h"

namespace vq {

// Puts together the about box's texts, the word size worked out from the pointer size: 8-byte
// pointers times 8 give "64-bit".
std::string VersionLine() {
    return std::string("VQ-SERVICE version ") + kProgramVersion + " " + std::to_string(sizeof(void*) * 8) + "-bit";
}

std::vector<std::string> AboutTexts(const std::string& workFolder) {
    return {VersionLine() + "\r\n", std::string(kMakerNotice) + "\r\n",
            std::string("e-mail: ") + kContactAddress + "\r\n", "Program directory:\r\n" + workFolder};
}

}  // namespace vq
