// The message boxes the core asks for; the windows implement it with real boxes, tests with a script.
#pragma once

#include <string>
#include <string_view>

namespace vq {

enum class MessageIcon { None, Error, Warning, Information, Question };

class Messages {
public:
    virtual ~Messages() = default;
    // A box with an OK button.
    virtual void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) = 0;
    // A Yes/No box with No as the default; true for Yes.
    virtual bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) = 0;
};

}  // namespace vq
