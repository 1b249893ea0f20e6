#include "modbus/reply_check.h"

#include <cstdint>

namespace {

/// Bytes of a frame before its data: MBAP header and function code.
constexpr std::size_t kBeforeData = ModbusTcpFrame::kDataOffset;
/// An exception reply carries one data byte, its code; a write reply echoes four.
constexpr std::size_t kExceptionLength = kBeforeData + 1;
constexpr std::size_t kEchoLength = kBeforeData + 4;

uint16_t Word(const ModbusTcpFrame& frame, std::size_t n) {
    return static_cast<uint16_t>((frame.DataByte(n) << 8) | frame.DataByte(n + 1));
}

/// The byte count a read of `function` with `quantity` must carry; 0 for other functions.
std::size_t ExpectedByteCount(uint8_t function, uint16_t quantity) {
    switch (function) {
        case 1:  // read coils
        case 2:  // read discrete inputs
            return (quantity + 7u) / 8u;
        case 3:  // read holding registers
        case 4:  // read input registers
            return 2u * quantity;
        default:
            return 0;
    }
}

bool EchoMatches(const ModbusTcpFrame& request, const ModbusTcpFrame& reply, std::size_t frameLength) {
    if (frameLength != kEchoLength) return false;
    for (std::size_t n = 1; n <= 4; ++n)
        if (reply.DataByte(n) != request.DataByte(n)) return false;
    return true;
}

}  // namespace

ReplyShape ShapeOfReply(const ModbusTcpFrame& request, const ModbusTcpFrame& reply, std::size_t frameLength) {
    const uint8_t function = request.FunctionCode();
    if (reply.FunctionCode() == (function | 0x80))
        return frameLength == kExceptionLength ? ReplyShape::Exception : ReplyShape::Malformed;
    if (reply.FunctionCode() != function || frameLength <= kBeforeData) return ReplyShape::Malformed;
    switch (function) {
        case 1:
        case 2:
        case 3:
        case 4: {
            const std::size_t count = reply.DataByte(1);
            const bool fits =
                count == ExpectedByteCount(function, Word(request, 3)) && frameLength == kBeforeData + 1 + count;
            return fits ? ReplyShape::Answer : ReplyShape::Malformed;
        }
        case 5:   // write single coil: the reply echoes address and value
        case 6:   // write single register
        case 15:  // write multiple coils: the reply echoes address and quantity
        case 16:  // write multiple registers
            return EchoMatches(request, reply, frameLength) ? ReplyShape::Answer : ReplyShape::Malformed;
        default:
            return ReplyShape::Answer;  // a function this client does not send: its shape is its own
    }
}
