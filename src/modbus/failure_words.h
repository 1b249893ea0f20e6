// Plain words for why a connection to the controller failed, as a Linux user
// says them ("connection refused", "host name not found"), followed by the
// library's code in brackets: "connection refused (10061)". The status line
// and the command line both speak from this one table; the library's own
// texts (NetErrorStr) stay in its trace.
//
// Any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Said when bytes from the controller's port are not Modbus TCP frames.
inline constexpr std::string_view kNotModbusWords = "the controller answered with data that is not Modbus TCP";

/// The words for a library code (negative) or a sockets code (positive)
/// without the code: "connection refused". Unknown codes give "error".
std::string_view FailureWordsOnly(int32_t code);

/// The words with the code in brackets: "connection refused (10061)".
std::string FailureWords(int32_t code);
