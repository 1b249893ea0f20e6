/*
 * Collects text and writes it to the descriptor: messages go out whenever the collected text ends
 * a line, rows wait for Flush or the destructor.
 */
#include "cli/text_out.h"

#include <unistd.h>

#include <cerrno>

namespace cli {

TextOut& TextOut::operator<<(std::string_view text) {
    waiting_.append(text);
    if (!buffered_ && waiting_.ends_with('\n')) Flush();  // a message goes out whole, in one write
    return *this;
}

bool TextOut::Flush() {
    std::size_t done = 0;
    while (done < waiting_.size()) {
        // Partial writes continue from where they stopped; EINTR retries, and a failure drops the
        // rest, keeping errno.
        const ssize_t wrote = ::write(fd_, waiting_.data() + done, waiting_.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = EIO;
            const int why = errno;
            waiting_.clear();
            errno = why;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    waiting_.clear();
    return true;
}

}  // namespace cli
