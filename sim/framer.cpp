// Command framing of the simulated VQ.
#include "sim/framer.h"

namespace vq::sim {

// Gathers host bytes into commands, keeping partial input between calls of push. The caller states
// the mode with each byte. Lines and blocks have separate buffers that survive a mode change, so
// reset has to be called there, or old bytes would join the next command.
void Framer::reset() {
    line_.clear();
    overflow_ = false;
    inBlock_ = false;
    block_.clear();
}

bool Framer::push(uint8_t byte, bool bootLoader, Command& out) {
    if (bootLoader) {
        if (inBlock_) {
            block_ += static_cast<char>(byte);
            if (block_.size() < kFirmwareBlockSize) return false;
            out = {Command::Kind::BootBlock, block_};
            inBlock_ = false;
            block_.clear();
            return true;
        }
        switch (byte) {
        case 'u': out = {Command::Kind::BootU, "u"}; return true;
        case 'w': out = {Command::Kind::BootW, "w"}; return true;
        case 0x01: inBlock_ = true; block_.clear(); return false;
        case 0x00: out = {Command::Kind::BootEnd, "end"}; return true;
        default: return false;  // the boot loader ignores anything else
        }
    }
    // Answered even in the middle of a line, which then continues as if the byte had not come.
    if (byte == '?') {
        out = {Command::Kind::LinkCheck, "?"};
        return true;
    }
    if (byte != '\r') {
        if (line_.size() < kMaxLineLength) {
            line_ += static_cast<char>(byte);
        } else {
            overflow_ = true;
        }
        return false;
    }
    // Copied and cleared first, so every return below leaves the framer ready for a new line.
    const std::string line = line_;
    const bool dropped = overflow_;
    line_.clear();
    overflow_ = false;
    if (dropped) return false;
    const std::string reset = "AT+RST";
    // Only the ending counts, so stray bytes before the reset command do no harm.
    if (line.size() >= reset.size() && line.compare(line.size() - reset.size(), reset.size(), reset) == 0) {
        out = {Command::Kind::Line, reset};
        return true;
    }
    // "12#A#MW003E" gives "#MW003E"; a line without "#" is ignored.
    const std::size_t hash = line.rfind('#');
    if (hash == std::string::npos) return false;
    out = {Command::Kind::Line, line.substr(hash)};
    return true;
}

}  // namespace vq::sim
