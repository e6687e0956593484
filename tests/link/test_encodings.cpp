// Field encodings: hex digits, reply parsers and command composers, checked against wire text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/encodings.h"

namespace vq {
namespace {

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Encodings, Hex4GivesFourUpperCaseDigits) {
    EXPECT_EQ(hex4(0), "0000");
    EXPECT_EQ(hex4(62), "003E");
    EXPECT_EQ(hex4(65535), "FFFF");
    EXPECT_EQ(hex4(0xABCDE), "BCDE");  // low 16 bits only
}

TEST(Encodings, HexPairValueCountsLettersFromUpperCase) {
    EXPECT_EQ(HexPairValue('3', 'E'), 62);
    EXPECT_EQ(HexPairValue('F', 'F'), 255);
    EXPECT_EQ(HexPairValue('0', '0'), 0);
    // A lower-case letter counts as its code minus 55 as well, so "3e" is not 62.
    EXPECT_EQ(HexPairValue('3', 'e'), static_cast<uint8_t>(3 * 16 + ('e' - 55)));
    EXPECT_NE(HexPairValue('3', 'e'), 62);
}

TEST(Encodings, MemoryBlockIsHashAndUpperCaseHexOnly) {
    std::string block = "#" + std::string(kMemoryBlockSize - 1, 'A');
    EXPECT_TRUE(IsMemoryBlock(U(block.c_str())));
    for (char bad : {'a', 'f', 'G', '#', ' ', '\0', '\x9b'}) {
        std::string b = block;
        b[kMemoryBlockSize - 1] = bad;
        EXPECT_FALSE(IsMemoryBlock(reinterpret_cast<const uint8_t*>(b.data()))) << int(bad);
    }
    EXPECT_TRUE(IsUpperHexText("0123456789ABCDEF"));
    EXPECT_FALSE(IsUpperHexText("0123456789abcdef"));
}

TEST(Encodings, ScanHexFieldsStopsAtFirstFieldWithoutDigit) {
    const int widths[] = {4, 4, 2};
    uint32_t v[3] = {7, 7, 7};
    struct Case {
        const char* text;
        int converted;
        uint32_t first, second;
    } cases[] = {
        {"003effff12", 3, 0x3E, 0xFFFF},
        {"003EGGGG12", 1, 0x3E, 7},  // junk in the second field
        {"3E", 1, 0x3E, 7},          // a short field converts what is there
        {" 3E 0001", 2, 0x3E, 1},    // blanks before a field are skipped
        {"xyz", 0, 7, 7},
        {"", 0, 7, 7},
    };
    for (const Case& c : cases) {
        v[0] = v[1] = v[2] = 7;
        EXPECT_EQ(ScanHexFields(c.text, widths, 3, v), c.converted) << c.text;
        EXPECT_EQ(v[0], c.first) << c.text;
        EXPECT_EQ(v[1], c.second) << c.text;
    }
}

TEST(Encodings, CountAndSettingsReplies) {
    int count = -1;
    EXPECT_TRUE(ParseCountReply(U("#003E"), 5, count));
    EXPECT_EQ(count, 62);
    EXPECT_TRUE(ParseCountReply(U("#003e"), 5, count));  // lower case converts in a reply field
    EXPECT_EQ(count, 62);
    EXPECT_FALSE(ParseCountReply(U("!003E"), 5, count));
    EXPECT_FALSE(ParseCountReply(U("#ZZZZ"), 5, count));
    // The VQ holds at most 62 results: a larger count does not convert and leaves the value.
    count = 7;
    EXPECT_FALSE(ParseCountReply(U("#003F"), 5, count));
    EXPECT_FALSE(ParseCountReply(U("#FFFF"), 5, count));
    EXPECT_EQ(count, 7);
    // Exactly "#" and four digits: the length bounds the scan, and a late version reply, a
    // blank or a short number is no count.
    for (const char* notACount : {"#4.73", "# 03E", "#03E ", "#+03E", "#0x3E"}) {
        EXPECT_FALSE(ParseCountReply(U(notACount), 5, count)) << notACount;
        EXPECT_FALSE(IsCountReply(U(notACount), 5)) << notACount;
    }
    EXPECT_FALSE(ParseCountReply(U("#003E"), 3, count));
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(IsCountReply(U("#000C"), 5));
    EXPECT_TRUE(IsCountReply(U("#FFFF"), 5)) << "a count reply, though no count";

    int minutes = -1, word = -1;
    EXPECT_TRUE(ParseSettingsReply(U("#000A00ff"), 9, minutes, word));
    EXPECT_EQ(minutes, 10);
    EXPECT_EQ(word, 255);
    EXPECT_FALSE(ParseSettingsReply(U("#000A    "), 9, minutes, word));  // one field only
    EXPECT_FALSE(ParseSettingsReply(U("#000A 0FF"), 9, minutes, word));  // a blank is no digit
}

TEST(Encodings, ClockReplyCountsFieldsAndKeepsBcdDigits) {
    DeviceClock clock;
    EXPECT_EQ(ParseClockReply(U("#59301224051124"), 15, clock), 7);
    EXPECT_EQ(clock.fields[0], 0x59);
    EXPECT_EQ(clock.fields[2], 0x12);
    EXPECT_EQ(clock.fields[6], 0x24);
    EXPECT_EQ(ParseClockReply(U("#593012XX051124"), 15, clock), 3);
    EXPECT_EQ(ParseClockReply(U("#5930 2XX051124"), 15, clock), 2);  // a field is both digits
}

TEST(Encodings, PrinterReplyGivesTwelveUpperCaseDigits) {
    std::string address;
    EXPECT_TRUE(ParsePrinterReply(U("#00a1:b2:0c0d0e"), 15, address));
    EXPECT_EQ(address, "00A1B20C0D0E");
    // Every field with all its digits: a short one, or a late clock reply, is no address.
    address = "kept";
    EXPECT_FALSE(ParsePrinterReply(U("#1:2:3         "), 15, address));
    EXPECT_FALSE(ParsePrinterReply(U("#30451205030322"), 15, address));
    EXPECT_FALSE(IsPrinterReply(U("#00A1:B2:0C0D0 "), 15));
    EXPECT_EQ(address, "kept");
    EXPECT_FALSE(ParsePrinterReply(U("#00A1-B2:0C0D0E"), 15, address));
    EXPECT_FALSE(ParsePrinterReply(U("#00A1:B2:"), 9, address));
}

TEST(Encodings, LiveSampleNeedsTheHash) {
    LiveSample s;
    EXPECT_EQ(ParseLiveSample(U("#0101F40200"), 11, s), 3);
    EXPECT_EQ(s.flags, 1);
    EXPECT_EQ(s.channel1, 0x01F4);
    EXPECT_EQ(s.channel2, 0x0200);
    EXPECT_EQ(ParseLiveSample(U("           "), 11, s), 0);
    EXPECT_EQ(ParseLiveSample(U("x0101F40200"), 11, s), 0);
    EXPECT_EQ(ParseLiveSample(U("#02"), 3, s), 1);
}

std::string ResultRecordText() {
    // number 1; 6 time bytes; 19 words; device byte, good.
    std::string t = "#0001" "050403020118";
    for (int i = 0; i < 19; ++i) t += hex4(static_cast<uint32_t>(0x0100 + i));
    t += "7F" "01";
    return t;
}

TEST(Encodings, ResultRecordIsStoredLittleEndian) {
    std::string text = ResultRecordText();
    ASSERT_EQ(text.size(), kResultRecordSize);
    MeasurementRecord r;
    ASSERT_TRUE(ParseResultRecord(U(text), text.size(), r));
    uint8_t bytes[kRecordSize];
    PackRecord(r, bytes);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(r.second, 5);
    EXPECT_EQ(r.year, 0x18);
    EXPECT_EQ(bytes[8], 0x00);  // channel1.phaseA = 0x0100
    EXPECT_EQ(bytes[9], 0x01);
    EXPECT_EQ(r.channel2.vacuum, 0x0100 + 13);
    EXPECT_EQ(r.deviceWord3, 0x0100 + 18);
    EXPECT_EQ(r.deviceByte, 0x7F);
    EXPECT_EQ(r.good, 1);
}

TEST(Encodings, ResultRecordNeedsAllFields) {
    std::string text = ResultRecordText();
    MeasurementRecord r;
    r.number = 77;
    std::string broken = text;
    broken[95] = 'G';  // the last field has no digit
    EXPECT_FALSE(ParseResultRecord(U(broken), broken.size(), r));
    EXPECT_EQ(r.number, 77);  // untouched
    EXPECT_FALSE(ParseResultRecord(U(text), 95, r));  // the last field cut off
    std::string blanks(kResultRecordSize, ' ');
    EXPECT_FALSE(ParseResultRecord(U(blanks), blanks.size(), r));
}

TEST(Encodings, MemoryBlockDecodesPairByPair) {
    std::string block = "#";
    for (std::size_t i = 0; i < kSlotSize; ++i) {
        static const char d[] = "0123456789ABCDEF";
        block += d[(i * 7 % 256) >> 4];
        block += d[(i * 7 % 256) & 15];
    }
    ASSERT_EQ(block.size(), kMemoryBlockSize);
    RecordSlot slot{};
    DecodeMemoryBlock(U(block), slot);
    for (std::size_t i = 0; i < kSlotSize; ++i) ASSERT_EQ(slot[i], i * 7 % 256) << i;
}

TEST(Encodings, Composers) {
    EXPECT_EQ(ComposeMemoryCountWrite(0), "#MW0000\r");
    EXPECT_EQ(ComposeMemoryCountWrite(62), "#MW003E\r");
    EXPECT_EQ(ComposeSettingsWrite(10, 0xABC), "#PW000A0ABC\r");
    EXPECT_EQ(ComposeClockWrite({5, 30, 12, 24, 0, 11, 24}), "#TW05301224001124\r");
    EXPECT_EQ(ComposePrinterAddressWrite("00A1B20C0D0E"), "#PMW00A1B20C0D0E\r");
}

}  // namespace
}  // namespace vq
