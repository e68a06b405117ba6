/*
 * Runs the reader and writer on the real sample drawings. Each sample must read, write to a string
 * and read back equal, and six named samples must give fixed entity counts by type and fixed block
 * counts. Both tests skip when the sample folder is absent.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/tests/samples.h"

namespace zelm::simcad {
namespace {

// A std::map keeps the types in name order, so the line is stable, for example "2 layers, 0
// blocks, model space: 1 ARC 3 LINE".
std::string Summary(const Drawing& d) {
  std::map<std::string, int> kinds;
  for (const Entity& e : d.modelSpace) ++kinds[e.dxfType];
  std::ostringstream text;
  text << d.layers.size() << " layers, " << d.blocks.size() << " blocks, model space:";
  for (const auto& [kind, count] : kinds) text << ' ' << count << ' ' << kind;
  return text.str();
}

TEST(DxfSamples, EverySampleReadsWritesAndReadsBackEqual) {
  const auto files = dxf_test::SampleFiles();
  if (files.empty()) GTEST_SKIP() << "no sample folder at " << ZELM_DXF_SAMPLES;
  for (const auto& file : files) {
    // Names the file in every failure raised during this iteration.
    SCOPED_TRACE(file.filename().string());
    const Drawing read = ReadDxfFile(file);
    std::cout << file.filename().string() << ": " << Summary(read) << '\n';
    std::ostringstream written;
    WriteDxf(read, written);
    std::istringstream again(written.str());
    EXPECT_EQ(ReadDxf(again), read);
  }
}

// What ezdxf finds in model space and among the user blocks of these samples.
TEST(DxfSamples, KnownContents) {
  if (dxf_test::SamplesFolder().empty()) GTEST_SKIP() << "no sample folder";
  const struct {
    const char* file;
    std::map<std::string, int> kinds;
    std::size_t blocks;
  } cases[] = {
      {"lines.dxf", {{"LINE", 11}}, 0},
      {"circlesellipsesarcs.dxf", {{"CIRCLE", 1}, {"ELLIPSE", 2}, {"ARC", 2}}, 0},
      {"polylines.dxf", {{"POLYLINE", 2}}, 0},
      {"blocks2.dxf", {{"INSERT", 1}, {"LINE", 1}, {"LWPOLYLINE", 1}, {"MTEXT", 1}}, 3},
      {"entities.dxf", {{"INSERT", 29}, {"LINE", 29}, {"LWPOLYLINE", 29}, {"MTEXT", 29}}, 75},
      {"openscad_export.dxf", {{"LINE", 452}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Drawing d = ReadDxfFile(dxf_test::SamplesFolder() / c.file);
    std::map<std::string, int> kinds;
    // Only model-space entities are counted by type; blocks are checked only by their number.
    for (const Entity& e : d.modelSpace) ++kinds[e.dxfType];
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(d.blocks.size(), c.blocks);
  }
}

}  // namespace
}  // namespace zelm::simcad
