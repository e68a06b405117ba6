#pragma once
// Numbers typed into the main window's edits.

#include <optional>
#include <string_view>

namespace zelm {

// A decimal number as a user types it: optional sign, digits with at most one decimal point,
// an optional exponent, spaces around it ignored. The point is the decimal separator whatever
// the regional settings. Not numbers here, though a C library would take them: "nan", "inf",
// hexadecimal forms, and values that overflow a double.
std::optional<double> ParseDecimalText(std::string_view text);

// The edit's number, or the fallback when its text is not a decimal number.
double EditNumber(std::string_view text, double fallback);

}  // namespace zelm
