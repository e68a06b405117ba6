#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/group_reader.h"
#include "simcad/dxf/numbers.h"
#include "simcad/dxf/tests/dxf_text.h"
#include "simcad/dxf/tests/test_drawings.h"

namespace zelm::simcad {
namespace {

using dxf_test::Read;
using dxf_test::Write;

// What a written file says about its handles: every handle (5, 105) once, every owner (330)
// a handle of the file, and the seed above them all.
void ExpectConsistentHandles(const std::string& text) {
  std::istringstream in(text);
  dxf::GroupReader reader(in);
  std::set<std::uint64_t> handles;
  std::vector<dxf::Group> owners;
  std::uint64_t seed = 0;
  bool seedNext = false;
  while (std::optional<dxf::Group> g = reader.Next()) {
    const bool isSeed = seedNext;
    seedNext = g->code == 9 && g->value == "$HANDSEED";
    if (isSeed) {
      seed = dxf::ToHandle(*g);
      continue;
    }
    if (g->code == 5) {
      EXPECT_TRUE(handles.insert(dxf::ToHandle(*g)).second) << "line " << g->line << ": " << g->value;
    }
    if (g->code == 105) {
      EXPECT_TRUE(handles.insert(dxf::ToHandle(*g)).second);
    }
    if (g->code == 330) owners.push_back(*g);
  }
  for (const dxf::Group& owner : owners) {
    const std::uint64_t h = dxf::ToHandle(owner);
    EXPECT_TRUE(h == 0 || handles.contains(h)) << "line " << owner.line << ": owner " << owner.value;
  }
  ASSERT_FALSE(handles.empty());
  EXPECT_GT(seed, *handles.rbegin());
}

TEST(dxf_write, EveryKindRoundTrips) {
  const Drawing d = dxf_test::EveryKindDrawing();
  const std::string text = Write(d);
  EXPECT_EQ(Read(text), d);
  ExpectConsistentHandles(text);
}

TEST(dxf_write, RandomNumbersRoundTripBitForBit) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const Drawing d = dxf_test::RandomDrawing(seed);
    const std::string text = Write(d);
    EXPECT_EQ(Read(text), d);
    ExpectConsistentHandles(text);
  }
}

TEST(dxf_write, MeshPolylineRoundTripsWithFreshMemberHandles) {
  const std::string mesh = dxf_test::Groups({
      {0, "SECTION"}, {2, "ENTITIES"},
      {0, "POLYLINE"}, {5, "40"}, {8, "0"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"},
      {0, "VERTEX"}, {5, "41"}, {8, "0"}, {10, "0"}, {20, "0"}, {70, "192"},
      {0, "VERTEX"}, {5, "42"}, {8, "0"}, {10, "1"}, {20, "0"}, {70, "192"},
      {0, "VERTEX"}, {5, "43"}, {8, "0"}, {10, "0"}, {20, "1"}, {70, "192"},
      {0, "VERTEX"}, {5, "44"}, {8, "0"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"},
      {0, "SEQEND"}, {5, "45"}, {8, "0"},
      {0, "ENDSEC"}, {0, "EOF"}});
  const Drawing d = Read(mesh);
  const std::string text = Write(d);
  EXPECT_EQ(Read(text), d);
  ExpectConsistentHandles(text);
}

TEST(dxf_write, NextHandleSurvivesWhenThereIsRoomBelowIt) {
  Drawing d = dxf_test::EveryKindDrawing();
  d.nextHandle = 0x5000;
  EXPECT_EQ(Read(Write(d)).nextHandle, 0x5000u);
}

TEST(dxf_write, DrawingsWithoutUniqueHandlesStillGiveAValidFile) {
  Drawing d = dxf_test::EveryKindDrawing();
  d.modelSpace[1].handle = d.modelSpace[0].handle;
  d.modelSpace[2].handle = 0;
  ExpectConsistentHandles(Write(d));
}

TEST(dxf_write, TextOutsideAsciiAndControlCharactersRoundTrip) {
  Drawing d = dxf_test::EveryKindDrawing();
  for (const char* value : {"tab\there", "line\nbreak", "\\U+0041 literally", "emoji \xF0\x9F\x98\x80",
                            "  leading and trailing  ", "Café €", "\xC3\x83\xC2\xA9 reads as UTF-8 in cp1252",
                            "Ω outside the code page"}) {
    SCOPED_TRACE(value);
    std::get<Text>(d.modelSpace[10].shape).value = value;
    const std::string text = Write(d);
    EXPECT_EQ(Read(text), d);
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
      return c != '\n' && static_cast<unsigned char>(c) < 0x20;
    })) << "every value stays on its line";
  }
}

TEST(dxf_write, TextIsWrittenInTheDrawingsEncoding) {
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
    d.layers.push_back(Layer{c.value, 3});
    const std::string text = Write(d);
    EXPECT_NE(text.find("\n  1\n" + std::string(c.written) + "\n"), std::string::npos) << "the text";
    EXPECT_NE(text.find("\n  8\n" + std::string(c.written) + "\n"), std::string::npos) << "the layer";
    EXPECT_NE(text.find(std::string("$ACADVER\n  1\n") + (c.utf8 ? "AC1021" : "AC1015")), std::string::npos);
    EXPECT_NE(text.find(std::string("$DWGCODEPAGE\n  3\n") + c.codePage + "\n"), std::string::npos);
    EXPECT_EQ(Read(text), d);
  }
}

TEST(dxf_write, UnwritableDrawingsAreRefused) {
  Drawing notFinite = dxf_test::EveryKindDrawing();
  std::get<Line>(notFinite.modelSpace[0].shape).end.x = std::numeric_limits<double>::infinity();
  EXPECT_THROW(Write(notFinite), std::invalid_argument);

  Drawing untyped = dxf_test::EveryKindDrawing();
  untyped.modelSpace.back().dxfType.clear();
  EXPECT_THROW(Write(untyped), std::invalid_argument);
}

TEST(dxf_write, FilesRoundTripAndUnwritablePathsThrow) {
  const Drawing d = dxf_test::EveryKindDrawing();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "zelm_dxf_write_test.dxf";
  WriteDxfFile(d, path);
  EXPECT_EQ(ReadDxfFile(path), d);
  std::filesystem::remove(path);
  EXPECT_THROW(WriteDxfFile(d, path / "no" / "such" / "folder.dxf"), DxfError);
}

TEST(dxf_numbers, DegreesAndRadiansConvertExactly) {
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
    const double radians = std::ldexp(std::bit_cast<double>((engine() >> 12) | 0x3FF0000000000000ULL),
                                      static_cast<int>(engine() % 24) - 18);
    const std::string text = dxf::DegreeTextFromRadians(radians);
    ASSERT_EQ(dxf::RadiansFromDegreeText(text), radians) << text;
  }
}

TEST(dxf_numbers, ParsingRefusesAnythingButANumber) {
  for (const char* bad : {"", "1.5x", "x", "nan", "inf", "1e400", "--1", "1 2"}) {
    EXPECT_FALSE(dxf::ParseDouble(bad)) << bad;
  }
  EXPECT_EQ(dxf::ParseDouble("+2.5"), 2.5);
  EXPECT_EQ(dxf::ParseDouble("-1e-3"), -1e-3);
  EXPECT_EQ(dxf::ParseInteger("+7"), 7);
  EXPECT_FALSE(dxf::ParseInteger("7.0"));
  EXPECT_EQ(dxf::ParseHandle("1aF"), 0x1AFu);
  EXPECT_FALSE(dxf::ParseHandle("10000000000000000"));  // 65 bits
  EXPECT_EQ(dxf::FormatDouble(0.1), "0.1");
  EXPECT_EQ(dxf::FormatHandle(0x2af), "2AF");
}

}  // namespace
}  // namespace zelm::simcad
