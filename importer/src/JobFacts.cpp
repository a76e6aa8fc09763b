#include "JobFacts.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/importer/BankDetailCheck.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace zarnik::importer::detail {
namespace {

/// The accounts that go into the file: the first two in the order of use.
constexpr std::size_t kUsedAccounts = 2;

/// The text of a field, "" when the record does not hold it or holds no text.
template <class Record, class Field>
std::string_view textOf(const Record& record, Field field) {
    const auto* value = record.get(field);
    return value != nullptr && value->has_value() ? std::string_view(**value) : std::string_view();
}

std::string quotedList(std::span<const std::string> texts) {
    std::string list;
    for (const auto& text : texts) {
        list += (list.empty() ? "'" : ", '") + text + "'";
    }
    return list;
}

/// Each supplier number with its accounts, in the order of the account list.
std::unordered_map<std::string_view, std::vector<const IbanBicRecord*>> accountsBySupplier(
    std::span<const IbanBicRecord> accounts) {
    std::unordered_map<std::string_view, std::vector<const IbanBicRecord*>> index;
    for (const auto& account : accounts) {
        const auto* number = account.get(IbanBicField::Leverancier);
        // An account without a supplier number as text equals no supplier's number.
        if (number != nullptr && number->has_value()) {
            index[**number].push_back(&account);
        }
    }
    return index;
}

std::vector<std::string> ibansOf(std::span<const IbanBicRecord* const> accounts) {
    std::vector<std::string> ibans;
    ibans.reserve(accounts.size());
    for (const auto* account : accounts) {
        ibans.emplace_back(textOf(*account, IbanBicField::IBAN));
    }
    return ibans;
}

/// Calls visit(number, accounts) for each supplier number once, at its first row.
template <class Visit>
void eachSupplierOnce(std::span<const LeverancierRecord> suppliers, const AccountLists& joined,
                      Visit visit) {
    core::TextSet seen;
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const std::string number(textOf(suppliers[i], LeverancierField::Leverancier));
        if (seen.add(number)) {
            visit(number, std::span<const IbanBicRecord* const>(joined[i]));
        }
    }
}

}  // namespace

void requireColumns(std::span<const std::string> headers, std::span<const std::string> required) {
    if (headers.empty()) {
        throw core::FormatError("its first sheet has no header row");
    }
    std::vector<std::string> missing;
    for (const auto& text : required) {
        if (std::find(headers.begin(), headers.end(), text) == headers.end() &&
            std::find(missing.begin(), missing.end(), text) == missing.end()) {
            missing.push_back(text);
        }
    }
    if (!missing.empty()) {
        throw core::FormatError((missing.size() == 1 ? "the header row has no column "
                                                     : "the header row has no columns ") +
                                quotedList(missing));
    }
}

std::vector<InputWarning> repeatedColumns(JobFile which, const std::filesystem::path& file,
                                          std::span<const std::string> headers,
                                          std::span<const std::string> required) {
    std::vector<InputWarning> warnings;
    core::TextSet reported;
    for (const auto& text : required) {
        const auto count = std::count(headers.begin(), headers.end(), text);
        if (count > 1 && reported.add(text)) {
            warnings.push_back({which, file.string() + " has the column '" + text + "' " +
                                           std::to_string(count) +
                                           " times; the job reads the first"});
        }
    }
    return warnings;
}

InputWarning noRowSelected(const std::filesystem::path& file) {
    return {JobFile::SupplierList, "no row of " + file.string() + " has an x in its first column"};
}

AccountLists joinAccounts(std::span<const LeverancierRecord> suppliers,
                          std::span<const IbanBicRecord> accounts) {
    const auto index = accountsBySupplier(accounts);
    const auto byBic = [](const IbanBicRecord* a, const IbanBicRecord* b) {
        return core::Utf8::compareUtf16(textOf(*a, IbanBicField::BIC),
                                        textOf(*b, IbanBicField::BIC)) < 0;
    };
    AccountLists joined(suppliers.size());
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        if (const auto* number = suppliers[i].get(LeverancierField::Leverancier);
            number != nullptr && number->has_value()) {
            if (const auto it = index.find(**number); it != index.end()) {
                joined[i] = it->second;
            }
        }
        std::stable_sort(joined[i].begin(), joined[i].end(), byBic);
    }
    return joined;
}

void countSuppliers(JobReport& report, std::span<const std::string> ids,
                    std::span<const std::string> accountIds, const core::TextSet& dubbelen) {
    core::TextSet withAccounts;
    for (const auto& id : accountIds) {
        withAccounts.add(id);
    }
    core::TextSet distinctIds;
    for (const auto& id : ids) {
        distinctIds.add(id);
    }
    report.rowsSelected = ids.size();
    report.distinctSuppliers = distinctIds.size();
    for (const auto& id : distinctIds.elements()) {
        if (withAccounts.contains(id)) {
            ++report.suppliersWithAccounts;
        } else {
            report.withoutAccount.push_back(id);
        }
    }
    report.duplicates = dubbelen.elements();
}

std::vector<AccountChoice> accountChoices(std::span<const LeverancierRecord> suppliers,
                                          const AccountLists& joined) {
    std::vector<AccountChoice> choices;
    eachSupplierOnce(suppliers, joined, [&choices](const std::string& number, auto accounts) {
        if (accounts.size() <= kUsedAccounts) {
            return;
        }
        // The account list is one vector, so the records' addresses follow its order.
        std::vector<const IbanBicRecord*> rest(accounts.begin() + kUsedAccounts, accounts.end());
        std::sort(rest.begin(), rest.end(), std::less<>());
        choices.push_back({number, ibansOf(accounts.first(kUsedAccounts)), ibansOf(rest)});
    });
    return choices;
}

std::vector<BankFinding> bankFindings(std::span<const LeverancierRecord> suppliers,
                                      const AccountLists& joined) {
    std::vector<BankFinding> findings;
    eachSupplierOnce(suppliers, joined, [&findings](const std::string& number, auto accounts) {
        for (const auto* account : accounts.first(std::min(accounts.size(), kUsedAccounts))) {
            // The BIC as it goes into the file: the text after its first blank.
            const std::string bic =
                core::StringExtension::afterFirst(textOf(*account, IbanBicField::BIC), " ");
            auto found = checkBankDetails(number, textOf(*account, IbanBicField::IBAN), bic);
            std::move(found.begin(), found.end(), std::back_inserter(findings));
        }
    });
    return findings;
}

}  // namespace zarnik::importer::detail
