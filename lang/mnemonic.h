// The captions of menus, menu items, buttons and check boxes carry their keyboard letter as "&"
// before it ("&Print..."; "&&" is an ampersand). Wherever such a text is shown outside its
// control (a window title, the table, a printed page, the command line) the marks go.
#pragma once

#include <string>
#include <string_view>

namespace vq {

// The text as read: each "&" that marks a letter dropped, "&&" shown as one "&".
std::u16string WithoutMnemonic(std::u16string_view text);

// The marked letter in lower case, or 0 when the text marks none.
char16_t MnemonicOf(std::u16string_view text);

}  // namespace vq
