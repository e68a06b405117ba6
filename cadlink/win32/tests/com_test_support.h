/*
 * Gives gtest a printer for Variant, so that failed comparisons show each value's kind and
 * contents, and a helper that turns UTF-8 literals into std::string.
 */
#pragma once
// Small helpers shared by the COM tests.

#include <ostream>
#include <string>

#include "cadlink/variant.h"

namespace zelm {

// Readable gtest failure messages for Variants.
inline void PrintTo(const Variant& v, std::ostream* os) {
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Missing: *os << VarTypeName(v.type()); return;
    case VarType::Object: *os << "Object@" << v.ToObject().get(); return;
    case VarType::Currency: *os << "Currency(" << v.ToCurrency().scaled << ")"; return;
    // Arrays print their element type and lower bound, then each item in turn, so nested arrays
    // show in full.
    case VarType::Array: {
      const VariantArray& a = v.Array();
      *os << "Array<" << VarTypeName(a.elementType) << ">(" << a.lowerBound << ": ";
      for (const Variant& item : a.items) {
        PrintTo(item, os);
        *os << ' ';
      }
      *os << ')';
      return;
    }
    default: *os << VarTypeName(v.type()) << "(" << v.ToString() << ")"; return;
  }
}

namespace test {
// char8_t literals don't convert to std::string on their own; the cast reuses the same bytes and
// stops at the first zero.
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
}  // namespace test

}  // namespace zelm
