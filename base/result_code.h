// Result codes. Each domain (the download, the device settings, the programming, the link's open
// and exchange) names its codes in an enum class whose values are the numbers the windows show
// after "Form1_Comm_Error_Caption" and vqtool prints; CodeNumber gives that number.
#pragma once

#include <type_traits>

namespace vq {

template <typename Code>
    requires std::is_enum_v<Code>
constexpr int CodeNumber(Code code) {
    return static_cast<int>(code);
}

}  // namespace vq
