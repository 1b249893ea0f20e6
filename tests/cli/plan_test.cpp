// DL06 references with their views, the requests they become, and the words
// of each view. Addresses and words are literals from the DL06 memory map.
#include <gtest/gtest.h>

#include "modbus/dl06_reference.h"
#include "modbus/request_plan.h"
#include "modbus/value_view.h"

namespace dl06 {
namespace {

// Parses text into references. If the text does not parse, it records a failure naming the text
// and the error and returns an empty list.
std::vector<Reference> Refs(std::string_view text) {
    std::string error;
    auto refs = ParseReferences(text, error);
    EXPECT_TRUE(refs.has_value()) << text << ": " << error;
    return refs.value_or(std::vector<Reference>{});
}

// Expands each reference into one Item per word it covers, at consecutive addresses, all with the
// same value and name; V2000:real gives items at 1024 and 1025.
std::vector<Item> Items(std::string_view text, uint16_t value = 0) {
    std::vector<Item> items;
    for (const auto& r : Refs(text))
        for (uint16_t k = 0; k < r.words; ++k)
            items.push_back({r.table, static_cast<uint16_t>(r.address + k), value, r.name});
    return items;
}

// Writes each request as "function start quantity; ", so a coil read of 2000 from 0 becomes "1 0
// 2000; ".
std::string Summary(const std::vector<Request>& requests) {
    std::string out;
    for (const auto& r : requests)
        out += std::to_string(r.function) + " " + std::to_string(r.start) + " " + std::to_string(r.quantity) + "; ";
    return out;
}

// Type names are read in any case and numbers in octal against each type's base. X17 is 2048+15 =
// 2063, CT100 is 6400+64 = 6464 and GX10 is 8. A V address is the octal number itself (V41237 =
// 17055), and a B bit reference takes its word's address.
TEST(CliReferences, EveryTypeGetsItsAddressAndTable) {
    const std::vector<std::tuple<std::string, uint16_t, Table>> cases{{"X17", 2063, Table::DiscreteInputs},
                                                                      {"sp0", 3072, Table::DiscreteInputs},
                                                                      {"GX10", 8, Table::DiscreteInputs},
                                                                      {"Y17", 2063, Table::Coils},
                                                                      {"C1777", 4095, Table::Coils},
                                                                      {"T0", 6144, Table::Coils},
                                                                      {"CT100", 6464, Table::Coils},
                                                                      {"S10", 5128, Table::Coils},
                                                                      {"GY3777", 2047, Table::Coils},
                                                                      {"V2000", 1024, Table::HoldingRegisters},
                                                                      {"V41237", 17055, Table::HoldingRegisters},
                                                                      {"TA377", 255, Table::HoldingRegisters},
                                                                      {"cta0", 512, Table::HoldingRegisters},
                                                                      {"B2000.15", 1024, Table::HoldingRegisters}};
    for (const auto& [text, address, table] : cases) {
        const auto refs = Refs(text);
        ASSERT_EQ(refs.size(), 1u) << text;
        EXPECT_EQ(refs[0].address, address) << text;
        EXPECT_EQ(refs[0].table, table) << text;
    }
}

TEST(CliReferences, RangesCountInOctalAndBadTextIsNamed) {
    // Octal ranges skip 8 and 9: X6..X11 is X6, X7, X10 and X11, with X11 at 2048+9 = 2057.
    const auto range = Refs("x6..X11");
    ASSERT_EQ(range.size(), 4u);
    EXPECT_EQ(range[1].name, "X7");
    EXPECT_EQ(range[2].name, "X10");
    EXPECT_EQ(range[3].address, 2057);
    const auto pairs = Refs("V2000..V2004:REAL");  // a pair view steps by two words
    ASSERT_EQ(pairs.size(), 3u);
    // V2004 is octal 2004 = 1028, and its name has the type uppercased and the view lowercased.
    EXPECT_EQ(pairs[2].name, "V2004:real");
    EXPECT_EQ(pairs[2].address, 1028);
    // Each bad text must name its fault in under 200 bytes. V41237:real would need a word past the
    // end, and CTA200 is octal 128, one past CTA177. The 501-character input is echoed cut short
    // with "...".
    const std::vector<std::pair<std::string, std::string>> bad{{"Q5", "the memory type must be"},
                                                               {"X8", "octal number"},
                                                               {"X", "octal number"},
                                                               {"V177777", "V runs from V0 to V41237"},
                                                               {"CTA200", "CTA runs from CTA0 to CTA177"},
                                                               {"V41237:real", "run past the end"},
                                                               {"Y0..X3", "one type"},
                                                               {"Y7..Y0", "not above"},
                                                               {"V2000..", "a range needs its last reference"},
                                                               {"B2000.16", "a bit from 0 to 15"},
                                                               {"X0:hex", "views are for words"},
                                                               {"V2000:float", "bad view"},
                                                               {"", "the memory type must be"},
                                                               {std::string(500, 'Q') + "\n", "QQQ..."}};
    for (const auto& [text, why] : bad) {
        std::string error;
        EXPECT_FALSE(ParseReferences(text, error).has_value()) << text;
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_LT(error.size(), 200u);
    }
}

// Each case encodes the typed text into words and then shows those words. A plain V word is BCD,
// so 0x03E8 is stored as typed but shows nothing. 305419896 is 0x12345678, stored low word 0x5678
// first. In "ABC", A (0x41) goes in the low byte and B (0x42) in the high byte.
TEST(CliViews, EachViewHasItsWordsLowWordFirst) {
    const std::vector<std::tuple<std::string, std::string, std::vector<uint16_t>, std::string>> cases{
        {"V2000", "1234", {0x1234}, "1234"},
        {"V2000", "0x03E8", {0x03E8}, ""},  // written as it stands; not BCD when read
        {"V2000:dec", "65535", {0xFFFF}, "65535"},
        {"V2000:int", "-2", {0xFFFE}, "-2"},
        {"V2000:hex", "3e8", {0x03E8}, "0x03E8"},
        {"V2000:bin", "0b101", {0x0005}, "0b0000000000000101"},
        {"V2000:bcd32", "12345678", {0x5678, 0x1234}, "12345678"},
        {"V2000:dec32", "305419896", {0x5678, 0x1234}, "305419896"},
        {"V2000:int32", "-2", {0xFFFE, 0xFFFF}, "-2"},
        {"V2000:real", "3.14", {0xF5C3, 0x4048}, "3.14"},
        {"V2000:text:2", "ABC", {0x4241, 0x0043}, "ABC"},
        {"TA0", "99", {0x0099}, "99"}};
    for (const auto& [ref, typed, words, shown] : cases) {
        std::vector<uint16_t> encoded;
        std::string error;
        ASSERT_TRUE(EncodeValue(Refs(ref)[0], typed, encoded, error)) << ref << ": " << error;
        EXPECT_EQ(encoded, words) << ref;
        const auto value = ShowValue(Refs(ref)[0], words, error);
        EXPECT_EQ(value.value_or(""), shown) << ref;
    }
    std::string error;
    // A word with A or B nibbles yields no value, and the error is "not BCD".
    EXPECT_FALSE(ShowValue(Refs("V2000")[0], std::vector<uint16_t>{0x1A2B}, error).has_value());
    EXPECT_EQ(error, "not BCD");
    // In text, 0x0A41 gives A from the low byte and the newline 0x0A from the high byte, which is
    // shown escaped as \x0A.
    EXPECT_EQ(ShowValue(Refs("V2000:text:1")[0], std::vector<uint16_t>{0x0A41}, error), "A\\x0A");
}

// Each value outside its view is refused, and the message names the allowed range: 9999 for BCD,
// 0xFFFF for hex, the signed and unsigned 16-bit bounds, eight digits for bcd32, the float maximum
// for real, two characters per word for text, and 0 or 1 for a bit.
TEST(CliViews, ValuesOutOfTheirViewNameTheRange) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"V2000", "10000", "0 to 9999"},
        {"V2000", "0x10000", "0x0 to 0xFFFF"},
        {"V2000:int", "32768", "-32768 to 32767"},
        {"V2000:dec", "-1", "0 to 65535"},
        {"V2000:bcd32", "100000000", "0 to 99999999"},
        {"V2000:real", "1e39", "3.40282e+38"},
        {"V2000:text:1", "ABC", "up to 2 characters"},
        {"Y0", "2", "0 or 1"}};
    for (const auto& [ref, typed, range] : cases) {
        std::vector<uint16_t> words;
        std::string error;
        EXPECT_FALSE(EncodeValue(Refs(ref)[0], typed, words, error)) << ref << "=" << typed;
        EXPECT_NE(error.find(range), std::string::npos) << error;
    }
}

TEST(CliPlan, ContiguousReferencesShareRequestsWithinTheProtocolLimits) {
    std::vector<Item> items = Items("GY0..GY3777");  // 2048 coils: 2000 + 48, running on into Y0
    for (auto more : {"Y0", "C0", "X0..X7", "V2001", "V2000", "V2000", "SP0"}) {
        auto r = Items(more);
        items.insert(items.end(), r.begin(), r.end());
    }
    // Coils 0 to 2048 run on without a gap, so the read is cut at the 2000-coil limit into 2000
    // and 49. C0 at 3072 stands apart, requests are ordered by function, and the duplicate V2000
    // and the out-of-order V2001 merge into one read of two registers.
    EXPECT_EQ(Summary(PlanReads(items)), "1 0 2000; 1 2000 49; 1 3072 1; 2 2048 8; 2 3072 1; 3 1024 2; ");

    std::vector<Item> writes{Items("Y0", 1)[0], Items("V2000", 0x1234)[0], Items("V2001", 7)[0]};
    for (const auto& item : Items("C0..C11", 1)) writes.push_back(item);
    const auto requests = PlanWrites(writes);
    // A lone coil gets function 5, C0..C11 is ten coils in octal sent as one function 15, and the
    // two adjacent registers go in one function 16.
    EXPECT_EQ(Summary(requests), "5 2048 1; 15 3072 10; 16 1024 2; ");
    // Address 2048 is sent big-endian as 0x08 0x00, followed by 0xFF 0x00 for on.
    EXPECT_EQ(requests[0].Pdu(), (std::vector<uint8_t>{5, 0x08, 0x00, 0xFF, 0x00}));
    // After a byte count of 2, the ten set coils are packed low bit first: eight in 0xFF and two
    // in 0x03.
    EXPECT_EQ(requests[1].Pdu(), (std::vector<uint8_t>{15, 0x0C, 0x00, 0x00, 10, 2, 0xFF, 0x03}));
    // Quantity 2 and byte count 4 are followed by each word big-endian.
    EXPECT_EQ(requests[2].Pdu(), (std::vector<uint8_t>{16, 0x04, 0x00, 0x00, 2, 4, 0x12, 0x34, 0x00, 7}));
}

TEST(CliPlan, ShortRepliesAreRefused) {
    std::string error;
    // A function 3 read of 2 registers from 1024, carrying the name its errors use.
    const Request read{Table::HoldingRegisters, 3, 1024, 2, {}, "V2000..V2001"};
    EXPECT_EQ(ReadValues(read, std::vector<uint8_t>{3, 4, 0x12, 0x34, 0, 7}, error),
              (std::vector<uint16_t>{0x1234, 7}));
    // A reply whose byte count of 2 covers only one of the two registers is refused, and the error
    // names the request's range.
    EXPECT_FALSE(ReadValues(read, std::vector<uint8_t>{3, 2, 0x12, 0x34}, error).has_value());
    EXPECT_NE(error.find("V2000..V2001"), std::string::npos);
}

}  // namespace
}  // namespace dl06
