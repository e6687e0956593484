// Splits the bytes a host sends into the VQ's commands: "\r"-ended lines and the single
// bytes of the link check, and in the boot loader "u", "w", 0x01 + 128 bytes and 0x00.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vq::sim {

struct Command {
    enum class Kind { Line, LinkCheck, BootU, BootW, BootBlock, BootEnd };
    Kind kind = Kind::Line;
    // Line: the command without "\r", from its last "#" ("#MW003E"), or "AT+RST".
    // BootBlock: the 128 block bytes.
    std::string text;
};

inline constexpr std::size_t kFirmwareBlockSize = 128;
inline constexpr std::size_t kMaxLineLength = 64;

class Framer {
public:
    // Takes one byte; true when it completes a command, then in `out`.
    bool push(uint8_t byte, bool bootLoader, Command& out);
    // Forgets a partial line or block (on entering or leaving the boot loader).
    void reset();

private:
    std::string line_;
    bool overflow_ = false;  // the line grew past kMaxLineLength: dropped at its "\r"
    bool inBlock_ = false;
    std::string block_;
};

}  // namespace vq::sim
