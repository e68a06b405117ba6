// Commands and panel handlers run by their names through the runner, end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "cli/runner.h"
#include "cli/stand_in_host.h"
#include "commands/testing/sample_drawings.h"
#include "devpanel/panel.h"

namespace zelm::cli {
namespace {

namespace fs = std::filesystem;
using namespace zelm::simcad;

// The sample drawings: OUTLINE-2 over the whole of each draws its contours. A drawing the
// reader refuses is the reader's business, tested with the runner's exit codes.
TEST(RunnerCommands, Outline2OnEverySampleDrawing) {
  // The folder is found from the source tree given at build time; without it the test is skipped
  // instead of failed, so the count check below never runs against a missing folder.
  const fs::path folder = testing::SampleDrawingsFolder(ZELM_SOURCE_DIR);
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample drawings at " << folder;
  int ran = 0;
  // The host passed to the callback goes unused: each drawing is run through Main, so reading,
  // running and reporting go the same way as on the command line.
  testing::ForEachSampleDrawing(folder, [&](const fs::path& drawing, testing::CommandHost&) {
    std::ostringstream out, err;
    // "select all" answers the selection prompt with every shape, "--deg 1" sets the division
    // angle edit to one degree, and "--json" makes the report carry the "created" list checked
    // below.
    const int code = Main(
        {"run", "OUTLINE-2", "--drawing", drawing.string(), "--input", "select all", "--deg", "1", "--json"}, out, err);
    EXPECT_EQ(code, 0) << drawing << ": " << err.str();
    EXPECT_NE(out.str().find("\"created\""), std::string::npos) << drawing;
    ++ran;
  });
  // More than five drawings must have run, so a folder with only a few readable drawings fails the
  // test instead of passing it.
  EXPECT_GT(ran, 5);
}

TEST(RunnerCommands, EveryPanelHandlerRunsByItsName) {
  // The drawing is written once and read by every case; each run loads it from disk afresh, so no
  // case sees another's changes.
  const fs::path drawing = fs::temp_directory_path() / "zelm-devpanel-runner.dxf";
  {
    // The host lives only until the file is saved; after that only the file is used.
    StandInHost host;
    // A closed 10 by 10 square, two overlapping circles of radius 5 centred at x=30 and x=36, and
    // a half arc centred at x=60. The picks and windows below are placed on these: 25,0 is the
    // first circle's left edge, 5,0 the square's bottom edge, 60,5 the arc's top, whose length 5π
    // gives the 15.708 expected for Button21Click.
    host.Add(LwPolyline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true});
    host.Add(Circle{{30, 0, 0}, 5});
    host.Add(Circle{{36, 0, 0}, 5});
    host.Add(Arc{{60, 0, 0}, 5, 0, 3.141592653589793});
    host.doc().SaveAs(drawing.string());
  }
  // Each case names a handler, the scripted answers in the order its prompts come, and a piece
  // that must appear in its JSON report.
  const struct {
    const char* handler;
    std::vector<const char*> inputs;
    const char* expected;  // a piece of the JSON report
  } cases[] = {
      {"Button2Click", {}, "\"docs.Count = 1\",\"docs.Count = 1\",\"docs.Count = 1\""},
      {"Button3Click", {}, "ZOOM ALL\\r"},
      // The stand-in's ID waits for a point typed on its command line, which the script does
      // not answer: the message shows the last point as it was.
      {"Button4Click", {"point 3,4"}, "\"messages\":[{\"text\":\"3.000, 4.000\\n3, 4\""},
      {"Button5Click", {"point 1,2"}, "\"text\":\"1.000, 2.000\\n1, 2\""},
      {"Button6Click", {"pick 25,0"}, "\"text\":\"AcDbCircle\""},
      {"Button7Click", {"select all"}, "\"log\":[\"AcDbPolyline\",\"AcDbCircle\",\"AcDbCircle\"]"},
      {"Button8Click", {}, "\"log\":[\"AcDbPolyline\",\"AcDbCircle\",\"AcDbCircle\"]"},
      {"Button9Click", {}, "\"type\":\"CIRCLE\""},
      {"Button10Click", {}, "\"created\":[],\"deleted\":[]"},
      {"Button11Click", {"point -5,5", "point 50,5"}, "\"text\":\"-5.000, 5.000\\n50, 5\""},
      {"Button12Click", {"point 20,-10", "point 50,10"}, "\"log\":[\"AcDbCircle\",\"AcDbCircle\"]"},
      {"Button13Click", {"pick 25,0"}, "_RECTANG\\rnone 25,-5\\rnone 35,5\\r"},
      {"Button14Click", {}, "\"error\":null"},
      {"Button15Click", {"point 0,0", "point 0,5"}, "\"text\":\"ang=90.000, dist= 5.000\""},
      {"Button16Click", {"pick 5,0", "point 5,5"}, "\"log\":[\"360.000\",\"Inside\"]"},
      {"Button17Click", {"pick 5,0"}, "\"Arcs=4\""},
      {"Button18Click", {"pick 5,0"}, "\"Lines=4\""},
      {"Button19Click", {"pick 25,0", "pick 41,0"}, "\"type\":\"CIRCLE\"},{\"handle\""},
      {"Button20Click", {"pick 5,0"}, "\"LINE 0,0\\r10,0\\r\\r\""},
      {"Button21Click", {"pick 60,5"}, "\"text\":\"15.708\""},
      {"Button22Click", {"pick 5,0"}, "(setq ss (ssadd (entlast) ss))(princ)\\r"},
      {"Button24Click", {"pick 5,0"}, "\"created\":[{\"handle\""},
      {"Button25Click", {"pick 5,0"}, "\"created\":[{\"handle\""},
      {"Button26Click", {"select window 20,-10 50,10"}, "\"type\":\"LWPOLYLINE\""},
      {"Button27Click", {"select window 20,-10 50,10"}, "\"type\":\"LWPOLYLINE\"}],\"deleted\":[\""},
      {"button100Click", {}, "\"text\":\"1\""},
      {"button101Click", {}, "(func_xx "},
      {"Button31Click", {"point 1,0", "point 0,0", "point 0,1"}, "\"log\":[\"90\"]"},
  };
  // Collects every handler run, so that a handler listed by the panel without a case here fails
  // the check at the end.
  std::set<std::string> covered;
  for (const auto& c : cases) {
    std::vector<std::string> args = {"run", c.handler, "--drawing", drawing.string(), "--json"};
    // Each answer becomes its own "--input" pair, in order, since the prompts are answered in the
    // order given.
    for (const char* input : c.inputs) args.insert(args.end(), {"--input", input});
    std::ostringstream out, err;
    // ASSERT stops at the first handler that fails, because looking for the expected piece in a
    // failed run's report would tell nothing more.
    ASSERT_EQ(Main(args, out, err), 0) << c.handler << ": " << err.str();
    EXPECT_NE(out.str().find(c.expected), std::string::npos) << c.handler << ": " << out.str();
    covered.insert(c.handler);
  }
  // Every handler the panel lists must have been run above by its name.
  for (const PanelHandler& h : PanelHandlers()) EXPECT_TRUE(covered.count(h.name)) << h.name;
  fs::remove(drawing);
}

}  // namespace
}  // namespace zelm::cli
