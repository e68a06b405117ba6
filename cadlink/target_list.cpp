/*
 * Reads, writes and edits the target list. ReadTargetList judges the encoding on the whole file,
 * converts to UTF-8 and splits lines; WriteTargetList joins them with CR LF and converts back.
 * TargetListEditor holds the dialog state: FormShow loads and sorts Items, Select fills the edits
 * through ListBox1Click, and every button rewrites the file through Save.
 */
#include "cadlink/target_list.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelm {
namespace {

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

constexpr const char* kListUnreadable = "ターゲット CAD の一覧ファイルを読み込めません。";
constexpr const char* kListUnwritable =
    "ターゲット CAD の一覧ファイルに書き込めません。フォルダーに書き込めるか確かめてください。";

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points
// past U+10FFFF. Shift-JIS text with Japanese in it hardly ever passes for it.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes length and payload; 0xC0, 0xC1 and 0xF5 up are rejected. E.g. E3 81 82:
    // E3 gives length 3 and code 3, then (3<<6|1)<<6|2 = 0x3042, at least 0x800, so it passes.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, least = 0x10000;
    else return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // least catches overlong forms the lead check lets through: E0 80 80 decodes to 0, below
    // 0x800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

[[noreturn]] void RaiseBadIndex(int index) {
  throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

std::optional<TargetListText> ReadTargetList(const std::filesystem::path& file, const CodePage* systemCodePage) {
  std::error_code ec;
  // A missing file, or one whose existence cannot be checked, gives none rather than an error; ec
  // keeps exists from throwing.
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buffer;
  if (in) buffer << in.rdbuf();
  if (!in || in.bad()) throw std::runtime_error(std::string(kListUnreadable) + "\n" + PathText(file));
  std::string_view bytes = buffer.view();
  TargetListText list;
  std::string converted;
  if (bytes.starts_with(kUtf8Bom)) {
    bytes.remove_prefix(kUtf8Bom.size());
    list.encoding = TextEncoding::Utf8WithBom;
  } else if (!IsUtf8(bytes) && systemCodePage) {
    converted = systemCodePage->ToUtf8(bytes);
    bytes = converted;
    list.encoding = TextEncoding::SystemCodePage;
  }
  // A final LF empties bytes and ends the loop, so "a\r\nb\r\n" gives two lines, not three; blank
  // lines in between are kept, and an empty file gives none.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    list.lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return list;
}

TextEncoding WriteTargetList(const std::filesystem::path& file, const std::vector<std::string>& lines,
                             TextEncoding encoding, const CodePage* systemCodePage) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (encoding == TextEncoding::SystemCodePage) {
    // With no code page or a failed conversion, the whole file becomes UTF-8 with a BOM, and the
    // returned encoding tells the caller.
    std::optional<std::string> local = systemCodePage ? systemCodePage->FromUtf8(text) : std::nullopt;
    if (local) text = std::move(*local);
    else encoding = TextEncoding::Utf8WithBom;
  }
  if (encoding == TextEncoding::Utf8WithBom) text.insert(0, kUtf8Bom);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error(std::string(kListUnwritable) + "\n" + PathText(file));
  return encoding;
}

bool EntryMatches(std::string_view entry, std::string_view progId) {
  // The tab ties the match to the ProgID field: "Foo.App\tBar.App" matches "Bar.App" but not
  // "Foo.App".
  return entry.find("\t" + std::string(progId)) != std::string_view::npos;
}

std::optional<std::string> TargetNameFor(const std::vector<std::string>& entries, std::string_view progId) {
  for (const std::string& entry : entries)
    if (EntryMatches(entry, progId)) return SplitEntry(entry).name;
  return std::nullopt;
}

TargetEntry SplitEntry(std::string_view entry) {
  const std::size_t tab = entry.find('\t');
  if (tab == std::string_view::npos) return {"", std::string(entry)};
  return {std::string(entry.substr(0, tab)), std::string(entry.substr(tab + 1))};
}

bool EntryLess(std::string_view a, std::string_view b) {
  // Bytes are folded, then compared unsigned, so UTF-8 bytes sort after ASCII and "abc" precedes
  // "ABD".
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(LowerChar(x)) < static_cast<unsigned char>(LowerChar(y));
  });
}

void TargetListEditor::FormShow(std::string_view targetProgId) {
  auto list = ReadTargetList(file_, codePage_);
  if (!list) return;
  Items = std::move(list->lines);
  encoding_ = list->encoding;
  // Stable, so entries equal but for case keep their file order, which decides which one FormShow
  // selects.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const std::string& a, const std::string& b) { return EntryLess(a, b); });
  ItemIndex = -1;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (EntryMatches(Items[i], targetProgId)) {
      Select(static_cast<int>(i));
      return;
    }
  }
}

void TargetListEditor::Select(int index) {
  ItemIndex = index;
  ListBox1Click();
}

void TargetListEditor::ListBox1Click() {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size())) return;
  TargetEntry entry = SplitEntry(Items[static_cast<std::size_t>(ItemIndex)]);
  Edit1 = std::move(entry.name);
  Edit2 = std::move(entry.progId);
}

void TargetListEditor::SpeedButton1Click() {
  const std::string entry = Edit1 + "\t" + Edit2;
  // A sorted list box puts a new entry after those that compare equal to it.
  Items.insert(std::upper_bound(Items.begin(), Items.end(), entry,
                                [](const std::string& a, const std::string& b) { return EntryLess(a, b); }),
               entry);
  // The first entry equal ignoring case is selected, which may be an older one: adding "cad\tX"
  // beside "CAD\tX" selects "CAD\tX".
  const auto first = std::find_if(Items.begin(), Items.end(),
                                  [&](const std::string& item) { return EqualNoCase(item, entry); });
  Select(static_cast<int>(first - Items.begin()));
  Save();
}

void TargetListEditor::SpeedButton2Click() {
  const int i = ItemIndex;
  const int count = static_cast<int>(Items.size());
  if (count > 0) {
    // With items present, an invalid selection clears the edits and raises; on an empty list the
    // delete only clears the edits and saves.
    if (i < 0 || i >= count) {
      Edit1.clear();
      Edit2.clear();
      RaiseBadIndex(i);
    }
    Items.erase(Items.begin() + i);
  }
  Edit1.clear();
  Edit2.clear();
  ItemIndex = -1;
  const int n = static_cast<int>(Items.size());
  // Delete index 0 of three: 1 < 2, so the old second entry is selected; index 1 of three: 2 < 2
  // fails, Select(0); index 0 of two: neither holds, nothing is selected.
  if (i + 1 < n) Select(i);
  else if (i - 1 >= 0) Select(i - 1);
  Save();
}

void TargetListEditor::SpeedButton3Click() {
  // The changed entry keeps its place even when its new text would sort elsewhere.
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size())) RaiseBadIndex(ItemIndex);
  Items[static_cast<std::size_t>(ItemIndex)] = Edit1 + "\t" + Edit2;
  Save();
}

bool TargetListEditor::Edit1KeyPress(char key) {
  if (key != '\r') return false;
  SpeedButton3Click();
  return true;
}

// Keeps the encoding actually written, so a list that fell back to UTF-8 with a BOM stays that way
// on later saves.
void TargetListEditor::Save() { encoding_ = WriteTargetList(file_, Items, encoding_, codePage_); }

}  // namespace zelm
