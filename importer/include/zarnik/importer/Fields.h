#pragma once

#include <span>

namespace zarnik::importer {

/// Every value of a field vocabulary, in declaration order (the order of header lookup, of
/// asArray and of the output columns). Specialised by each vocabulary's header.
template <class Field>
[[nodiscard]] std::span<const Field> allFields();

}  // namespace zarnik::importer
