// The test report's own texts in English: what a language file that lacks a report key shows, so
// a report is never printed with blank headings. The shipped english.lang holds the same texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lang/caption_table.h"

namespace vq {

struct ReportTextEntry {
    std::string_view key;
    std::u16string_view english;
};

std::span<const ReportTextEntry> ReportTexts();

// The loaded language's text of `key`; the English text when the language lacks a report key.
std::u16string ReportCaption(const CaptionTable& captions, std::string_view key);

}  // namespace vq
