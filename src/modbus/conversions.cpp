#include "modbus/conversions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

int32_t DecToBcd(int32_t pInteger) {
    // int64 so that the magnitude of the most negative number fits.
    int64_t rest = std::llabs(static_cast<int64_t>(pInteger)) % 100000000;
    uint32_t packed = 0;
    for (int place = 0; place < 8; ++place) {
        packed |= static_cast<uint32_t>(rest % 10) << (4 * place);
        rest /= 10;
    }
    return static_cast<int32_t>(packed);
}

int32_t OctToDec(std::string_view pOctValue) {
    std::string_view text = pOctValue.substr(0, std::min<std::size_t>(pOctValue.size(), 8));
    auto end = text.find_last_not_of(' ');
    text = end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
    // Right-justified in eight characters: the digits end at the units place,
    // and the leading blanks count as 0 digits.
    int32_t sum = 0;
    for (char c : text) {
        int32_t digit = (c >= '0' && c <= '9') ? c - '0' : 0;
        sum = sum * 8 + digit;
    }
    return sum;
}

std::string DecToHex(int32_t pInteger, int32_t pReturnSize) {
    int32_t width = std::clamp(pReturnSize, 0, 8);
    if (width == 0) return {};
    uint32_t value = static_cast<uint32_t>(pInteger);
    if (width < 8) value <<= 4 * (8 - width);  // the wanted digits to the top
    std::string text;
    for (int32_t j = 0; j < width; ++j) {
        uint32_t nibble = value >> 28;
        text += static_cast<char>(nibble < 10 ? nibble + 48 : nibble + 55);
        value <<= 4;
    }
    return text;
}

std::string OctalText(uint32_t number) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + number % 8));
        number /= 8;
    } while (number != 0);
    return digits;
}

// strtod_l rather than std::from_chars: the C++ library's floating-point
// from_chars brings in libm, which brackwater-cli would then load on every run
// for this one parse (`scripts/bench.sh cli`).
bool ParseDecimal(std::string_view text, double& value) {
    if (text.empty() || text.front() == '+' || std::isspace(static_cast<unsigned char>(text.front())) ||
        text.find_first_of("xXpP") != std::string_view::npos)
        return false;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = strtod_l(copy.c_str(), &end, cLocale);
    return end == copy.c_str() + copy.size() && errno != ERANGE;
}
