/*
 * Reads and edits settings text made of bracketed sections and key=value lines, and maps
 * ProfileFile's typed reads and writes onto it. Parse strips a leading UTF-8 byte order mark and
 * splits lines. FindSection then picks the key lines of the first section of a name, and
 * FindProfileValue and SetProfileValue work on that range. ProfileFile holds only the path: every
 * read loads the whole file again and every write reads, edits and rewrites it whole, so each call
 * sees the changes of the ones before.
 */
#include "app/profile_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zelm {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters fold; every other byte, including each byte of a multibyte character, must
// match exactly.
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

// Splits on LF and drops one CR before it, so CR LF and LF files read alike. A final line end adds
// no empty line, while "a\n\nb" gives "a", "" and "b".
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The section a line opens, if it is a section line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  // Without a closing bracket rfind gives npos and the whole rest is the name, so "[Form" still
  // opens Form. Text after the last ']' is dropped.
  const std::size_t close = line.rfind(']');
  return Trim(line.substr(0, close));
}

struct KeyLine {
  std::string_view key;
  std::optional<std::string_view> value;  // none without an equals sign
};

KeyLine KeyOf(std::string_view line) {
  line = Trim(line);
  // The first '=' splits, so "eq=a=b" has key "eq" and value "a=b".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {line, std::nullopt};
  return {Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// Cuts a UTF-8 text after `limit` UTF-16 code units.
std::string_view LimitUtf16(std::string_view s, std::size_t limit) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte sets the step: 1 for ASCII and for stray continuation bytes, 2, 3 or 4 for
    // multibyte leads. Only a 4-byte character counts as two units.
    const std::size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t width = bytes == 4 ? 2 : 1;
    // Stops before a character that would pass the limit, so none is split: 2046 units and then a
    // 4-byte character would make 2048, so the cut falls before it.
    if (units + width > limit) break;
    units += width;
    i += bytes;
  }
  // A lead byte near the end can step i past the text, hence the min.
  return s.substr(0, std::min(i, s.size()));
}

struct Lines {
  bool bom = false;
  std::vector<std::string_view> lines;
};

Lines Parse(std::string_view text) {
  Lines out;
  if (text.substr(0, kBom.size()) == kBom) {
    out.bom = true;
    text.remove_prefix(kBom.size());
  }
  out.lines = SplitLines(text);
  return out;
}

// Index range [first, last) of the key lines of the first section of that name.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const std::vector<std::string_view>& lines,
                                                               std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionOf(lines[i]);
    // Later sections of the same name are never seen. The range runs to the next section line, so
    // comment and blank lines before that line belong to this section.
    if (!name || !EqualNoCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionOf(lines[end])) ++end;
    return std::pair{i + 1, end};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key) {
  const Lines parsed = Parse(text);
  const auto range = FindSection(parsed.lines, section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->first; i < range->second; ++i) {
    const KeyLine line = KeyOf(parsed.lines[i]);
    if (!EqualNoCase(line.key, key)) continue;
    // The first matching key decides: a bare "Check3" line yields no value even when a later line
    // gives one.
    if (!line.value) return std::nullopt;
    std::string_view value = *line.value;
    // Only the same quote at both ends goes, and the blanks inside stay: "\"  5 \"" reads as "  5
    // ", while a lone opening quote is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return std::string(LimitUtf16(value, kProfileValueLimit));
  }
  return std::nullopt;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  const Lines parsed = Parse(text);
  std::vector<std::string> lines(parsed.lines.begin(), parsed.lines.end());
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (const auto range = FindSection(parsed.lines, section)) {
    std::optional<std::size_t> found;
    // lastKey follows the last non-blank line of the section, comment lines included, so blank
    // lines ahead of the next section stay after the new key.
    std::size_t lastKey = range->first - 1;  // the section line when it has no keys yet
    for (std::size_t i = range->first; i < range->second; ++i) {
      if (!Trim(parsed.lines[i]).empty()) lastKey = i;
      // A line matches by key alone, so a bare key line without '=' is replaced too.
      if (!found && EqualNoCase(KeyOf(parsed.lines[i]).key, key)) found = i;
    }
    // The key keeps its stored spelling, trimmed: "K = old" set through "k" becomes "K=new".
    if (found) lines[*found] = std::string(KeyOf(parsed.lines[*found]).key) + "=" + std::string(value);
    else lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), entry);
  } else {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  std::string out = parsed.bom ? std::string(kBom) : std::string();
  // Every line, the last included, ends with CR LF, so LF files come back as CR LF; a byte order
  // mark that was there leads again.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::optional<std::int32_t> ParseProfileInteger(std::string_view value) {
  // Hex needs at least one digit after the prefix; a bare "0x" falls to the decimal branch and
  // fails on 'x'.
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    const std::string_view digits = value.substr(2);
    // Eight digits at most fit 32 unsigned bits; the cast wraps the upper half to negatives, so
    // 0xFFFFFFFF reads as -1.
    if (digits.size() > 8) return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : digits) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return std::nullopt;
      n = n * 16 + static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(n);
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  if (i == value.size()) return std::nullopt;
  std::int64_t n = 0;
  for (; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
    n = n * 10 + (value[i] - '0');
    // Stopping at 2147483648 keeps n small and still lets "-2147483648" through; the check after
    // the sign rejects that value when it is positive.
    if (n > 2147483648LL) return std::nullopt;
  }
  if (negative) n = -n;
  if (n > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(n);
}

std::string ProfileFile::Text() const {
  std::ifstream in(path_, std::ios::binary);
  // A missing or unreadable file reads as empty text, so reads give their defaults and create no
  // file.
  if (!in) return {};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  auto value = FindProfileValue(Text(), section, key);
  // A default is cut to the same limit as a stored value.
  return value ? std::move(*value) : std::string(LimitUtf16(defaultValue, kProfileValueLimit));
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  const auto value = FindProfileValue(Text(), section, key);
  if (!value) return defaultValue;
  // A value that is not an integer, such as "abc" or "1.5", gives the default just as a missing
  // key does.
  return ParseProfileInteger(*value).value_or(defaultValue);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Any non-zero integer is true; a word such as "yes" keeps the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string text = SetProfileValue(Text(), section, key, value);
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing first flushes the text, so a failure to open, write or flush all show in the stream
  // state checked next.
  out.close();
  if (!out) {
    const std::u8string name = path_.u8string();
    throw std::runtime_error("設定ファイルに書き込めません。フォルダーに書き込めるか確かめてください。\n" +
                             std::string(name.begin(), name.end()));
  }
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  // Written in decimal, so a value stored as hex comes back decimal after a save.
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace zelm
