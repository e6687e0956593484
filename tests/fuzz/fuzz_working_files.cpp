// The files of the working folder as anyone may leave them: the known-VQ list (vq_devices), the
// working values (kryteria), the language choice with the languages folder the chooser lists,
// the container key and the update-server settings text. The first byte picks the file, the
// rest is its contents (for the languages: one file name a line, then the choice). Each reader
// ends, and what it gives back is within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "container/container.h"
#include "lang/caption_table.h"
#include "lang/language_choice.h"
#include "link/known_devices.h"
#include "measure/record.h"
#include "tests/fuzz/fuzz_support.h"

using vq::fuzz::Check;
namespace fs = std::filesystem;

namespace {

struct CountedMessages : vq::Messages {
    int shown = 0;
    void show(std::u16string_view, std::u16string_view, vq::MessageIcon) override { ++shown; }
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return false; }
};

void Write(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The chooser's listing over names from the input, then the choice read and its language loaded.
void Languages(const std::string& folder, const uint8_t* data, std::size_t size) {
    const std::string languages = folder + "/languages";
    std::error_code ec;
    fs::remove_all(languages, ec);
    fs::create_directory(languages, ec);
    std::size_t at = 0;
    for (int files = 0; files < 8 && at < size; ++files) {
        std::size_t end = at;
        while (end < size && data[end] != '\n') ++end;
        std::string name(reinterpret_cast<const char*>(data + at), end - at);
        at = end + 1;
        // A file name of the folder: no separator, no NUL, not empty, not too long.
        if (name.empty() || name.size() > 200 || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos || name == "." || name == "..")
            continue;
        const uint8_t text[] = {'A', 0, '=', 0, 'B', 0};
        Write(languages + "/" + name, text, name.size() % 2 ? sizeof text : 0);
    }
    for (const std::string& file : vq::ListLanguageFiles(folder)) {
        Check(file.size() > 5 && file.compare(file.size() - 5, 5, ".lang") == 0);
        Check(fs::is_regular_file(languages + "/" + file));
        Check(vq::LanguageNameOfFile(file).size() <= vq::kMaxLanguageName);
    }
    const std::string choice = folder + "/" + vq::kLanguageChoiceFile;
    if (at < size) Write(choice, data + at, size - at);
    else fs::remove(choice, ec);
    vq::CaptionTable table;
    CountedMessages messages;
    const vq::LoadLanguageResult result = vq::LoadLanguage(table, messages, folder);
    if (result == vq::LoadLanguageResult::Loaded) {
        Check(table.languageName.find('/') == std::string::npos);
        Check(table.languageName.find("..") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string folder = vq::fuzz::ScratchFolder("fuzz_working_files");
    if (size == 0) return 0;
    const uint8_t* body = data + 1;
    const std::size_t bodySize = size - 1;
    const std::string path = folder + "/file";
    switch (data[0] % 5) {
    case 0: {
        Write(path, body, bodySize);
        const vq::KnownDeviceList list = vq::ReadKnownDevices(path);
        Check(list.devices.size() <= vq::kMaxKnownDevices);
        for (const vq::KnownDevice& d : list.devices) Check(!d.name.empty() && d.name.size() <= vq::kMaxDeviceName);
        break;
    }
    case 1: {
        Write(path, body, bodySize);
        vq::WorkingValues wv;
        vq::ReadCriteria(wv, path);
        vq::RateRecord(vq::MeasurementRecord{}, wv);
        break;
    }
    case 2:
        Languages(folder, body, bodySize);
        break;
    case 3: {
        Write(path, body, bodySize);
        const std::optional<vq::ContainerKey> key = vq::ReadContainerKey(path);
        Check(!key || bodySize >= 32);
        break;
    }
    case 4: {
        vq::ServerSettings settings;
        vq::SplitServerSettings(std::string(reinterpret_cast<const char*>(body), bodySize), settings);
        for (const std::u16string* s : {&settings.UpdateUserName, &settings.UpdatePassword, &settings.UpdateServer,
                                        &settings.UpdateDirectory})
            Check(s->size() <= 63);
        break;
    }
    }
    return 0;
}
