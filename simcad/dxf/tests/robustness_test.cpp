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

// Each mutation is tried at about this many positions: the stride is the line count divided by 60,
// so a 600-line file gives a stride of 10. A file under 120 lines gives a stride of 1, so every
// line is tried.
constexpr std::size_t kVariantsPerMutation = 60;
// Larger samples are skipped. Each file costs 14 mutations times about 60 reads and writes, so
// this keeps the run time bounded.
constexpr std::size_t kLargestSampleLines = 5000;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each '\n' but keeps a '\r', so CRLF files keep it on every line. A last line
  // without a newline is still kept.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

enum class Change { kTruncate, kDelete, kRepeat, kReplaceCode, kReplaceValue };

struct Mutation {
  const char* name;
  Change change;
  // Only the two replace changes read this; the other mutations leave it empty.
  const char* text = "";  // the replacement line
};

const Mutation kMutations[] = {
    {"truncate", Change::kTruncate},
    {"delete a line", Change::kDelete},
    {"repeat a line", Change::kRepeat},
    {"code to garbage", Change::kReplaceCode, "x1"},
    {"code to 0", Change::kReplaceCode, "0"},
    {"code to a coordinate", Change::kReplaceCode, "20"},
    {"code to a handle", Change::kReplaceCode, "5"},
    {"code to an integer", Change::kReplaceCode, "70"},
    {"value to text", Change::kReplaceValue, "garbage"},
    {"value to a huge number", Change::kReplaceValue, "1e999"},
    {"value to SEQEND", Change::kReplaceValue, "SEQEND"},
    {"value to ENDSEC", Change::kReplaceValue, "ENDSEC"},
    {"value to a block", Change::kReplaceValue, "BLOCK"},
    {"value emptied", Change::kReplaceValue, ""},
};

// The file's lines with one change at line `index` (0-based); code lines are the even ones.
std::string Mutated(const std::vector<std::string>& lines, std::size_t index, const Mutation& m) {
  // Clearing the lowest bit gives the code line of the pair that holds `index`, so 7 and 6 both
  // give 6. A replace change therefore hits the same pair whether `index` is a code or a value
  // line.
  const std::size_t codeLine = index & ~std::size_t{1};
  // Truncation keeps only lines [0, index), so truncating at 0 gives an empty text.
  const std::size_t end = m.change == Change::kTruncate ? index : lines.size();
  std::string text;
  for (std::size_t i = 0; i < end; ++i) {
    const bool replaced = (m.change == Change::kReplaceCode && i == codeLine) ||
                          (m.change == Change::kReplaceValue && i == codeLine + 1);
    // Deleting one line shifts every later pair by one, so codes and values swap roles from here
    // on.
    if (m.change == Change::kDelete && i == index) continue;
    const std::string_view line = replaced ? std::string_view(m.text) : std::string_view(lines[i]);
    const int copies = m.change == Change::kRepeat && i == index ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      text.append(line);
      // Every line is ended with '\n', including the last, whatever the original file ended with.
      text.push_back('\n');
    }
  }
  return text;
}

// Reads one variant; a failure names the mutation and the line it changed.
void Check(const std::string& text, const std::string& where) {
  Drawing read;
  try {
    // A DxfError is a pass. Any other exception is a failure. A drawing that was read must survive
    // a write and a second read unchanged.
    read = dxf_test::Read(text);
  } catch (const DxfError&) {
    return;
  } catch (const std::exception& other) {
    ADD_FAILURE() << where << ": not a DxfError: " << other.what();
    return;
  }
  try {
    // Both the Write and the second Read run inside this try, so the message covers a throw from
    // either.
    EXPECT_EQ(dxf_test::Read(dxf_test::Write(read)), read) << where;
  } catch (const std::exception& error) {
    ADD_FAILURE() << where << ": writing what was read failed: " << error.what();
  }
}

void CheckVariants(const std::string& name, const std::string& text) {
  const std::vector<std::string> original = SplitLines(text);
  const std::size_t stride = std::max<std::size_t>(1, original.size() / kVariantsPerMutation);
  for (const Mutation& mutation : kMutations) {
    // `index + 1 < size` stops before the last line, so a one-line file gives no variants at all.
    for (std::size_t index = 0; index + 1 < original.size(); index += stride) {
      Check(Mutated(original, index, mutation), name + ", " + mutation.name + " at line " + std::to_string(index + 1));
    }
  }
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode keeps the bytes as stored, '\r' included.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DxfRobustness, DamagedWrittenDrawingsGiveDxfErrorOrADrawing) {
  CheckVariants("written drawing", dxf_test::Write(dxf_test::EveryKindDrawing()));
}

TEST(DxfRobustness, DamagedSamplesGiveDxfErrorOrADrawing) {
  const auto files = dxf_test::SampleFiles();
  if (files.empty()) GTEST_SKIP() << "no sample folder";
  for (const auto& file : files) {
    const std::string text = FileText(file);
    // The line count is the number of '\n' bytes.
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) > kLargestSampleLines) continue;
    CheckVariants(file.filename().string(), text);
  }
}

}  // namespace
}  // namespace zelm::simcad
