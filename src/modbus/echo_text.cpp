/*
 * Copies typed text byte by byte into an escaped, printable one-line form, stopping after `most`
 * input bytes.
 */
#include "modbus/echo_text.h"

#include <fmt/format.h>

std::string EchoText(std::string_view text, std::size_t most) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cut counts input bytes, not output characters: with most 3, "a<tab>bcd" gives
        // "a\tb...", so the result can be longer than `most`.
        if (i == most) return out + "...";
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\' || c == '"')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7F)
            out += fmt::format("\\x{:02X}", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}
