/*
 * Runs the program through Main with real argument lists and checks its exit codes, its one-line
 * error texts and the files it writes. Each Runner test gets its own temporary folder named after
 * the test, emptied in SetUp and removed in TearDown, and written drawings are read back through
 * the DXF reader so shapes are compared rather than bytes. The cases cover successful runs writing
 * DXF, SVG and a JSON report, usage errors (exit 2), unreadable drawings (exit 3), outputs naming
 * the drawing (exit 2), unwritable outputs (exit 1), escaping of control characters, unreachable
 * targets and another registered ProgID.
 */
#include "cli/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "cadlink/executable_path.h"
#include "simcad/dxf/dxf.h"
#include "simcad/json_writer.h"
#include "simcad/shapes/area.h"

namespace zelm::cli {
namespace {

namespace fs = std::filesystem;
using simcad::Drawing;

// The example plate is read in place from the source tree; tests never write beside it, only into
// their own folder.
const fs::path kPlate = fs::path(ZELM_SOURCE_DIR) / "examples" / "plate.dxf";

struct Result {
  int code;
  std::string out;
  std::string err;
};

// Gathers the exit code and both streams, so each test can check all three at once.
Result RunCli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = Main(args, out, err);
  return {code, out.str(), err.str()};
}

struct Runner : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // Named after the running test so two tests never share a folder; remove_all first clears
    // whatever an earlier run left there.
    dir = fs::temp_directory_path() /
          ("zelm3-cli-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
};

// True only for text with a single newline, at its end: "a\n" passes, while "" and "a\nb\n" fail.
bool OneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST_F(Runner, ERectOnTheExampleDrawingWritesDxfSvgAndReport) {
  const Result r = RunCli({"run", "E_RECT", "--drawing", kPlate.string(), "--input", "select all", "--out",
                           Path("out.dxf"), "--svg", Path("out.svg"), "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.empty());

  // The input is read too, so the count check holds whatever the plate contains: exactly one
  // entity must be added and none removed.
  const Drawing in = simcad::ReadDxfFile(kPlate);
  const Drawing out = simcad::ReadDxfFile(Path("out.dxf"));
  ASSERT_EQ(out.modelSpace.size(), in.modelSpace.size() + 1);
  // The rectangle that was made is expected as the last entity of model space.
  const simcad::Entity& rect = out.modelSpace.back();
  const auto& lw = std::get<simcad::LwPolyline>(rect.shape);
  EXPECT_TRUE(lw.closed);
  // The plate's outline spans 0..120 by 0..80 (its rounded corners are bulge arcs, exact up to
  // rounding); the holes and the slot lie inside it.
  const double expected[4][2] = {{0, 0}, {120, 0}, {120, 80}, {0, 80}};
  ASSERT_EQ(lw.vertices.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The tolerance of 1e-12 allows only rounding from the bulge arcs of the corners.
    EXPECT_NEAR(lw.vertices[i].x, expected[i][0], 1e-12);
    EXPECT_NEAR(lw.vertices[i].y, expected[i][1], 1e-12);
  }

  // The created list must hold exactly the new entity, matched by its handle and its type.
  EXPECT_NE(r.out.find("\"created\":[{\"handle\":\"" + simcad::HandleText(rect.handle) +
                       "\",\"type\":\"LWPOLYLINE\"}]"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"deleted\":[]"), std::string::npos);
  EXPECT_NE(r.out.find("\"commands\":[\"\\u001b\\u001b\"]"), std::string::npos) << r.out;
  // No target list named a target, so the caption keeps its start text.
  EXPECT_NE(r.out.find("\"caption\":\"LWP-Z_ELMAR\""), std::string::npos);
  EXPECT_NE(r.out.find("\"error\":null"), std::string::npos);

  std::ifstream svg(Path("out.svg"));
  const std::string picture((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
  EXPECT_NE(picture.find("<svg"), std::string::npos);
}

// OUTLINE of the plate's slot: one outline beside the slot, and the CAD's command line reported.
TEST_F(Runner, OutlineOfTheSlotReportsTheCommandLine) {
  // The window 30,30 to 90,50 takes only the slot, and "--check3 off" keeps the selected shapes,
  // so model space grows by exactly one.
  const Result r = RunCli({"run", "OUTLINE", "--drawing", kPlate.string(), "--input", "select window 30,30 90,50",
                           "--check3", "off", "--out", Path("out.dxf"), "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const Drawing in = simcad::ReadDxfFile(kPlate);
  const Drawing out = simcad::ReadDxfFile(Path("out.dxf"));
  ASSERT_EQ(out.modelSpace.size(), in.modelSpace.size() + 1);
  const auto& outline = std::get<simcad::LwPolyline>(out.modelSpace.back().shape);
  EXPECT_TRUE(outline.closed);
  // Two lines of 40 and two half circles of radius 5.
  EXPECT_NEAR(*simcad::Area(out.modelSpace.back()), 400 + 25 * 3.141592653589793, 1e-9);
  EXPECT_NE(r.out.find("\"command_line\":[\"Specify internal point or [Advanced options]:\""), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"BOUNDARY created 2 polylines\"]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"error\":null"), std::string::npos);
}

TEST_F(Runner, UsageErrorsExitTwoWithOneLine) {
  // No arguments, no command, an unknown verb, no --drawing, --drawing without its value, a check
  // value other than on or off, an unknown option, an answer text the script does not know, and an
  // unknown command name; nothing may reach standard output.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"run"},
      {"draw", "E_RECT", "--drawing", kPlate.string()},
      {"run", "E_RECT"},
      {"run", "E_RECT", "--drawing"},
      {"run", "E_RECT", "--drawing", kPlate.string(), "--check4", "maybe"},
      {"run", "E_RECT", "--drawing", kPlate.string(), "--colour", "red"},
      {"run", "E_RECT", "--drawing", kPlate.string(), "--input", "click 1,2"},
      {"run", "NO_SUCH", "--drawing", kPlate.string()},
  };
  for (const auto& args : cases) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(args);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(Runner, UnreadableDrawingsExitThreeWithTheReason) {
  {
    std::ofstream bad(Path("bad.dxf"));
    bad << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot-a-number\n";
  }
  const Result missing = RunCli({"run", "E_RECT", "--drawing", Path("missing.dxf")});
  EXPECT_EQ(missing.code, 3);
  EXPECT_TRUE(OneLine(missing.err)) << missing.err;
  const Result malformed = RunCli({"run", "E_RECT", "--drawing", Path("bad.dxf"), "--out", Path("never.dxf")});
  EXPECT_EQ(malformed.code, 3);
  EXPECT_TRUE(OneLine(malformed.err)) << malformed.err;
  EXPECT_NE(malformed.err.find("line 8"), std::string::npos) << malformed.err;
  // Reading fails before anything runs, so the --out file must never be made.
  EXPECT_FALSE(fs::exists(Path("never.dxf")));
}

TEST_F(Runner, FilesThatAreNoDrawingsExitThree) {
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  };
  std::vector<std::pair<std::string, const char*>> cases = {
      {write("empty.dxf", ""), "the file is empty"},
      {write("cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n"), "line 6: the file ends without its EOF record"},
      {write("eof-only.dxf", "0\nEOF\n"), "line 2: EOF before any section"},
      {dir.string(), "Is a directory"},
  };
  // Device files are used only where they exist; /dev/zero never ends a line, so the reader must
  // stop at its 65536-byte line limit.
  if (fs::exists("/dev/null")) cases.emplace_back("/dev/null", "the file is empty");
  if (fs::exists("/dev/zero")) cases.emplace_back("/dev/zero", "line 1: the line is longer than 65536 bytes");
  for (const auto& [drawing, reason] : cases) {
    const Result r = RunCli({"run", "E_RECT", "--drawing", drawing, "--input", "select all"});
    EXPECT_EQ(r.code, 3) << drawing;
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  }
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Runner, OutputsNamingTheDrawingAreRefused) {
  fs::copy_file(kPlate, Path("in.dxf"));
  const std::string original = Contents(Path("in.dxf"));
  std::error_code error;
  // Links can fail where the file system lacks them; those cases are added only when the link was
  // made.
  fs::create_hard_link(Path("in.dxf"), Path("hard.dxf"), error);
  const bool hardLink = !error;
  fs::create_symlink(Path("in.dxf"), Path("link.dxf"), error);
  const bool symlink = !error;
  // The drawing's own path, the same path through ".", the drawing given as --svg, and --out and
  // --svg naming one file.
  std::vector<std::vector<std::string>> outputs = {
      {"--out", Path("in.dxf")},
      {"--out", (dir / "." / "in.dxf").string()},
      {"--svg", Path("in.dxf")},
      {"--out", Path("x.dxf"), "--svg", (dir / "x.dxf").string()},
  };
  if (hardLink) outputs.push_back({"--out", Path("hard.dxf")});
  if (symlink) outputs.push_back({"--out", Path("link.dxf")});
  for (const auto& output : outputs) {
    // Each run must be refused before anything is written: the drawing's bytes are compared after
    // each case and x.dxf must never exist.
    std::vector<std::string> args = {"run", "E_RECT", "--drawing", Path("in.dxf"), "--input", "cancel"};
    args.insert(args.end(), output.begin(), output.end());
    const Result r = RunCli(args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(output);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_EQ(Contents(Path("in.dxf")), original);
    EXPECT_FALSE(fs::exists(Path("x.dxf")));
  }
}

TEST_F(Runner, UnwritableOutputsExitOneWithTheSystemsReason) {
  // The expected reasons come from the system's own messages, so the test holds whatever wording
  // the platform uses.
  const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
  const std::string directory = std::make_error_code(std::errc::is_a_directory).message();
  const struct {
    std::vector<std::string> output;
    std::string message;
  } cases[] = {
      {{"--out", Path("missing/out.dxf")}, "cannot write " + Path("missing/out.dxf") + ": " + missing},
      {{"--out", dir.string()}, "cannot write " + dir.string() + ": " + directory},
      {{"--svg", Path("missing/out.svg")}, "cannot write " + Path("missing/out.svg") + ": " + missing},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"run", "E_RECT", "--drawing", kPlate.string(), "--input", "select all"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    const Result r = RunCli(args);
    EXPECT_EQ(r.code, 1);
    // The whole error output must be exactly the program's prefix, the path and the system's
    // reason, on one line.
    EXPECT_EQ(r.err, "zelm3-cli: " + c.message + "\n");
  }
  // No failed write may leave a temporary file behind in the folder.
  EXPECT_TRUE(fs::is_empty(dir)) << "no temporary file is left";
}

TEST_F(Runner, AnExistingOutputIsReplacedWhole) {
  // A file of one mebibyte stands in the way: any leftover bytes after the new content would make
  // the read-back below fail.
  std::ofstream(Path("out.dxf"), std::ios::binary) << std::string(1 << 20, 'x');
  const Result r = RunCli({"run", "E_RECT", "--drawing", kPlate.string(), "--input", "select all", "--out",
                           Path("out.dxf"), "--svg", Path("out.svg")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(simcad::ReadDxfFile(Path("out.dxf")).modelSpace.size(), simcad::ReadDxfFile(kPlate).modelSpace.size() + 1);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  // Exactly the two outputs remain, so every temporary file was renamed into place.
  EXPECT_EQ(names, (std::set<std::string>{"out.dxf", "out.svg"}));
}

TEST_F(Runner, AnswersAreCheckedBeforeTheDrawingIsLoaded) {
  // The drawing is missing and the answer unknown; exit 2 naming the answer shows the answers were
  // checked first, since reading the drawing would have given exit 3.
  const Result r = RunCli({"run", "E_RECT", "--drawing", Path("missing.dxf"), "--input", "click 1,2"});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("click 1,2"), std::string::npos) << r.err;
}

TEST_F(Runner, ErrorLinesShowTheFileWithControlCharactersEscaped) {
  // Every line ends in CR CR LF, and the number field holds control characters with an inner CR
  // and a NUL; the explicit length of 20 keeps the NUL and the text after it.
  std::ofstream(Path("hostile.dxf"), std::ios::binary)
      << "0\r\r\nSECTION\r\r\n2\r\r\nENTITIES\r\r\n0\r\r\nLINE\r\r\n10\r\r\n"
      << std::string("\x1B]0;pwned\x07\x1B[2J\r\0tail", 20) << "\r\r\n";
  // This file does not exist, so its name with an escape character must come out escaped in the
  // "cannot read" line.
  const std::string escapedName = Path("name\x1B[31m.dxf");
  const Result hostile = RunCli({"run", "E_RECT", "--drawing", Path("hostile.dxf")});
  const Result missing = RunCli({"run", "E_RECT", "--drawing", escapedName});
  EXPECT_EQ(hostile.code, 3);
  // Each control byte appears as \xHH, the CRs of the line ending are left out of the value, and
  // the inner CR stays as \x0D.
  EXPECT_EQ(hostile.err, "zelm3-cli: cannot read " + Path("hostile.dxf") +
                             ": line 8: group 10: '\\x1B]0;pwned\\x07\\x1B[2J\\x0D\\x00tail' is not a number\n");
  EXPECT_EQ(missing.code, 3);
  EXPECT_NE(missing.err.find("name\\x1B[31m.dxf"), std::string::npos) << missing.err;
  for (const std::string& line : {hostile.err, missing.err}) {
    EXPECT_TRUE(OneLine(line)) << line;
    // Every byte before the final newline must be printable: none below 0x20 and no DEL.
    EXPECT_TRUE(std::none_of(line.begin(), line.end() - 1, [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    })) << line;
  }
}

TEST(Json, ControlCharactersAreEscaped) {
  std::ostringstream out;
  // Tab, ESC, DEL and the two-byte U+0085 all come out as escapes, é stays as UTF-8, and backslash
  // and quote are escaped.
  JsonWriter(out).String("tab\t ESC\x1B DEL\x7F NEL\xC2\x85 é \\ \"");
  EXPECT_EQ(out.str(), "\"tab\\t ESC\\u001b DEL\\u007f NEL\\u0085 é \\\\ \\\"\"");
}

TEST_F(Runner, TargetsThatCannotBeReachedLeaveTheDrawingAsItWas) {
  const Drawing in = simcad::ReadDxfFile(kPlate);
  // Unregistered, and installed but not running.
  for (const char* target : {"Nobody.Application", "AutoCAD.Application"}) {
    const Result r = RunCli({"run", "E_RECT", "--drawing", kPlate.string(), "--input", "select all", "--target", target,
                             "--out", Path("out.dxf"), "--json"});
    EXPECT_EQ(r.code, 0) << target;
    EXPECT_NE(r.out.find("\"created\":[]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"commands\":[]"), std::string::npos) << r.out;
    EXPECT_EQ(simcad::ReadDxfFile(Path("out.dxf")).modelSpace, in.modelSpace) << target;
  }
}

TEST_F(Runner, TheStandInCanAnswerAsAnotherBrand) {
  // "--register-as" makes the host answer to that ProgID as well, so the AutoCAD target can be
  // reached and the handler runs its body.
  const Result r = RunCli({"run", "Button30Click", "--drawing", kPlate.string(), "--input", "select all",
                           "--register-as", "AutoCAD.Application", "--target", "AutoCAD.Application", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // An AutoCAD target is cancelled by keystrokes, not by text.
  EXPECT_NE(r.out.find("\"commands\":[]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"type\":\"LWPOLYLINE\""), std::string::npos) << r.out;
}

TEST_F(Runner, ACancelledSelectionEndsQuietlyAndSaysWhy) {
  // The selection prompt is answered with a cancel: exit 0 with nothing made, but the report's
  // error is not null and no message is kept.
  const Result r = RunCli({"run", "E_RECT", "--drawing", kPlate.string(), "--input", "cancel", "--json"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\"created\":[]"), std::string::npos);
  EXPECT_EQ(r.out.find("\"error\":null"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"messages\":[]"), std::string::npos);
}

// The development drawing "test1.dwg" is looked for beside the program: beside the runner, never
// in the working folder (here the runner runs inside this test program).
TEST_F(Runner, TheProgramsFolderIsTheRunnersOwn) {
  // A copy of the plate cut down to one entity, so the written output's entity count tells which
  // drawing was in place.
  simcad::Drawing other = simcad::ReadDxfFile(kPlate);
  other.modelSpace.resize(1);
  const Drawing plate = simcad::ReadDxfFile(kPlate);
  ASSERT_NE(plate.modelSpace.size(), other.modelSpace.size());
  const auto openAndClose = [&] {
    // Button10Click is the handler that opens and closes the development drawing; the count of the
    // written output shows which drawing it left.
    const Result r = RunCli({"run", "Button10Click", "--drawing", kPlate.string(), "--out", Path("out.dxf")});
    EXPECT_EQ(r.code, 0) << r.err;
    return simcad::ReadDxfFile(Path("out.dxf")).modelSpace.size();
  };

  const fs::path working = fs::current_path();
  // Placed only in the working folder first: the output must still hold the plate's count.
  simcad::WriteDxfFile(other, dir / "test1.dwg");
  fs::current_path(dir);
  const std::size_t fromWorkingFolder = openAndClose();
  // The working folder is put back at once, before TearDown removes the folder it points into.
  fs::current_path(working);
  EXPECT_EQ(fromWorkingFolder, plate.modelSpace.size());  // not opened

  // Beside the program it is found and opened, and in the stand-in it takes the drawing's place.
  const fs::path beside = ExecutablePath().parent_path() / "test1.dwg";
  // The test stops rather than overwrite a file beside the program, because it removes that file
  // afterwards.
  ASSERT_FALSE(fs::exists(beside)) << beside;
  simcad::WriteDxfFile(other, beside);
  const std::size_t fromProgramFolder = openAndClose();
  fs::remove(beside);
  EXPECT_EQ(fromProgramFolder, other.modelSpace.size());
}

}  // namespace
}  // namespace zelm::cli
