#include "zarnik/core/Error.h"

#include <string>

namespace zarnik::core {
namespace {

template <class Kind>
void rethrowAs(const Error& error, const std::string& message) {
    if (dynamic_cast<const Kind*>(&error) != nullptr) {
        throw Kind(message);
    }
}

}  // namespace

void rethrowNamingFile(const Error& error, std::string_view file) {
    const std::string message = std::string(file) + ": " + error.what();
    rethrowAs<TypeError>(error, message);
    rethrowAs<RangeError>(error, message);
    rethrowAs<StateError>(error, message);
    rethrowAs<FormatError>(error, message);
    rethrowAs<UnsupportedError>(error, message);
    rethrowAs<XmlError>(error, message);
    rethrowAs<ZipError>(error, message);
    rethrowAs<DecodingError>(error, message);
    rethrowAs<LimitError>(error, message);
    throw Error(message);
}

}  // namespace zarnik::core
