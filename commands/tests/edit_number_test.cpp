/*
 * Checks ParseDecimalText against a table of texts. Accepted are signs, surrounding spaces, a
 * leading or trailing point and exponents. Rejected are empty text, nan and infinity spellings,
 * hex, values beyond double range, a comma decimal separator and inner spaces. EditNumber is then
 * checked for falling back to its second argument.
 */
#include "commands/edit_number.h"

#include <gtest/gtest.h>

namespace zelm {
namespace {

TEST(EditNumber, DecimalTextsAndWhatIsNotANumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // clang-format off
  const Case cases[] = {
      {"2", 2.0},        {"-1.5", -1.5},     {"+3", 3.0},      {" 0.25 ", 0.25},
      {".5", 0.5},       {"5.", 5.0},        {"1e3", 1000.0},  {"-2.5E-1", -0.25},
      {"0", 0.0},        {"", std::nullopt}, {"abc", std::nullopt}, {"nan", std::nullopt},
      {"NaN", std::nullopt}, {"inf", std::nullopt}, {"-Infinity", std::nullopt},
      {"0x10", std::nullopt}, {"1e400", std::nullopt}, {"1,5", std::nullopt},
      {"1.2.3", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt}, {"- 1", std::nullopt},
      {".", std::nullopt}, {"2 3", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseDecimalText(c.text), c.value) << '"' << c.text << '"';
  // Text that does not parse leaves the current value of 10.0; text that parses replaces it.
  EXPECT_EQ(EditNumber("abc", 10.0), 10.0);
  EXPECT_EQ(EditNumber("2", 10.0), 2.0);
}

}  // namespace
}  // namespace zelm
