#pragma once

#include "zarnik/importer/JobReport.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarnik::importer {

/// Why two accounts of a supplier with more were kept, in the words of the summary.
inline constexpr std::string_view kTwoKept = "the first two by BIC, as the import file allows two";

/// The finding of an account listed twice for one supplier, naming the supplier, the IBAN and,
/// when it differs, the repeat's BIC.
[[nodiscard]] std::string repeatedAccountText(const RepeatedAccount& repeat);

/// The facts of a finished run as short labelled lines, the same for the command line and the
/// window: what was written where, the counts, then the warnings about the inputs, the
/// suppliers without IBAN/BIC, the duplicate supplier numbers, the accounts listed twice, the
/// suppliers with more than two accounts and the bank-detail findings. Lists that are empty give no
/// line.
[[nodiscard]] std::vector<std::string> summaryLines(const JobReport& report);

}  // namespace zarnik::importer
