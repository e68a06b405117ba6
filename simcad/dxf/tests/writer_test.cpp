/*
 * Tests the DXF writer. Built, random and raw-group drawings must write and read back equal with
 * consistent handles. Text must come out in the drawing's code page or in UTF-8, with each value
 * kept on its line. Out-of-range angles, unwritable drawings and bad paths are covered, file
 * replacement must be whole or nothing, and the number helpers must parse and format exactly. Most
 * tests compare Read(Write(d)) with d, so the check covers every field Drawing's equality
 * compares.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/numbers.h"
#include "simcad/dxf/tests/dxf_text.h"
#include "simcad/dxf/tests/test_drawings.h"

// The DXF group lists here are laid out one record per line, as a drawing file holds them,
// which the formatter would break up.
// clang-format off

namespace zelm::simcad {
namespace {

using dxf_test::Read;
using dxf_test::Write;

// What a written file says about its handles: every handle (5, 105) once, every owner (330)
// a handle of the file, and the seed, when the file has a header, above them all.
void ExpectConsistentHandles(const std::string& text) {
  std::istringstream in(text);
  dxf::GroupReader reader(in);
  std::set<std::uint64_t> handles;
  std::vector<dxf::Group> owners;
  std::uint64_t seed = 0;
  bool seedNext = false;
  // seedNext carries over from the $HANDSEED name group to the group right after it, which holds
  // the seed value.
  while (std::optional<dxf::Group> g = reader.Next()) {
    const bool isSeed = seedNext;
    seedNext = g->code == 9 && g->value == "$HANDSEED";
    if (isSeed) {
      // The seed is kept apart, so it is not counted as a handle.
      seed = dxf::ToHandle(*g);
      continue;
    }
    if (g->code == 5) {
      EXPECT_TRUE(handles.insert(dxf::ToHandle(*g)).second) << "line " << g->line << ": " << g->value;
    }
    // Code 105 is the handle group DIMSTYLE records use, so it must be unique like 5.
    if (g->code == 105) {
      EXPECT_TRUE(handles.insert(dxf::ToHandle(*g)).second);
    }
    if (g->code == 330) owners.push_back(*g);
  }
  // Owners are checked only after the whole file is read, since an owner may appear before the
  // record it names. An owner of 0 is allowed.
  for (const dxf::Group& owner : owners) {
    const std::uint64_t h = dxf::ToHandle(owner);
    EXPECT_TRUE(h == 0 || handles.contains(h)) << "line " << owner.line << ": owner " << owner.value;
  }
  ASSERT_FALSE(handles.empty());
  if (text.find("$HANDSEED") != std::string::npos) {
    // rbegin of the ordered set is the largest handle; the seed must lie above it.
    EXPECT_GT(seed, *handles.rbegin());
  }
}

TEST(DxfWrite, EveryKindRoundTrips) {
  const Drawing d = dxf_test::EveryKindDrawing();
  const std::string text = Write(d);
  EXPECT_EQ(Read(text), d);
  ExpectConsistentHandles(text);
}

TEST(DxfWrite, RandomNumbersRoundTripBitForBit) {
  // Seeds 1 to 40 always give the same drawings, so a failure repeats with its seed.
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const Drawing d = dxf_test::RandomDrawing(seed);
    const std::string text = Write(d);
    EXPECT_EQ(Read(text), d);
    ExpectConsistentHandles(text);
  }
}

TEST(DxfWrite, MeshPolylineRoundTripsWithFreshMemberHandles) {
  const std::string mesh = dxf_test::Groups({
      {0, "SECTION"}, {2, "ENTITIES"},
      {0, "POLYLINE"}, {5, "40"}, {8, "0"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"},
      {0, "VERTEX"}, {5, "41"}, {8, "0"}, {10, "0"}, {20, "0"}, {70, "192"},
      {0, "VERTEX"}, {5, "42"}, {8, "0"}, {10, "1"}, {20, "0"}, {70, "192"},
      {0, "VERTEX"}, {5, "43"}, {8, "0"}, {10, "0"}, {20, "1"}, {70, "192"},
      {0, "VERTEX"}, {5, "44"}, {8, "0"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"},
      {0, "SEQEND"}, {5, "45"}, {8, "0"},
      {0, "ENDSEC"}, {0, "EOF"}});
  // The vertices and SEQEND carry their own handles here. After writing they must still be unique,
  // with every owner resolving.
  const Drawing d = Read(mesh);
  const std::string text = Write(d);
  EXPECT_EQ(Read(text), d);
  ExpectConsistentHandles(text);
}

TEST(DxfWrite, NextHandleSurvivesWhenThereIsRoomBelowIt) {
  Drawing d = dxf_test::EveryKindDrawing();
  // Well above where EveryKindDrawing's handles start, so the value must come back as set.
  d.nextHandle = 0x5000;
  EXPECT_EQ(Read(Write(d)).nextHandle, 0x5000u);
}

TEST(DxfWrite, DrawingsWithoutUniqueHandlesStillGiveAValidFile) {
  Drawing d = dxf_test::EveryKindDrawing();
  // A duplicate handle and a zero handle: the written file must still pass the handle check.
  d.modelSpace[1].handle = d.modelSpace[0].handle;
  d.modelSpace[2].handle = 0;
  ExpectConsistentHandles(Write(d));
}

TEST(DxfWrite, TextOutsideAsciiAndControlCharactersRoundTrip) {
  Drawing d = dxf_test::EveryKindDrawing();
  // Tab, newline, a literal \U+ sequence, a four-byte UTF-8 emoji, spaces at both ends, and UTF-8
  // bytes that read as other characters in cp1252.
  for (const char* value : {"tab\there", "line\nbreak", "\\U+0041 literally", "emoji \xF0\x9F\x98\x80",
                            "  leading and trailing  ", "Café €", "\xC3\x83\xC2\xA9 reads as UTF-8 in cp1252",
                            "Ω outside the code page"}) {
    SCOPED_TRACE(value);
    // Index 10 is the Text entity in the order EveryKindDrawing adds model-space entities.
    std::get<Text>(d.modelSpace[10].shape).value = value;
    const std::string text = Write(d);
    EXPECT_EQ(Read(text), d);
    // The only control byte allowed is '\n', so tab and newline inside values must be written
    // escaped.
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
      return c != '\n' && static_cast<unsigned char>(c) < 0x20;
    })) << "every value stays on its line";
  }
}

TEST(DxfWrite, TextIsWrittenInTheDrawingsEncoding) {
  // From the cases: a character outside the code page is written as \U+ hex, and one outside the
  // 16-bit range as a surrogate pair. A backslash is written as \U+005C, so literal \U+ text is
  // not taken as an escape. In UTF-8 mode other characters pass through unchanged.
  const struct {
    const char* codePage;
    bool utf8;
    const char* value;
    const char* written;
  } cases[] = {
      {"ANSI_932", false, "図面 ソ表 ｱ ①", "\x90\x7D\x96\xCA \x83\x5C\x95\x5C \xB1 \x87\x40"},
      {"ANSI_932", false, "é and \xF0\x9F\x98\x80", "\\U+00E9 and \\U+D83D\\U+DE00"},  // outside the code page
      {"ANSI_936", false, "中文 €", "\xD6\xD0\xCE\xC4 \x80"},
      {"ANSI_1251", false, "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {"ANSI_1252", false, "\u0081\u008D", "\x81\x8D"},
      {"UNDEFINED", false, "Café", "Caf\xE9"},  // a code page without a table: Windows-1252
      {"ANSI_1252", true, "日本 \xF0\x9F\x98\x80 Ω", "日本 \xF0\x9F\x98\x80 Ω"},
      {"ANSI_932", true, "tab\there \\U+0041", "tab\\U+0009here \\U+005CU+0041"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Drawing d = dxf_test::EveryKindDrawing();
    d.codePage = c.codePage;
    d.utf8 = c.utf8;
    std::get<Text>(d.modelSpace[10].shape).value = c.value;
    d.modelSpace[10].layer = c.value;
    // The value is also used as a layer name, so both the text group 1 and the layer group 8 are
    // checked.
    d.layers.push_back(Layer{c.value, 3});
    const std::string text = Write(d);
    // Each group code is written right-aligned in three characters on its own line, so the search
    // includes the surrounding newlines.
    EXPECT_NE(text.find("\n  1\n" + std::string(c.written) + "\n"), std::string::npos) << "the text";
    EXPECT_NE(text.find("\n  8\n" + std::string(c.written) + "\n"), std::string::npos) << "the layer";
    // UTF-8 files are marked AC1021, the others AC1015.
    EXPECT_NE(text.find(std::string("$ACADVER\n  1\n") + (c.utf8 ? "AC1021" : "AC1015")), std::string::npos);
    EXPECT_NE(text.find(std::string("$DWGCODEPAGE\n  3\n") + c.codePage + "\n"), std::string::npos);
    EXPECT_EQ(Read(text), d);
  }
}

TEST(DxfWrite, AnglesTooLargeForDegreesAreWrittenWithinOneTurn) {
  const double kTurn = 2 * std::numbers::pi;
  Drawing d;
  d.layers.push_back(Layer{"0", 7});
  Entity arc;
  arc.dxfType = "ARC";
  arc.handle = 0x100;
  // Degrees for these angles would overflow a double. The expected values are exactly std::fmod by
  // one turn.
  arc.shape = Arc{{0, 0, 0}, 1.0, 1e307, -std::numeric_limits<double>::max()};
  d.modelSpace.push_back(arc);
  const Drawing back = Read(Write(d));
  ASSERT_EQ(back.modelSpace.size(), 1u);
  const Arc& written = std::get<Arc>(back.modelSpace[0].shape);
  EXPECT_EQ(written.startAngle, std::fmod(1e307, kTurn));
  EXPECT_EQ(written.endAngle, std::fmod(-std::numeric_limits<double>::max(), kTurn));

  // The largest angle a file can hold reads as about 3e306 radians, which writes back as degrees.
  const std::string largest = dxf_test::Groups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ARC"}, {40, "1"},
                                                {50, "1.7976931348623157e308"}, {51, "-1.7976931348623157e308"},
                                                {0, "ENDSEC"}, {0, "EOF"}});
  // Here only that writing does not throw is required.
  EXPECT_NO_THROW(Write(Read(largest)));
}

TEST(DxfWrite, AnyBytesInACodePageSurviveARoundTrip) {
  // A fixed seed makes the 2000 strings the same on every run.
  std::mt19937_64 engine(11);
  for (const char* codePage : {"ANSI_932", "ANSI_936", "ANSI_949", "ANSI_950", "ANSI_1361", "ANSI_874",
                               "ANSI_1252", "ANSI_1253", "ANSI_1255", "DOS866"}) {
    SCOPED_TRACE(codePage);
    for (int i = 0; i < 200; ++i) {
      std::string raw;
      // Twelve bytes from 0x20 to 0xFF, so no control bytes, but possibly broken multibyte
      // sequences for the code page.
      for (int k = 0; k < 12; ++k) raw += static_cast<char>(0x20 + engine() % 0xE0);
      const Drawing read = Read(dxf_test::Groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"},
                                                  {9, "$DWGCODEPAGE"}, {3, codePage}, {0, "ENDSEC"},
                                                  {0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"}, {1, raw},
                                                  {0, "ENDSEC"}, {0, "EOF"}}));
      // Compared with what was first read, not with raw, since reading may already have decoded
      // the bytes.
      ASSERT_EQ(Read(Write(read)), read) << ::testing::PrintToString(raw);
    }
  }
}

TEST(DxfWrite, UnwritableDrawingsAreRefused) {
  Drawing notFinite = dxf_test::EveryKindDrawing();
  std::get<Line>(notFinite.modelSpace[0].shape).end.x = std::numeric_limits<double>::infinity();
  // An infinite coordinate is refused with invalid_argument.
  EXPECT_THROW(Write(notFinite), std::invalid_argument);

  Drawing untyped = dxf_test::EveryKindDrawing();
  // The last model-space entity is the polyface mesh; an empty type name is refused.
  untyped.modelSpace.back().dxfType.clear();
  EXPECT_THROW(Write(untyped), std::invalid_argument);
}

TEST(DxfWrite, FilesRoundTripAndUnwritablePathsThrow) {
  const Drawing d = dxf_test::EveryKindDrawing();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "zelm_dxf_write_test.dxf";
  WriteDxfFile(d, path);
  EXPECT_EQ(ReadDxfFile(path), d);
  std::filesystem::remove(path);
  // The path goes below a file that no longer exists, so the folder cannot exist and the writer
  // throws DxfError.
  EXPECT_THROW(WriteDxfFile(d, path / "no" / "such" / "folder.dxf"), DxfError);
}

TEST(DxfWrite, FilesAreReplacedWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "zelm_dxf_replace_test";
  // Clears whatever an earlier run left, so the final directory listing holds only this run's
  // files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto contents = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto entries = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
  };
  std::ofstream(dir / "old.dxf", std::ios::binary) << "the old contents";
  ReplaceFileContents(dir / "old.dxf", "new");
  EXPECT_EQ(contents(dir / "old.dxf"), "new");

  std::error_code error;
  // Creating a link can fail on some systems; the link checks are skipped then.
  fs::create_symlink(dir / "old.dxf", dir / "link.dxf", error);
  if (!error) {
    ReplaceFileContents(dir / "link.dxf", "through the link");
    // Writing through the link changes its target and keeps the link itself.
    EXPECT_TRUE(fs::is_symlink(dir / "link.dxf")) << "the link stays";
    EXPECT_EQ(contents(dir / "old.dxf"), "through the link");
    fs::remove(dir / "link.dxf");
  }

  const struct {
    fs::path path;
    std::string reason;
  } failures[] = {
      {dir / "missing" / "out.dxf", std::make_error_code(std::errc::no_such_file_or_directory).message()},
      {dir, std::make_error_code(std::errc::is_a_directory).message()},
  };
  for (const auto& f : failures) {
    try {
      ReplaceFileContents(f.path, "x");
      ADD_FAILURE() << "no error for " << f.path;
    } catch (const DxfError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write " + f.path.string() + ": " + f.reason);
    }
  }
  // After both failures only the first file remains: no temporary file is left and no failed path
  // was created.
  EXPECT_EQ(entries(), std::set<std::string>{"old.dxf"}) << "no temporary file is left";
  fs::remove_all(dir);
}

TEST(DxfNumbers, DegreesAndRadiansConvertExactly) {
  // Exact equality: "180" must give pi to the last bit.
  EXPECT_EQ(dxf::RadiansFromDegreeText("180"), std::numbers::pi);
  EXPECT_EQ(dxf::RadiansFromDegreeText("90"), std::numbers::pi / 2);
  EXPECT_EQ(dxf::RadiansFromDegreeText("-45"), -std::numbers::pi / 4);
  EXPECT_EQ(dxf::RadiansFromDegreeText("0"), 0.0);
  EXPECT_EQ(dxf::DegreeTextFromRadians(std::numbers::pi / 2), "90");
  EXPECT_EQ(dxf::DegreeTextFromRadians(std::numbers::pi), "180");
  EXPECT_EQ(dxf::DegreeTextFromRadians(0.0), "0");
  EXPECT_FALSE(dxf::RadiansFromDegreeText("ninety"));
  // A plain double product reaches only about nine in ten radian values; the conversion
  // must reach them all.
  std::mt19937_64 engine(7);
  for (int i = 0; i < 100000; ++i) {
    // Magnitudes from 2^-18 to under 2^6 radians with all 52 mantissa bits random. Each must come
    // back bit-equal from its degree text.
    const double radians = std::ldexp(std::bit_cast<double>((engine() >> 12) | 0x3FF0000000000000ULL),
                                      static_cast<int>(engine() % 24) - 18);
    const std::string text = dxf::DegreeTextFromRadians(radians);
    ASSERT_EQ(dxf::RadiansFromDegreeText(text), radians) << text;
  }
}

TEST(DxfNumbers, ParsingRefusesAnythingButANumber) {
  // Refused: empty text, trailing text, nan, inf, overflow, a double sign and inner spaces.
  for (const char* bad : {"", "1.5x", "x", "nan", "inf", "1e400", "--1", "1 2"}) {
    EXPECT_FALSE(dxf::ParseDouble(bad)) << bad;
  }
  EXPECT_EQ(dxf::ParseDouble("+2.5"), 2.5);
  EXPECT_EQ(dxf::ParseDouble("-1e-3"), -1e-3);
  EXPECT_EQ(dxf::ParseInteger("+7"), 7);
  EXPECT_FALSE(dxf::ParseInteger("7.0"));
  EXPECT_EQ(dxf::ParseHandle("1aF"), 0x1AFu);
  EXPECT_FALSE(dxf::ParseHandle("10000000000000000"));  // 65 bits
  // The shortest text that reads back as the same double.
  EXPECT_EQ(dxf::FormatDouble(0.1), "0.1");
  // Upper-case hex with no leading zeros.
  EXPECT_EQ(dxf::FormatHandle(0x2af), "2AF");
}

}  // namespace
}  // namespace zelm::simcad
// clang-format on
