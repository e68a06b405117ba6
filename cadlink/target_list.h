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

// The system's code page for text (Shift-JIS on a Japanese Windows), in which older tools
// wrote the list.
class CodePage {
 public:
  virtual ~CodePage() = default;
  virtual std::string ToUtf8(std::string_view bytes) const = 0;
  // None when a character of the text has no form in the code page.
  virtual std::optional<std::string> FromUtf8(std::string_view text) const = 0;
};

enum class TextEncoding { Utf8, Utf8WithBom, SystemCodePage };

struct TargetListText {
  std::vector<std::string> lines;  // UTF-8
  TextEncoding encoding = TextEncoding::Utf8;
};

// The file's lines; none when it does not exist. Raises when it exists but cannot be read.
// UTF-8 with or without a BOM is read as such; anything else is text of the system code
// page, or kept byte for byte when there is none.
std::optional<TargetListText> ReadTargetList(const std::filesystem::path& file, const CodePage* systemCodePage);
// Writes the lines, each ending with CR LF, in `encoding`; lines that the code page cannot
// hold are not cut down to it: the file is then written as UTF-8 with a BOM. Returns the
// encoding written; raises when the file cannot be written.
TextEncoding WriteTargetList(const std::filesystem::path& file, const std::vector<std::string>& lines,
                             TextEncoding encoding, const CodePage* systemCodePage);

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
  // The file is read and written back in the encoding it was found in.
  explicit TargetListEditor(std::filesystem::path file, const CodePage* systemCodePage = nullptr)
      : file_(std::move(file)), codePage_(systemCodePage) {}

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
  void Save();

  std::filesystem::path file_;
  const CodePage* codePage_;
  TextEncoding encoding_ = TextEncoding::Utf8;  // as last read; a new file is UTF-8
};

}  // namespace zelm
