// Helpers of the language tests: a message seam that records what it was asked to show, and
// language files written as UTF-16 LE bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lang/messages.h"

namespace vq::test {

struct ShownMessage {
    std::u16string text;
    std::u16string title;
    MessageIcon icon;
};

class RecordingMessages : public Messages {
public:
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        shown.push_back({std::u16string(text), std::u16string(title), icon});
    }
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        shown.push_back({std::u16string(text), std::u16string(title), icon});
        return false;
    }
    std::vector<ShownMessage> shown;
};

// The bytes of a language file: a BOM, then every code unit low byte first.
inline std::vector<uint8_t> Utf16LeFile(std::u16string_view text) {
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

}  // namespace vq::test
