// window_place: base64 of the window's geometry record, checked before use.
#include "base/window_place.h"

#include "base/file_edit.h"
#include "base/regular_file.h"

namespace vq {

namespace {

// Turns a geometry record into a line of base64 and back, and refuses a damaged line or record on
// reading. ReadWindowPlace caps the file's size, decodes the line and parses the head, but hands
// back the raw record, since the parsed fields serve only as a check there. SaveWindowPlace does
// not check the record, so a bad one is noticed at the next read.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kGeometryMagic = 0x01D9D0CB;
// magic, version, two rectangles, the screen number and the two flags
constexpr std::size_t kGeometryHead = 4 + 2 + 2 + 16 + 16 + 4 + 1 + 1;

// The inverse of kAlphabet: 'b' gives 1 + 26 = 27. The -1 also covers '=', so padding in the
// middle of the text is refused.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Each byte is widened before its shift, since a promoted int would overflow for a first byte of
// 0x80 or more.
uint32_t big32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeBase64Line(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    std::size_t padding = 0;
    // At most two signs are taken off; a third stays in the text and fails in sextet.
    while (!text.empty() && text.back() == '=' && padding < 2) {
        text.remove_suffix(1);
        ++padding;
    }
    // One character over a multiple of four carries 6 bits, too few for a byte. Padding, when
    // present, must complete the group: "QQ" and "QQ==" pass, "QQ=" does not.
    if (text.size() % 4 == 1 || (padding > 0 && (text.size() + padding) % 4 != 0)) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const int value = sextet(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // Only the low `held` bits still matter; older ones drop out in the cast or off the
            // top. For "QUI=", 16 and 20 make 1044, and 1044 >> 4 gives 65; adding 8 makes 66824,
            // and >> 2 leaves 66 in the low byte.
            out.push_back(static_cast<uint8_t>(bits >> held));
        }
    }
    // The bits left over must be zero, as an encoder writes them.
    if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
    return out;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes at the end count as zero, which gives the zero leftover bits the decoder
        // insists on. The single byte 65 becomes "QQ==".
        const uint32_t chunk = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

std::optional<WindowPlace> ParseWindowPlaceRecord(const std::vector<uint8_t>& record) {
    // The size test must come first: it covers the magic and every fixed offset read below, up to
    // 45. Longer records are accepted.
    if (record.size() < kGeometryHead || big32(record.data()) != kGeometryMagic) return std::nullopt;
    const unsigned major = (unsigned{record[4]} << 8) | record[5];
    if (major < 1 || major > 3) return std::nullopt;
    // The cast to signed keeps places left of or above the origin: 0xFFFFFFF6 becomes -10.
    auto field = [&](std::size_t at) { return static_cast<int32_t>(big32(record.data() + at)); };
    WindowPlace place;
    place.frameLeft = field(8);
    place.frameTop = field(12);
    place.frameRight = field(16);
    place.frameBottom = field(20);
    place.normalLeft = field(24);
    place.normalTop = field(28);
    place.normalRight = field(32);
    place.normalBottom = field(36);
    place.screen = field(40);
    place.maximized = record[44] != 0;
    place.fullScreen = record[45] != 0;
    // Equal edges pass, and so does screen -1.
    if (place.frameRight < place.frameLeft || place.frameBottom < place.frameTop ||
        place.normalRight < place.normalLeft || place.normalBottom < place.normalTop || place.screen < -1)
        return std::nullopt;
    return place;
}

std::optional<std::vector<uint8_t>> ReadWindowPlace(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, bytes, kWindowPlaceFileLimit)) return std::nullopt;
    std::optional<std::vector<uint8_t>> record =
        DecodeBase64Line(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The record is tested for presence before it is dereferenced.
    if (!record || !ParseWindowPlaceRecord(*record)) return std::nullopt;
    return record;
}

FileProblem SaveWindowPlace(const std::vector<uint8_t>& record, const std::string& path) {
    FileEdit file(path);
    // The decoder trims the newline as a blank. An empty record leaves only that newline, which
    // reads back as nullopt.
    file.replace(EncodeBase64(record) + "\n");
    return file.problem();
}

}  // namespace vq
