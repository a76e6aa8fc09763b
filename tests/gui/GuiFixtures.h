#pragma once

#include "zarnik/importer/IbanBicField.h"
#include "zarnik/importer/LeverancierField.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zarnik::test {

using SupplierRow = std::map<importer::LeverancierField, std::string>;
using AccountRow = std::map<importer::IbanBicField, std::string>;

/// Where the job's files lie below a data folder.
inline const std::filesystem::path kSupplierList =
    "2022-08-30/Leveranciers adressenlijst 25 augustus 1ste controle naloop Plomet.xlsx";
inline const std::filesystem::path kAccountList = "2022-08-30/IBAN en BIC leveranciers.xlsx";
inline const std::filesystem::path kOutput = "multipress.tsv";

/// A one-sheet workbook: the vocabulary's header row, then one row per map with each text
/// under its field's header.
[[nodiscard]] std::string supplierWorkbook(const std::vector<SupplierRow>& rows);
[[nodiscard]] std::string accountWorkbook(const std::vector<AccountRow>& rows);

/// A Dutch IBAN for bank and account number with correct check digits.
[[nodiscard]] std::string dutchIban(const std::string& bank, const std::string& account);

/// Four selected suppliers of which one (1002) has no account and one (1004) has three, an
/// unselected one (1003), and their accounts.
[[nodiscard]] std::vector<SupplierRow> suppliersWithFindings();
[[nodiscard]] std::vector<AccountRow> accountsWithFindings();

/// Two selected suppliers with one sound account each.
[[nodiscard]] std::vector<SupplierRow> cleanSuppliers();
[[nodiscard]] std::vector<AccountRow> cleanAccounts();

/// Writes both lists into dataFolder where the job looks for them.
void writeInputs(const std::filesystem::path& dataFolder, const std::vector<SupplierRow>& suppliers,
                 const std::vector<AccountRow>& accounts);

}  // namespace zarnik::test
