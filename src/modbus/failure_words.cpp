/*
 * Turns a failure code into plain words by a linear search of one fixed table. FailureWords then
 * adds the number itself in brackets.
 */
#include "modbus/failure_words.h"

#include <array>
#include <utility>

#include "netcore/net_codes.h"
#include "platform/winsock_errors.h"

namespace {

using namespace platform;

// Sockets codes and the library's NET codes share one table keyed by value, and several codes can
// share the same words (WSAHOST_NOT_FOUND and WSANO_DATA). The declared count must grow with the
// entries, since the compiler rejects more initializers than elements.
constexpr std::array<std::pair<int32_t, std::string_view>, 22> kWords{{
    {WSAECONNREFUSED, "connection refused"},
    {WSAHOST_NOT_FOUND, "host name not found"},
    {WSANO_DATA, "host name not found"},
    {WSATRY_AGAIN, "host name lookup failed for now (name server not answering)"},
    {WSANO_RECOVERY, "host name lookup failed"},
    {WSAENETUNREACH, "no route to the controller"},
    {WSAEHOSTUNREACH, "no route to the controller"},
    {WSAEHOSTDOWN, "the controller's host is down"},
    {WSAENETDOWN, "the network is down"},
    {WSAETIMEDOUT, "no answer from the controller (connection timed out)"},
    {WSAECONNRESET, "connection reset by the controller"},
    {WSAECONNABORTED, "connection aborted"},
    {WSAENETRESET, "connection dropped by the network"},
    {WSAEADDRNOTAVAIL, "address not available on this machine"},
    {WSAEADDRINUSE, "local address already in use"},
    {WSAEACCES, "permission denied"},
    {WSAEMFILE, "too many open files"},
    {WSAENOBUFS, "out of buffer space"},
    {NET::kOpenTimeout, "no answer from the controller within the open time-out"},
    {NET::kIdleClosed, "the connection was idle"},
    {NET::kNotOpen, "the connection is not open"},
    {NET::kCouldNotOpen, "could not open a connection"},
}};

}  // namespace

// The first entry with an equal value wins. A code found nowhere in the table gives the fallback
// "error".
std::string_view FailureWordsOnly(int32_t code) {
    for (const auto& [value, words] : kWords)
        if (value == code) return words;
    return "error";
}

// A code missing from the table still shows its number, as "error (" followed by the code and ")".
std::string FailureWords(int32_t code) {
    return std::string(FailureWordsOnly(code)) + " (" + std::to_string(code) + ")";
}
