#include "simcad/dxf/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zelm::simcad::dxf {
namespace {

std::string_view WithoutPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// Radians are not degrees times a double constant: a double-to-double conversion cannot reach
// every double, so some angles would change on a save. The degree text is instead converted
// with about 106 bits (a "double-double": an unevaluated sum hi + lo), and the writer chooses
// a text that converts back exactly. Only plain double operations are used, so Linux and
// Windows builds agree to the bit.
struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

constexpr DoubleDouble kRadiansPerDegree{0.017453292519943295, 2.9486522708701687e-19};
constexpr DoubleDouble kDegreesPerRadian{57.29577951308232, -1.9878495670576283e-15};
constexpr int kLargestExactPowerOfTen = 22;
constexpr int kMantissaDigits = 18;  // below 2^63, so the digits fit an exact integer
// Seventeen significant digits space decimals more finely than doubles, so every radian value
// has a degree text of that length.
constexpr int kWrittenDigits = 17;

DoubleDouble QuickTwoSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

DoubleDouble TwoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

DoubleDouble Split(double a) {
  const double scaled = 134217729.0 * a;  // 2^27 + 1
  const double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

DoubleDouble TwoProduct(double a, double b) {
  const double product = a * b;
  const DoubleDouble as = Split(a);
  const DoubleDouble bs = Split(b);
  const double error = ((as.hi * bs.hi - product) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {product, error};
}

DoubleDouble Multiply(DoubleDouble x, DoubleDouble y) {
  DoubleDouble product = TwoProduct(x.hi, y.hi);
  product.lo += x.hi * y.lo + x.lo * y.hi;
  return QuickTwoSum(product.hi, product.lo);
}

DoubleDouble Divide(DoubleDouble x, double divisor) {
  const double q1 = x.hi / divisor;
  const DoubleDouble back = TwoProduct(q1, divisor);
  DoubleDouble rest = TwoSum(x.hi, -back.hi);
  rest.lo += x.lo - back.lo;
  const double q2 = (rest.hi + rest.lo) / divisor;
  return QuickTwoSum(q1, q2);
}

double PowerOfTen(int exponent) {
  double power = 1.0;
  for (int i = 0; i < exponent; ++i) power *= 10.0;  // exact up to 10^22
  return power;
}

DoubleDouble Scale(DoubleDouble x, int exponent) {
  if (exponent >= 0) return Multiply(x, {PowerOfTen(exponent), 0.0});
  return Divide(x, PowerOfTen(-exponent));
}

DoubleDouble FromInteger(std::uint64_t value) {
  const double hi = static_cast<double>(value);
  const auto hiInteger = static_cast<std::int64_t>(hi);
  return {hi, static_cast<double>(static_cast<std::int64_t>(value) - hiInteger)};
}

// A decimal number as digits times a power of ten, the digits cut to kMantissaDigits.
struct Decimal {
  bool negative = false;
  std::uint64_t digits = 0;
  int exponent = 0;
};

// Expects text that ParseDouble accepted.
Decimal DecimalOf(std::string_view text) {
  Decimal decimal;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) decimal.negative = text[i++] == '-';
  int kept = 0;
  bool afterPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      const bool significant = decimal.digits != 0 || c != '0';
      if (significant && kept < kMantissaDigits) {
        decimal.digits = decimal.digits * 10 + static_cast<std::uint64_t>(c - '0');
        ++kept;
        if (afterPoint) --decimal.exponent;
      } else if (!significant && afterPoint) {
        --decimal.exponent;
      } else if (significant && !afterPoint) {
        ++decimal.exponent;  // a dropped digit before the point still counts as a place
      }
    } else {
      break;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    int exponent = 0;
    const std::string_view rest = WithoutPlus(text.substr(i + 1));
    std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
    decimal.exponent += exponent;
  }
  return decimal;
}

std::string DecimalText(const Decimal& decimal) {
  std::string digits = std::to_string(decimal.digits);
  int exponent = decimal.exponent;
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  std::string text = decimal.negative ? "-" : "";
  if (exponent >= 0) return text + digits + std::string(static_cast<std::size_t>(exponent), '0');
  const auto fraction = static_cast<std::size_t>(-exponent);
  if (fraction >= digits.size()) {
    return text + "0." + std::string(fraction - digits.size(), '0') + digits;
  }
  return text + digits.substr(0, digits.size() - fraction) + "." + digits.substr(digits.size() - fraction);
}

// Seventeen significant digits of a double-double, or nothing when out of the exact range.
std::optional<Decimal> DecimalOf(DoubleDouble value) {
  const bool negative = value.hi < 0;
  const DoubleDouble magnitude = negative ? DoubleDouble{-value.hi, -value.lo} : value;
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude.hi))) - (kWrittenDigits - 1);
  if (exponent < -kLargestExactPowerOfTen || exponent > kLargestExactPowerOfTen) {
    return std::nullopt;
  }
  const DoubleDouble scaled = Scale(magnitude, -exponent);
  const double whole = std::round(scaled.hi);
  const double rest = (scaled.hi - whole) + scaled.lo;
  Decimal decimal;
  decimal.negative = negative;
  decimal.digits = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole) +
                                              static_cast<std::int64_t>(std::round(rest)));
  decimal.exponent = exponent;
  return decimal;
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text) {
  text = WithoutPlus(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  text = WithoutPlus(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> ParseHandle(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string FormatDouble(double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("DXF cannot hold a number that is not finite");
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string FormatHandle(std::uint64_t handle) {
  std::array<char, 20> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), handle, 16);
  std::string text(buffer.data(), result.ptr);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::optional<double> RadiansFromDegreeText(std::string_view text) {
  const std::optional<double> degrees = ParseDouble(text);
  if (!degrees) return std::nullopt;
  const Decimal decimal = DecimalOf(WithoutPlus(text));
  if (decimal.digits == 0 || std::abs(decimal.exponent) > kLargestExactPowerOfTen) {
    return *degrees * kRadiansPerDegree.hi;
  }
  const DoubleDouble radians = Scale(Multiply(FromInteger(decimal.digits), kRadiansPerDegree), decimal.exponent);
  return decimal.negative ? -radians.hi : radians.hi;
}

std::string DegreeTextFromRadians(double radians) {
  const DoubleDouble degrees = Multiply({radians, 0.0}, kDegreesPerRadian);
  // Past about 3e306 radians the degrees overflow; such an angle is written as its remainder
  // of one turn, which reads back as the same direction.
  if (std::isfinite(radians) && !std::isfinite(degrees.hi)) {
    return DegreeTextFromRadians(std::fmod(radians, 2.0 * std::numbers::pi));
  }
  std::string text = FormatDouble(degrees.hi);
  if (RadiansFromDegreeText(text) == radians) return text;
  const std::optional<Decimal> decimal = DecimalOf(degrees);
  if (!decimal) return text;
  // The rounding of the last digit may land one step off; the neighbours settle it.
  for (const std::int64_t step : {0, 1, -1, 2, -2}) {
    Decimal candidate = *decimal;
    candidate.digits = static_cast<std::uint64_t>(static_cast<std::int64_t>(candidate.digits) + step);
    std::string candidateText = DecimalText(candidate);
    if (RadiansFromDegreeText(candidateText) == radians) return candidateText;
  }
  return text;
}

}  // namespace zelm::simcad::dxf
