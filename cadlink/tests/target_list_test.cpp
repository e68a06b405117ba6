// The target list file and the dialog's actions on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cadlink/target_list.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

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
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Three entries, shown with the first selected.
  void ShowThree() {
    Write("Bb\tB.App\r\naa\tA.App\r\nCc\tC.App\r\n");
    editor.FormShow("A.App");
  }
};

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

TEST_F(TargetListTest, MissingFileKeepsTheListAndEdits) {
  editor.Edit1 = "typed";
  editor.FormShow("X");
  EXPECT_TRUE(editor.Items.empty());
  EXPECT_EQ(editor.Edit1, "typed");
  EXPECT_FALSE(fs::exists(file));
}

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
  editor.SpeedButton1Click();
  EXPECT_EQ(editor.Items, (Lines{"A\tA.App", "m\tM.App", "M\tm.app"}));
  EXPECT_EQ(editor.ItemIndex, 1);
  EXPECT_EQ(editor.Edit1, "m");
  // Empty texts make a lone tab.
  editor.Edit1.clear();
  editor.Edit2.clear();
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
    EXPECT_EQ(Read().find(c.deleted == 0 ? "aa" : c.deleted == 1 ? "Bb" : "Cc"), std::string::npos);
  }
}

TEST_F(TargetListTest, DeletingTheOnlyEntryLeavesAnEmptyFile) {
  Write("x\tX\r\n");
  editor.FormShow("X");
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
  EXPECT_FALSE(editor.Edit1KeyPress('a'));
  EXPECT_TRUE(editor.Edit1KeyPress('\r'));
  EXPECT_EQ(editor.Items, (Lines{"zz\tZ.App", "Bb\tB.App", "Cc\tC.App"}));
  EXPECT_EQ(editor.ItemIndex, 0);
  EXPECT_EQ(Read(), "zz\tZ.App\r\nBb\tB.App\r\nCc\tC.App\r\n");
  editor.FormShow("Z.App");  // reloading sorts it
  EXPECT_EQ(editor.Items.back(), "zz\tZ.App");
  EXPECT_EQ(editor.ItemIndex, 2);
}

TEST_F(TargetListTest, UnwritableFileRaisesAndTheListKeepsTheChange) {
  TargetListEditor lost(dir / "missing" / kTargetListFileName);
  lost.Edit1 = "a";
  lost.Edit2 = "A";
  EXPECT_THROW(lost.SpeedButton1Click(), std::runtime_error);
  EXPECT_EQ(lost.Items, (Lines{"a\tA"}));
}

}  // namespace
}  // namespace zelm
