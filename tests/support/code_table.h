// The table test of a domain's result codes: each code keeps the number the windows and vqtool
// show and its words, and every other number of a range has none, so a renumbering or a new code
// without its words fails.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/result_code.h"

namespace vq::test {

template <typename Code>
struct CodeRow {
    Code code;
    int number;
    const char* words;
};

template <typename Code, typename Words>
void ExpectCodeTable(const std::vector<CodeRow<Code>>& rows, Words words, int from, int to, const std::string& unknown) {
    std::map<int, std::string> known;
    for (const CodeRow<Code>& row : rows) {
        EXPECT_EQ(CodeNumber(row.code), row.number) << row.words;
        known[row.number] = row.words;
    }
    for (int n = from; n <= to; ++n) {
        const auto found = known.find(n);
        EXPECT_EQ(std::string(words(static_cast<Code>(n))), found == known.end() ? unknown : found->second) << n;
    }
}

}  // namespace vq::test
