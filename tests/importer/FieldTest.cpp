/*
 * Runs one set of checks over three column enumerations, then pins single header texts and the
 * output header line. Vocabulary supplies the expected name and count for each enumeration, and
 * allFields, name, headerText and toString are checked against it. The counts are written out here
 * instead of being taken from the enumerations, so adding or dropping a column needs a matching
 * edit. That a field's number is its position matters beyond these tests, as rows are vectors
 * indexed by that number.
 */
#include "zarnik/core/Error.h"
#include "zarnik/importer/Fields.h"
#include "zarnik/importer/IbanBicField.h"
#include "zarnik/importer/LeverancierField.h"
#include "zarnik/importer/MultipressField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace zarnik::importer {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Declared without a body, so a type put in Fields without its own specialisation fails to
// compile.
template <class Field>
struct Vocabulary;

template <>
struct Vocabulary<LeverancierField> {
    static constexpr std::string_view name = "LeverancierField";
    // Valid numbers run from 0 to 67, so 68 doubles as the first number outside the enumeration.
    static constexpr std::size_t count = 68;
};

template <>
struct Vocabulary<IbanBicField> {
    static constexpr std::string_view name = "IbanBicField";
    static constexpr std::size_t count = 5;
};

template <>
struct Vocabulary<MultipressField> {
    static constexpr std::string_view name = "MultipressField";
    static constexpr std::size_t count = 55;
};

template <class Field>
class FieldTest : public ::testing::Test {};

using Fields = ::testing::Types<LeverancierField, IbanBicField, MultipressField>;
TYPED_TEST_SUITE(FieldTest, Fields);

TYPED_TEST(FieldTest, ListsEveryValueOnceInDeclarationOrder) {
    const auto fields = allFields<TypeParam>();

    ASSERT_EQ(fields.size(), Vocabulary<TypeParam>::count);
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Number and position must agree, because a row is indexed with
        // static_cast<std::size_t>(field).
        EXPECT_EQ(static_cast<std::size_t>(fields[i]), i);
        // The second part of insert's result is false for a name already in the set, which is how
        // a repeated name shows up.
        EXPECT_TRUE(names.insert(name(fields[i])).second) << name(fields[i]);
    }
}

// The header texts find their fields again; only the supplier list's fillers share a header, and
// lookup by header then gives the first of them.
TYPED_TEST(FieldTest, FindsEveryFieldByItsHeaderText) {
    const auto fields = allFields<TypeParam>();
    for (const TypeParam field : fields) {
        SCOPED_TRACE(toString(field));
        // The result can be dereferenced without an end check, because the field at least matches
        // its own header.
        const auto first = *std::find_if(fields.begin(), fields.end(), [field](TypeParam other) {
            return headerText(other) == headerText(field);
        });
        const bool sharedFiller = headerText(field) == "*Filler*";
        // The cast gives both branches the type TypeParam, so the line also compiles for the
        // enumerations that have no Filler1.
        EXPECT_EQ(first, sharedFiller ? static_cast<TypeParam>(LeverancierField::Filler1) : field);
        EXPECT_FALSE(headerText(field).empty());
    }
}

TYPED_TEST(FieldTest, WritesTextFormWithVocabularyName) {
    for (const TypeParam field : allFields<TypeParam>()) {
        EXPECT_EQ(toString(field),
                  std::string(Vocabulary<TypeParam>::name) + "." + std::string(name(field)));
    }
}

TYPED_TEST(FieldTest, RefusesValueOutsideVocabulary) {
    // For IbanBicField this is 5, one past the last valid number 4, and the message reads "field
    // index 5 is outside the vocabulary of 5 values".
    const auto outside = static_cast<TypeParam>(Vocabulary<TypeParam>::count);
    const std::string message = "field index " + std::to_string(Vocabulary<TypeParam>::count) +
                                " is outside the vocabulary of " +
                                std::to_string(Vocabulary<TypeParam>::count) + " values";

    // ThrowsMessage calls the object it is given, so the call has to be wrapped in a lambda.
    EXPECT_THAT([&] { (void)headerText(outside); },
                ThrowsMessage<core::RangeError>(StrEq(message)));
    EXPECT_THAT([&] { (void)name(outside); }, ThrowsMessage<core::RangeError>(StrEq(message)));
}

TEST(FieldTest, KeepsHeaderTextsExactly) {
    // clang-format off
    EXPECT_EQ(headerText(LeverancierField::Import),                   "--import--");
    EXPECT_EQ(headerText(LeverancierField::Filler1),                  "*Filler*");
    EXPECT_EQ(headerText(LeverancierField::Filler12),                 "*Filler*");
    // Filler13 has a header of its own and so stays out of the group of twelve that share
    // "*Filler*".
    EXPECT_EQ(headerText(LeverancierField::Filler13),                 "FILLER");
    EXPECT_EQ(headerText(LeverancierField::Bankrek_nummer),           "Bankrek.nummer");
    EXPECT_EQ(headerText(LeverancierField::Kredietbeperking),         "Kredietbeperking %");
    EXPECT_EQ(headerText(LeverancierField::Aut_betalen),              "Aut.betalen?");
    EXPECT_EQ(headerText(LeverancierField::ISO_2_letterige_landcode), "ISO 2-letterige landcode");
    EXPECT_EQ(headerText(LeverancierField::Mailcode_1),               "Mailcode #1");
    EXPECT_EQ(headerText(LeverancierField::E_mail_adres),             "E-mail adres");
    EXPECT_EQ(headerText(IbanBicField::Volgnummer_rekening),          "Volgnummer rekening");
    EXPECT_EQ(headerText(IbanBicField::Default_rekening),             "Default rekening");
    EXPECT_EQ(headerText(MultipressField::K_v_K_nummer),              "K.v.K. nummer");
    EXPECT_EQ(headerText(MultipressField::Opmerking_Algemeen),        "Opmerking (Algemeen)");
    EXPECT_EQ(headerText(MultipressField::Rekening_nummer),           "Rekening (nummer)");
    EXPECT_EQ(headerText(MultipressField::Toeslag_korting),           "Toeslag/korting");
    // clang-format on
    EXPECT_EQ(name(LeverancierField::Naam), "Naam");
    EXPECT_EQ(toString(MultipressField::Adres), "MultipressField.Adres");
    EXPECT_EQ(toString(IbanBicField::BIC), "IbanBicField.BIC");
}

TEST(FieldTest, HeaderLineHoldsTheOutputHeadersSeparatedByTabs) {
    const std::string header = MultipressFieldExtension::header();

    EXPECT_TRUE(header.starts_with("Adres\tBankrekening 1\tBankrekening 2\tBetalingstermijn\t"));
    EXPECT_TRUE(header.ends_with("\tVerkopernr.\tZoekcode"));
    // 55 headers need 54 separators; a tab at either end would give one more.
    EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 54);
    // The header carries no line ending, so whoever writes the file has to add it.
    EXPECT_EQ(header.find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zarnik::importer
