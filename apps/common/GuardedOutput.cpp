#include "GuardedOutput.h"

#include <cerrno>

namespace zarnik::cli {

std::streamsize GuardedOutput::xsputn(const char* text, std::streamsize count) {
    if (!failure_) {
        errno = 0;
        target_.write(text, count);
        noteFailure();
    }
    return count;
}

GuardedOutput::int_type GuardedOutput::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const char character = traits_type::to_char_type(c);
        xsputn(&character, 1);
    }
    return traits_type::not_eof(c);
}

int GuardedOutput::sync() {
    if (!failure_) {
        errno = 0;
        target_.flush();
        noteFailure();
    }
    return 0;
}

void GuardedOutput::noteFailure() {
    // The failing write of the stream beneath left its reason in errno; a stream that keeps
    // none failed with an input/output error.
    if (!target_) {
        failure_ = errno != 0 ? errno : EIO;
    }
}

}  // namespace zarnik::cli
