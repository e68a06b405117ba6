// The target list file and the dialog's actions on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cadlink/target_list.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each test gets its own temporary directory named after it, so tests never share a list file. The
// editor is built on that path when the fixture is constructed, before SetUp empties the
// directory.
struct TargetListTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("zelm_targets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path file = dir / kTargetListFileName;
  TargetListEditor editor{file};

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode keeps CR LF endings and raw code-page bytes exactly as given, both here and in
  // Read.
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Three entries, shown with the first selected.
  void ShowThree() {
    // Written unsorted. FormShow sorts ignoring case into aa, Bb, Cc, so the entry for A.App is at
    // index 0.
    Write("Bb\tB.App\r\naa\tA.App\r\nCc\tC.App\r\n");
    editor.FormShow("A.App");
  }
};

// Shift-JIS as a Japanese Windows has it, for the few characters the tests use.
class Cp932 final : public CodePage {
 public:
  // Bytes below 0x80 pass through, and any other byte starts a two-byte pair looked up in kPairs.
  // An unknown pair becomes U+FFFD, and so does a lead byte at the very end, since its one-byte
  // view matches no pair.
  std::string ToUtf8(std::string_view bytes) const override {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (static_cast<unsigned char>(bytes[i]) < 0x80) {
        text += bytes[i];
        continue;
      }
      // The post-increment, together with the loop's own increment, steps over the pair's second
      // byte.
      const std::string_view pair = bytes.substr(i++, 2);
      const auto* found = std::find_if(std::begin(kPairs), std::end(kPairs),
                                       [&](const auto& p) { return p[1] == pair; });
      text += found == std::end(kPairs) ? "\uFFFD" : found->at(0);
    }
    return text;
  }
  // The lead byte gives the UTF-8 sequence length, 1 to 4. ASCII passes through; any other
  // character must be in kPairs, or the whole conversion returns nullopt, which is how text the
  // code page cannot hold is reported.
  std::optional<std::string> FromUtf8(std::string_view text) const override {
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const std::string_view character = text.substr(i, length);
      i += length;
      if (length == 1) {
        bytes += character;
        continue;
      }
      const auto* found = std::find_if(std::begin(kPairs), std::end(kPairs),
                                       [&](const auto& p) { return p[0] == character; });
      if (found == std::end(kPairs)) return std::nullopt;
      bytes += found->at(1);
    }
    return bytes;
  }

 private:
  // Each entry pairs a UTF-8 character with its two code-page bytes; only these characters convert
  // either way.
  static constexpr std::array<std::string_view, 2> kPairs[] = {
      {"ブ", "\x83\x75"}, {"リ", "\x83\x8A"}, {"ッ", "\x83\x62"}, {"ク", "\x83\x4E"},
      {"ス", "\x83\x58"}, {"他", "\x91\xBC"}, {"Ω", "\x83\xB6"},
  };
};

// The name is what precedes the first tab and the ProgID is everything after it. The ProgID must
// match exactly and with its case, so an entry ending in ".2" does not match. The first of several
// matches wins, and an entry without a tab has an empty name and never matches.
TEST(TargetMatching, NeedsATabAndTheWholeProgIdWithItsCase) {
  const Lines entries = {"Long\tSimCad.Application.2", "Other\tsimcad.application", "x\tSimCad.Application"};
  EXPECT_EQ(TargetNameFor(entries, "SimCad.Application"), "Long");
  EXPECT_EQ(TargetNameFor(entries, "simcad.application"), "Other");
  EXPECT_EQ(TargetNameFor({"SimCad.Application"}, "SimCad.Application"), std::nullopt);
  EXPECT_EQ(TargetNameFor({"a\tP", "b\tP"}, "P"), "a");
  EXPECT_EQ(SplitEntry("name\tprog\tid").progId, "prog\tid");
  EXPECT_EQ(SplitEntry("lonely").name, "");
  EXPECT_EQ(SplitEntry("lonely").progId, "lonely");
}

// Without a file, FormShow leaves Items empty, leaves typed text alone and creates no file.
TEST_F(TargetListTest, MissingFileKeepsTheListAndEdits) {
  editor.Edit1 = "typed";
  editor.FormShow("X");
  EXPECT_TRUE(editor.Items.empty());
  EXPECT_EQ(editor.Edit1, "typed");
  EXPECT_FALSE(fs::exists(file));
}

// Lines may end in CR LF or a bare LF, and sorting ignores case, so "a" comes before "B".
TEST_F(TargetListTest, ShowSortsIgnoringCaseAndSelectsTheTarget) {
  Write("B\tb.App\r\na\tA.App\r\nZ\tSimCad.Application.9\n");
  editor.FormShow("SimCad.Application");
  EXPECT_EQ(editor.Items, (Lines{"a\tA.App", "B\tb.App", "Z\tSimCad.Application.9"}));
  EXPECT_EQ(editor.ItemIndex, 2);
  EXPECT_EQ(editor.Edit1, "Z");
  EXPECT_EQ(editor.Edit2, "SimCad.Application.9");

  editor.Edit1 = "kept";
  editor.FormShow("simcad.application");  // case counts: no match, no selection
  EXPECT_EQ(editor.ItemIndex, -1);
  EXPECT_EQ(editor.Edit1, "kept");
}

TEST_F(TargetListTest, AddPutsTheEntryInPlaceSelectsItAndWrites) {
  editor.Edit1 = "m";
  editor.Edit2 = "M.App";
  // The first add goes into an empty list. The second, "A", sorts before "m" and becomes index 0,
  // and the whole list is then rewritten with CR LF endings.
  editor.SpeedButton1Click();
  editor.Edit1 = "A";
  editor.Edit2 = "A.App";
  editor.SpeedButton1Click();
  EXPECT_EQ(editor.Items, (Lines{"A\tA.App", "m\tM.App"}));
  EXPECT_EQ(editor.ItemIndex, 0);
  EXPECT_EQ(Read(), "A\tA.App\r\nm\tM.App\r\n");
  // A duplicate differing in case selects the first equal entry.
  editor.Edit1 = "M";
  editor.Edit2 = "m.app";
  // "M\tm.app" compares equal to "m\tM.App" ignoring case and is placed after it at index 2. The
  // selection goes to index 1, the older equal entry, whose name "m" fills Edit1.
  editor.SpeedButton1Click();
  EXPECT_EQ(editor.Items, (Lines{"A\tA.App", "m\tM.App", "M\tm.app"}));
  EXPECT_EQ(editor.ItemIndex, 1);
  EXPECT_EQ(editor.Edit1, "m");
  // Empty texts make a lone tab.
  editor.Edit1.clear();
  editor.Edit2.clear();
  // A lone tab sorts before every letter, so the empty entry goes to the front and is selected.
  editor.SpeedButton1Click();
  EXPECT_EQ(editor.Items.front(), "\t");
  EXPECT_EQ(editor.ItemIndex, 0);
}

TEST_F(TargetListTest, DeleteSelectsByTheRule) {
  const struct {
    int deleted;
    int selected;
    const char* edit1;
  } cases[] = {{0, 0, "Bb"}, {1, 0, "aa"}, {2, 1, "Bb"}};
  for (const auto& c : cases) {
    ShowThree();
    editor.ItemIndex = c.deleted;
    editor.SpeedButton2Click();
    EXPECT_EQ(editor.Items.size(), 2u);
    EXPECT_EQ(editor.ItemIndex, c.selected) << c.deleted;
    EXPECT_EQ(editor.Edit1, c.edit1) << c.deleted;
    // The deleted entry's name must be gone from the rewritten file.
    EXPECT_EQ(Read().find(c.deleted == 0 ? "aa" : c.deleted == 1 ? "Bb" : "Cc"), std::string::npos);
  }
}

TEST_F(TargetListTest, DeletingTheOnlyEntryLeavesAnEmptyFile) {
  Write("x\tX\r\n");
  editor.FormShow("X");
  // Deleting the last entry clears both edits and writes an empty file rather than removing it.
  editor.SpeedButton2Click();
  EXPECT_TRUE(editor.Items.empty());
  EXPECT_EQ(editor.ItemIndex, -1);
  EXPECT_EQ(editor.Edit1, "");
  EXPECT_EQ(editor.Edit2, "");
  EXPECT_EQ(Read(), "");
  EXPECT_TRUE(fs::exists(file));
  // Again on the empty list: nothing to delete, the file is written all the same.
  fs::remove(file);
  editor.SpeedButton2Click();
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(TargetListTest, WithoutSelectionDeleteAndChangeRaiseAndKeepTheFile) {
  ShowThree();
  editor.ItemIndex = -1;
  const std::string before = Read();
  // Delete clears Edit1 and then throws out_of_range, leaving Items intact. Change throws too, and
  // neither rewrites the file.
  EXPECT_THROW(editor.SpeedButton2Click(), std::out_of_range);
  EXPECT_EQ(editor.Edit1, "");  // cleared before the error
  EXPECT_EQ(editor.Items.size(), 3u);
  editor.Edit1 = "n";
  EXPECT_THROW(editor.SpeedButton3Click(), std::out_of_range);
  EXPECT_EQ(Read(), before);
}

TEST_F(TargetListTest, ChangeAndEnterReplaceInPlaceWithoutSorting) {
  ShowThree();  // aa selected
  editor.Edit1 = "zz";
  editor.Edit2 = "Z.App";
  // Only Enter is handled (returns true). It replaces the selected entry at its index, here 0, and
  // writes the list in that unsorted order.
  EXPECT_FALSE(editor.Edit1KeyPress('a'));
  EXPECT_TRUE(editor.Edit1KeyPress('\r'));
  EXPECT_EQ(editor.Items, (Lines{"zz\tZ.App", "Bb\tB.App", "Cc\tC.App"}));
  EXPECT_EQ(editor.ItemIndex, 0);
  EXPECT_EQ(Read(), "zz\tZ.App\r\nBb\tB.App\r\nCc\tC.App\r\n");
  editor.FormShow("Z.App");  // reloading sorts it
  EXPECT_EQ(editor.Items.back(), "zz\tZ.App");
  // After reloading, "zz" sorts last and is selected at index 2.
  EXPECT_EQ(editor.ItemIndex, 2);
}

TEST_F(TargetListTest, UnwritableFileRaisesAndTheListKeepsTheChange) {
  // The "missing" directory does not exist, so writing fails with runtime_error, yet the added
  // entry stays in Items.
  TargetListEditor lost(dir / "missing" / kTargetListFileName);
  lost.Edit1 = "a";
  lost.Edit2 = "A";
  EXPECT_THROW(lost.SpeedButton1Click(), std::runtime_error);
  EXPECT_EQ(lost.Items, (Lines{"a\tA"}));
}

// Older tools wrote the list in the system code page; the list is read in whatever encoding
// it has and written back in it, so that those tools can go on reading it.
TEST_F(TargetListTest, ReadsAndWritesBackInTheEncodingFound) {
  const Cp932 cp932;
  const std::string sjisName = "\x83\x75\x83\x8A\x83\x62\x83\x4E\x83\x58";  // ブリックス
  const std::string name = "ブリックス";
  const std::string added = "\xE4\xBB\x96\tX.App";  // 他
  const struct {
    const char* what;
    std::string bytes;
    std::string afterAdd;
  } cases[] = {
      {"Shift-JIS", sjisName + "\tB.App\r\n", sjisName + "\tB.App\r\n\x91\xBC\tX.App\r\n"},
      {"UTF-8", name + "\tB.App\n", name + "\tB.App\r\n" + added + "\r\n"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + name + "\tB.App\r\n", "\xEF\xBB\xBF" + name + "\tB.App\r\n" + added + "\r\n"},
  };
  // In each case the name reads back as the same UTF-8 text, and the file is written back in the
  // encoding it had: code-page bytes, plain UTF-8, or UTF-8 keeping its BOM. Endings become CR LF
  // even where the file had a bare LF.
  for (const auto& c : cases) {
    Write(c.bytes);
    // The editor takes the code page by pointer; cp932 outlives every dialog built in this loop.
    TargetListEditor dialog(file, &cp932);
    dialog.FormShow("B.App");
    EXPECT_EQ(dialog.Edit1, name) << c.what;
    EXPECT_EQ(TargetNameFor(ReadTargetList(file, &cp932)->lines, "B.App"), name) << c.what;
    dialog.Edit1 = "他";
    dialog.Edit2 = "X.App";
    dialog.SpeedButton1Click();
    EXPECT_EQ(Read(), c.afterAdd) << c.what;
  }
}

TEST_F(TargetListTest, TextTheCodePageCannotHoldIsWrittenAsUtf8NotCutDown) {
  const Cp932 cp932;
  Write("\x83\x75\tB.App\r\n");  // ブ
  TargetListEditor dialog(file, &cp932);
  dialog.FormShow("B.App");
  // "≈" makes FromUtf8 return nullopt, so the whole file is written as UTF-8 with a BOM instead of
  // dropping the character. Reading it back with the same code page then gives the UTF-8 text
  // unchanged.
  dialog.Edit1 = "Ω≈";  // the approximately-equal sign has no Shift-JIS form
  dialog.SpeedButton3Click();
  EXPECT_EQ(Read(), "\xEF\xBB\xBF\xCE\xA9\xE2\x89\x88\tB.App\r\n");
  EXPECT_EQ(ReadTargetList(file, &cp932)->lines, (Lines{"Ω≈\tB.App"}));
}

TEST_F(TargetListTest, WithoutACodePageBytesThatAreNotUtf8StayAsTheyWere) {
  Write("\x83\x75\tB.App\r\n");
  editor.FormShow("B.App");
  editor.Edit1 = "ok";
  editor.Edit2 = "O.App";
  // The new entry "ok" sorts before the unconvertible bytes, and those bytes are written back
  // exactly as read.
  editor.SpeedButton1Click();
  EXPECT_EQ(Read(), "ok\tO.App\r\n\x83\x75\tB.App\r\n");
}

}  // namespace
}  // namespace zelm
