// Whether a reply frame answers its request in the shape the Modbus
// Application Protocol gives it. A reply that does not (another function
// code, a byte count other than the request's quantity needs, a write echo of
// another address or quantity, a frame of another length) is shown but never
// applied, and its request stays waiting: a reply that disagrees with its
// request says nothing reliable about the controller. libmodbus checks its
// replies the same way before using them.
//
// Any thread may call.
#pragma once

#include <cstddef>

#include "modbus/modbus_frame.h"

enum class ReplyShape {
    Answer,     ///< the function's own reply, consistent with the request
    Exception,  ///< a well-formed exception reply to the request's function
    Malformed,  ///< anything else
};

/// `reply` holds `frameLength` bytes of one frame, header in host order.
ReplyShape ShapeOfReply(const ModbusTcpFrame& request, const ModbusTcpFrame& reply, std::size_t frameLength);
