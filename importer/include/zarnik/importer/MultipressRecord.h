#pragma once

#include "zarnik/importer/IbanBicRecord.h"
#include "zarnik/importer/LeverancierRecord.h"
#include "zarnik/importer/MultipressField.h"
#include "zarnik/importer/Record.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core {
class Logger;
}  // namespace zarnik::core

namespace zarnik::importer {

/// One line of the Multipress supplier import file.
class MultipressRecord : public Record<MultipressField> {
public:
    /// The line of one supplier and its accounts, in the order they are to be used. Only the
    /// first two accounts are used; more are reported on the logger "MultipressRecord". A used
    /// account without BIC text is a core::TypeError.
    [[nodiscard]] static MultipressRecord fromRows(const LeverancierRecord& leverancier,
                                                   std::span<const IbanBicRecord> ibanBics);

    /// The BIC code that goes into the file for the BIC text of an account: its last word, words
    /// being separated by blanks and blanks at its ends disregarded. A text that holds a bank
    /// name in front of the code ("DEUTSCHE BANK DEUTDEDB") gives the code alone; a text without
    /// blank is the code itself; a text of blanks gives "".
    [[nodiscard]] static std::string bicCode(std::string_view bicText);

    /// The supplier fields the mapping reads, each once, in the order of the output columns
    /// they fill.
    [[nodiscard]] static std::vector<LeverancierField> leverancierSources();

    /// The 55 texts in field order, "" for a field not held; core::TypeError for a field held
    /// with no value.
    [[nodiscard]] std::vector<std::string> asArray() const;

private:
    /// The logger "MultipressRecord", made at first use.
    [[nodiscard]] static core::Logger& logger();
};

}  // namespace zarnik::importer
