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

[[noreturn]] void RaiseBadIndex(int index) {
  throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

std::optional<std::vector<std::string>> ReadTargetList(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file \"" + PathText(file) + "\"");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Cannot read file \"" + PathText(file) + "\"");
  std::string_view text = buffer.view();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

void WriteTargetList(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  out.close();
  if (!out) throw std::runtime_error("Cannot create file \"" + PathText(file) + "\"");
}

bool EntryMatches(std::string_view entry, std::string_view progId) {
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
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(LowerChar(x)) < static_cast<unsigned char>(LowerChar(y));
  });
}

void TargetListEditor::FormShow(std::string_view targetProgId) {
  auto lines = ReadTargetList(file_);
  if (!lines) return;
  Items = std::move(*lines);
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
  const auto first = std::find_if(Items.begin(), Items.end(),
                                  [&](const std::string& item) { return EqualNoCase(item, entry); });
  Select(static_cast<int>(first - Items.begin()));
  Save();
}

void TargetListEditor::SpeedButton2Click() {
  const int i = ItemIndex;
  const int count = static_cast<int>(Items.size());
  if (count > 0) {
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
  if (i + 1 < n) Select(i);
  else if (i - 1 >= 0) Select(i - 1);
  Save();
}

void TargetListEditor::SpeedButton3Click() {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size())) RaiseBadIndex(ItemIndex);
  Items[static_cast<std::size_t>(ItemIndex)] = Edit1 + "\t" + Edit2;
  Save();
}

bool TargetListEditor::Edit1KeyPress(char key) {
  if (key != '\r') return false;
  SpeedButton3Click();
  return true;
}

void TargetListEditor::Save() const { WriteTargetList(file_, Items); }

}  // namespace zelm
