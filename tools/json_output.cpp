// The JSON output of vqtool.
#include "tools/json_output.h"

#include <cstdio>

#include "tools/tool_options.h"

namespace vq::tool {

// Builds JSON as text, without a tree: each JsonObject method appends one finished field to body_
// and returns the object so that calls can be chained. Names and string values pass through
// JsonString, and str() adds the outer braces, so a nested object is copied in as it stands at
// that moment. Field names are not checked for duplicates.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void JsonObject::key(std::string_view name) {
    // An empty body means this is the first field, so no comma; each field method must therefore
    // call key() before it writes its value.
    if (!body_.empty()) body_ += ", ";
    body_ += JsonString(name) + ": ";
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
    key(name);
    body_ += JsonString(value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view name, long long value) {
    key(name);
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::tenths(std::string_view name, long long value) {
    key(name);
    char text[32];
    // The sign is written apart because integer division drops it for small values: -5 / 10 is 0,
    // yet -5 must give -0.5.
    std::snprintf(text, sizeof text, "%s%lld.%lld", value < 0 ? "-" : "", (value < 0 ? -value : value) / 10,
                  (value < 0 ? -value : value) % 10);
    body_ += text;
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
    key(name);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::object(std::string_view name, const JsonObject& value) {
    key(name);
    body_ += value.str();
    return *this;
}

JsonObject& JsonObject::array(std::string_view name, const std::vector<JsonObject>& values) {
    key(name);
    body_ += "[";
    for (std::size_t i = 0; i < values.size(); ++i) body_ += (i ? ", " : "") + values[i].str();
    body_ += "]";
    return *this;
}

JsonObject& JsonObject::texts(std::string_view name, const std::vector<std::string>& values) {
    key(name);
    body_ += "[";
    for (std::size_t i = 0; i < values.size(); ++i) body_ += (i ? ", " : "") + JsonString(values[i]);
    body_ += "]";
    return *this;
}

std::string IsoClock(const uint8_t f[7]) {
    char text[32];
    // Each BCD byte holds two decimal digits, so printing it in hexadecimal shows them directly:
    // 0x59 gives 59. The weekday f[4] is left out, and the century is fixed at 20.
    std::snprintf(text, sizeof text, "20%02X-%02X-%02XT%02X:%02X:%02X", f[6], f[5], f[3], f[2], f[1], f[0]);
    return text;
}

bool TakeJsonFlag(std::vector<std::string>& args) { return TakeFlag(args, "--json"); }

}  // namespace vq::tool
