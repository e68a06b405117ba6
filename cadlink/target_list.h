#pragma once
// The list of target applications, kept in "TargetCAD_APIVersion.txt" beside the executable
// (one entry per line: a name, a tab, a ProgID), and the state and actions of the dialog that
// edits it, without its window.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm {

inline constexpr const char* kTargetListFileName = "TargetCAD_APIVersion.txt";

// The file's lines; none when it does not exist. Raises when it exists but cannot be read.
std::optional<std::vector<std::string>> ReadTargetList(const std::filesystem::path& file);
// Writes the lines, each ending with CR LF; raises when the file cannot be written.
void WriteTargetList(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Whether an entry names the ProgID: a tab followed by the whole ProgID, anywhere in it
// (letter case counts; a longer ProgID that begins with it matches too).
bool EntryMatches(std::string_view entry, std::string_view progId);
// The name of the first entry that names the ProgID, in the order given.
std::optional<std::string> TargetNameFor(const std::vector<std::string>& entries, std::string_view progId);

// An entry split at its first tab; without a tab the whole entry is the ProgID.
struct TargetEntry {
  std::string name;
  std::string progId;
};
TargetEntry SplitEntry(std::string_view entry);

// Ordering of the sorted list: letter case does not count.
bool EntryLess(std::string_view a, std::string_view b);

// The target dialog's list and edits. Every add, delete and change rewrites the file at once;
// the dialog's OK or cancel only decides what the caller takes from the edits.
class TargetListEditor {
 public:
  explicit TargetListEditor(std::filesystem::path file) : file_(std::move(file)) {}

  std::vector<std::string> Items;  // sorted as received
  int ItemIndex = -1;              // the selected entry, -1 for none
  std::string Edit1;               // name of the entry
  std::string Edit2;               // ProgID of the entry

  // Every showing: reloads the list from the file when it exists and selects the first
  // entry naming the target.
  void FormShow(std::string_view targetProgId);
  // Fills the edits from the selected entry.
  void ListBox1Click();
  void SpeedButton1Click();  // add
  void SpeedButton2Click();  // delete
  void SpeedButton3Click();  // change
  // Both edits: Enter is consumed and changes the selected entry; true when consumed.
  bool Edit1KeyPress(char key);

 private:
  void Select(int index);
  void Save() const;

  std::filesystem::path file_;
};

}  // namespace zelm
