#pragma once

#include "zarnik/importer/JobReport.h"

#include <string>
#include <vector>

namespace zarnik::importer {

/// The facts of a finished run as short labelled lines, the same for the command line and the
/// window: what was written where, the counts, then the warnings about the inputs, the
/// suppliers without IBAN/BIC, the duplicate supplier numbers, the suppliers with more than two
/// accounts and the bank-detail findings. Lists that are empty give no line.
[[nodiscard]] std::vector<std::string> summaryLines(const JobReport& report);

}  // namespace zarnik::importer
