// --json: machine-readable output of the commands that show something (info, settings, show,
// firmware list), the same fields their text gives, as one JSON object on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq::tool {

// A JSON object written field by field, in the order given.
class JsonObject {
public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, long long value);
    // Tenths as a number with one decimal (495 -> 49.5).
    JsonObject& tenths(std::string_view key, long long value);
    JsonObject& boolean(std::string_view key, bool value);
    JsonObject& object(std::string_view key, const JsonObject& value);
    JsonObject& array(std::string_view key, const std::vector<JsonObject>& values);
    JsonObject& texts(std::string_view key, const std::vector<std::string>& values);
    std::string str() const { return "{" + body_ + "}"; }

private:
    void key(std::string_view name);
    std::string body_;
};

// `text` as a JSON string: quotes, backslashes, control characters and every byte that is not
// printable ASCII escaped (device text may hold anything).
std::string JsonString(std::string_view text);

// The VQ's BCD clock (second, minute, hour, day, weekday, month, year) as "YYYY-MM-DDTHH:MM:SS".
std::string IsoClock(const uint8_t fields[7]);

// Whether `--json` is among the arguments; it is taken out of them.
bool TakeJsonFlag(std::vector<std::string>& args);

}  // namespace vq::tool
