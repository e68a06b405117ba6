/*
 * Converts between the system ANSI code page (CP_ACP) and UTF-8 by way of UTF-16, and gives out
 * one shared converter.
 */
#include "cadlink/win32/system_code_page.h"

#include <windows.h>

#include "cadlink/win32/com_variant.h"

namespace zelm {
namespace {

class AnsiCodePage final : public CodePage {
 public:
  std::string ToUtf8(std::string_view bytes) const override {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    // The call without a buffer returns the UTF-16 length needed, and the second call fills a
    // string of exactly that size.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), n);
    return Utf8FromWide(wide);
  }

  // Returns nullopt when any character has no exact form in the code page, so that text which
  // cannot be sent as it is can be told apart.
  std::optional<std::string> FromUtf8(std::string_view text) const override {
    const std::wstring wide = WideFromUtf8(text);
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    // No best fit: a character without its own form must not come back as a look-alike.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lossy);
    // The sizing call already sets lossy, so the second call only repeats a conversion that is
    // known to be exact.
    if (n <= 0 || lossy) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), n, nullptr, &lossy);
    return bytes;
  }
};

}  // namespace

const CodePage& SystemCodePage() {
  // A function-local static is built once, thread-safely, on first use.
  static const AnsiCodePage codePage;
  return codePage;
}

}  // namespace zelm
