#pragma once

#include "zarnik/importer/JobReport.h"

#include <string>

namespace zarnik::apps {

/// One plain sentence that tells the user what to do about a failed run of the import job, the
/// same for the command line and the window; "" when the job could not tell what kind of
/// mistake it met (the error itself is all there is to say).
[[nodiscard]] std::string failureAdvice(importer::JobFile file,
                                        const importer::FailureFacts& facts);

/// Every column the job reads that a list lacks, when the error's own line could not name them
/// all; "" otherwise.
[[nodiscard]] std::string missingColumnsText(const importer::FailureFacts& facts);

}  // namespace zarnik::apps
