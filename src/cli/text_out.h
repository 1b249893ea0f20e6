// Where brackwater-cli's rows and messages go: a file descriptor (standard
// output or error), written with plain writes. Not an iostream: the first
// stream of a run sets up the C++ locale, which costs more than reading a word
// (about 0.1 ms of a run's 1.4 ms, `scripts/bench.sh cli`).
//
// One thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace cli {

class TextOut {
public:
    /// `buffered`: text waits for Flush (rows); otherwise each line is written once it ends (messages).
    TextOut(int fd, bool buffered) : fd_(fd), buffered_(buffered) {}
    ~TextOut() { Flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    TextOut& operator<<(std::string_view text);
    /// Writes what waits; false, with errno saying why, when some of it could not be written.
    bool Flush();

private:
    int fd_;
    bool buffered_;
    std::string waiting_;
};

}  // namespace cli
