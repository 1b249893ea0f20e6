/*
 * Covers the number conversions used for controller references and values: BCD packing in both
 * directions, octal reference text to a number, fixed-width upper-case hex, strict C-locale
 * decimal parsing, and Modbus exception names. Each function is checked on its own arguments,
 * including out-of-range, blank and malformed input.
 */
#include "modbus/conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "modbus/exception_names.h"

namespace {

// Each decimal digit takes one nibble, so 1234 gives 0x1234. The result is a plain int holding
// that bit pattern, which is why 0x9999 equals 39321.
TEST(DecToBcd, EncodesDecimalDigitsAsNibbles) {
    EXPECT_EQ(DecToBcd(0), 0);
    EXPECT_EQ(DecToBcd(1234), 0x1234);
    EXPECT_EQ(DecToBcd(9999), 0x9999);
    EXPECT_EQ(DecToBcd(9999), 39321);
    EXPECT_EQ(DecToBcd(12345678), 0x12345678);
    // 99999999 fills all 32 bits, so the result is compared as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(DecToBcd(99999999)), 0x99999999u);
}

// Only the lowest eight digits are kept: 123456789 gives 23456789, and 100000000 gives 00000000.
TEST(DecToBcd, KeepsTheLowestEightDigits) {
    EXPECT_EQ(DecToBcd(123456789), 0x23456789);
    EXPECT_EQ(DecToBcd(100000000), 0);
}

// The sign is dropped. The magnitude of the lowest int32, 2147483648, does not fit an int32, yet
// it is still encoded, cut to 47483648.
TEST(DecToBcd, NegativeNumbersAreEncodedByTheirMagnitude) {
    EXPECT_EQ(DecToBcd(-1), 0x1);
    EXPECT_EQ(DecToBcd(-1234), 0x1234);
    EXPECT_EQ(DecToBcd(-32768), 0x32768);                                  // the lowest VMemValue
    EXPECT_EQ(DecToBcd(std::numeric_limits<int32_t>::min()), 0x47483648);  // 2147483648, cut to 8 digits
}

// The high byte comes first: 0x12 and 0x34 give 12 times 100 plus 34, which is 1234.
TEST(BcdToDec, DecodesTwoPackedBytes) {
    EXPECT_EQ(BcdToDec(0x00, 0x00), 0);
    EXPECT_EQ(BcdToDec(0x12, 0x34), 1234);
    EXPECT_EQ(BcdToDec(0x99, 0x99), 9999);
    EXPECT_EQ(BcdToDec(0x20, 0x20), 2020);
}

// For 0xFF, each byte is 15 times 10 plus 15, or 165, so the result is 165 times 100 plus 165,
// which is 16665.
TEST(BcdToDec, NibblesAboveNineCountWithTheirValue) {
    EXPECT_EQ(BcdToDec(0xFF, 0xFF), 16665);
    EXPECT_EQ(BcdToDec(0x0A, 0x00), 1000);
    EXPECT_EQ(BcdToDec(0x00, 0x0B), 11);
}

TEST(OctToDec, ReadsOctalDigits) {
    EXPECT_EQ(OctToDec("17"), 15);
    EXPECT_EQ(OctToDec("1777"), 1023);
    EXPECT_EQ(OctToDec("0"), 0);
    EXPECT_EQ(OctToDec("77777777"), 16777215);  // 8^8 - 1
}

// The text is right-aligned in eight places, with blanks read as zero digits, so "1 7" is octal
// 107, which is 71.
TEST(OctToDec, BlanksCountAsZeroDigits) {
    EXPECT_EQ(OctToDec(""), 0);
    EXPECT_EQ(OctToDec("        "), 0);
    EXPECT_EQ(OctToDec("17      "), 15);  // trailing blanks move to the front
    EXPECT_EQ(OctToDec("  17"), 15);
    EXPECT_EQ(OctToDec("1 7"), 71);  // 1*64 + 0*8 + 7
}

// "V2000" reads as octal 02000, which is 1024. Digits 8 and 9 keep their value, so "18" is 8 plus
// 8, which is 16.
TEST(OctToDec, LettersCountAsZeroAndEightNineKeepTheirValue) {
    EXPECT_EQ(OctToDec("X7"), 7);
    EXPECT_EQ(OctToDec("V2000"), 1024);
    EXPECT_EQ(OctToDec("18"), 16);
    EXPECT_EQ(OctToDec("9"), 9);
    EXPECT_EQ(OctToDec("99"), 81);
}

// Only the first eight characters count, so the result is octal 10000000, which is 8 to the 7th.
TEST(OctToDec, TextLongerThanEightIsCut) {
    EXPECT_EQ(OctToDec("123456701"), OctToDec("12345670"));
    EXPECT_EQ(OctToDec("1000000077"), 2097152);  // "10000000"
}

// Only the low four bits per digit are written: 300 is 0x12C, so width 2 gives "2C", and -1 shows
// its two's-complement bits.
TEST(DecToHex, WritesTheLowBitsInUpperCase) {
    EXPECT_EQ(DecToHex(0, 2), "00");
    EXPECT_EQ(DecToHex(255, 2), "FF");
    EXPECT_EQ(DecToHex(10, 2), "0A");
    EXPECT_EQ(DecToHex(300, 2), "2C");
    EXPECT_EQ(DecToHex(-1, 4), "FFFF");
    EXPECT_EQ(DecToHex(0x1234ABCD, 8), "1234ABCD");
    EXPECT_EQ(DecToHex(-2, 8), "FFFFFFFE");
}

// A width of zero or less gives an empty string, and widths above eight are capped at eight.
TEST(DecToHex, UnusualWidthsStayWithinEightDigits) {
    EXPECT_EQ(DecToHex(0xABC, 3), "ABC");
    EXPECT_EQ(DecToHex(0x12, 1), "2");
    EXPECT_EQ(DecToHex(0x12, 0), "");
    EXPECT_EQ(DecToHex(0x12, -5), "");
    EXPECT_EQ(DecToHex(0x12, 12), "00000012");
}

TEST(ParseDecimal, TakesWholeDecimalNumbersInTheCLocaleOnly) {
    // A locale with a decimal comma must not change parsing: the point is still accepted and
    // "3,14" is refused. The locale is set back to "C" at the end.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed, a decimal comma must not matter
    for (const auto& [text, expected] :
         std::vector<std::pair<std::string_view, double>>{{"3.14", 3.14}, {"-2e5", -2e5}, {"0", 0}, {".5", 0.5}}) {
        double value = 1;
        EXPECT_TRUE(ParseDecimal(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    for (std::string_view refused : {"", "+1", " 1", "1 ", "3,14", "0x10", "1e400", "1.5.2", "pi"}) {
        double value = 0;
        EXPECT_FALSE(ParseDecimal(refused, value)) << refused;
    }
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

// Known codes come out as a two-digit upper-case hex code followed by their name. A function byte
// counts as an exception when its high bit is set, as in 0x83.
TEST(ExceptionNames, StandardCodesAreNamedAndOthersSaySo) {
    EXPECT_EQ(modbus::DescribeException(0x02), "02 Illegal Data Address");
    EXPECT_EQ(modbus::DescribeException(0x0B), "0B Gateway Target Device Failed to Respond");
    EXPECT_EQ(modbus::ExceptionName(0x07), "Unknown Exception");
    EXPECT_TRUE(modbus::IsExceptionFunction(0x83));
    EXPECT_FALSE(modbus::IsExceptionFunction(0x03));
}
