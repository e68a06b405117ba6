// Damaged variants of real files: the reader must either read them or throw DxfError, and
// whatever it reads must write and read back equal.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simcad/dxf/dxf.h"
#include "simcad/dxf/tests/dxf_text.h"
#include "simcad/dxf/tests/samples.h"
#include "simcad/dxf/tests/test_drawings.h"

namespace zelm::simcad {
namespace {

constexpr std::size_t kVariantsPerMutation = 60;
constexpr std::size_t kLargestSampleLines = 5000;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

struct Mutation {
  const char* name;
  // Changes the lines at `index`; `index` runs over the lines with a stride.
  void (*apply)(std::vector<std::string>& lines, std::size_t index);
};

const Mutation kMutations[] = {
    {"truncate", [](auto& lines, std::size_t i) { lines.resize(i); }},
    {"delete a line", [](auto& lines, std::size_t i) { lines.erase(lines.begin() + static_cast<long>(i)); }},
    {"repeat a line", [](auto& lines, std::size_t i) { lines.insert(lines.begin() + static_cast<long>(i), lines[i]); }},
    {"code to garbage", [](auto& lines, std::size_t i) { lines[i & ~std::size_t{1}] = "x1"; }},
    {"code to 0", [](auto& lines, std::size_t i) { lines[i & ~std::size_t{1}] = "0"; }},
    {"code to a coordinate", [](auto& lines, std::size_t i) { lines[i & ~std::size_t{1}] = "20"; }},
    {"code to a handle", [](auto& lines, std::size_t i) { lines[i & ~std::size_t{1}] = "5"; }},
    {"code to an integer", [](auto& lines, std::size_t i) { lines[i & ~std::size_t{1}] = "70"; }},
    {"value to text", [](auto& lines, std::size_t i) { lines[i | 1] = "garbage"; }},
    {"value to a huge number", [](auto& lines, std::size_t i) { lines[i | 1] = "1e999"; }},
    {"value to SEQEND", [](auto& lines, std::size_t i) { lines[i | 1] = "SEQEND"; }},
    {"value to ENDSEC", [](auto& lines, std::size_t i) { lines[i | 1] = "ENDSEC"; }},
    {"value to a block", [](auto& lines, std::size_t i) { lines[i | 1] = "BLOCK"; }},
    {"value emptied", [](auto& lines, std::size_t i) { lines[i | 1].clear(); }},
};

// Reads one variant; a failure names the mutation and the line it changed.
void Check(const std::string& text, const std::string& where) {
  Drawing read;
  try {
    read = dxf_test::Read(text);
  } catch (const DxfError&) {
    return;
  } catch (const std::exception& other) {
    ADD_FAILURE() << where << ": not a DxfError: " << other.what();
    return;
  }
  try {
    EXPECT_EQ(dxf_test::Read(dxf_test::Write(read)), read) << where;
  } catch (const std::exception& error) {
    ADD_FAILURE() << where << ": writing what was read failed: " << error.what();
  }
}

void CheckVariants(const std::string& name, const std::string& text) {
  const std::vector<std::string> original = SplitLines(text);
  const std::size_t stride = std::max<std::size_t>(1, original.size() / kVariantsPerMutation);
  for (const Mutation& mutation : kMutations) {
    for (std::size_t index = 0; index + 1 < original.size(); index += stride) {
      std::vector<std::string> lines = original;
      mutation.apply(lines, index);
      Check(JoinLines(lines), name + ", " + mutation.name + " at line " + std::to_string(index + 1));
    }
  }
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(dxf_robustness, DamagedWrittenDrawingsGiveDxfErrorOrADrawing) {
  CheckVariants("written drawing", dxf_test::Write(dxf_test::EveryKindDrawing()));
}

TEST(dxf_robustness, DamagedSamplesGiveDxfErrorOrADrawing) {
  const auto files = dxf_test::SampleFiles();
  if (files.empty()) GTEST_SKIP() << "no sample folder";
  for (const auto& file : files) {
    const std::string text = FileText(file);
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) > kLargestSampleLines) continue;
    CheckVariants(file.filename().string(), text);
  }
}

}  // namespace
}  // namespace zelm::simcad
