// OUTLINE through the main window on the stand-in CAD: what it selects, types, keeps and deletes.
#include "commands/outline/outline_command.h"

#include <gtest/gtest.h>

#include "cli/stand_in_host.h"
#include "commands/staged_boundary.h"
#include "commands/tests/failing_cad.h"

namespace zelm {
namespace {

using namespace zelm::simcad;

LwPolyline Rectangle(double x0, double y0, double x1, double y1) {
  LwPolyline p;
  p.closed = true;
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) p.vertices.push_back(LwVertex{x, y, 0, 0, 0});
  return p;
}

// A rectangle of 10 by 20 to outline, a line across the frame's left side, and one far away.
struct Scene {
  cli::StandInHost host;
  std::uint64_t shape = host.Add(Rectangle(0, 0, 10, 20));
  std::uint64_t crossing = host.Add(Line{{-3, 10, 0}, {2, 10, 0}});
  std::uint64_t far = host.Add(Line{{50, 50, 0}, {60, 60, 0}});
  Drawing before;

  Scene() {
    host.Answer("select handles " + HandleText(shape));
    host.form.CheckBox3.Checked = false;
    before = host.doc().drawing();
  }
  bool HasFrame() {
    const LwPolyline frame = Rectangle(-0.5, -1, 10.5, 21);
    for (std::size_t i = 0; i < host.doc().Count(); ++i)
      if (const auto* p = std::get_if<LwPolyline>(&host.doc().At(i).shape); p && *p == frame) return true;
    return false;
  }
};

TEST(outline_command, TypesTheStagingTextsInOrderAndCleansUp) {
  Scene s;
  const ViewBox view = s.host.doc().View();
  s.host.form.Button28Click();
  EXPECT_FALSE(s.host.form.LastDiscardedError()) << *s.host.form.LastDiscardedError();
  const std::vector<double> frame = FrameCorners(OutlineBox{0, 0, 10, 20});
  EXPECT_EQ(s.host.doc().SentCommands(),
            (std::vector<std::string>{"\x1b\x1b", FenceText(frame), kFenceEraseText, "\x1b", "-BOUNDARY\r-0.25,-0.5\r\r",
                                      "\x1b", kFenceRestoreText, "\x1b\x1b\x1b\x1b"}));
  EXPECT_FALSE(s.HasFrame());
  EXPECT_EQ(s.host.doc().View(), view);
  EXPECT_EQ(s.host.app().Get("ActiveDocument").Get("SelectionSets").Get("Count").ToInt(), 0);
  EXPECT_EQ(s.host.doc().At(1), s.before.modelSpace[1]);  // the crossing line is back where it was
  EXPECT_EQ(s.host.desktop.ForegroundWindow(), s.host.cad->Window());
}

TEST(outline_command, NothingSelectedLeavesTheDrawingAlone) {
  for (const char* answer : {"select none", "cancel"}) {
    cli::StandInHost host;
    host.Add(Rectangle(0, 0, 10, 20));
    host.Answer(answer);
    const Drawing before = host.doc().drawing();
    host.form.Button28Click();
    EXPECT_EQ(host.doc().drawing(), before) << answer;
    EXPECT_EQ(host.doc().SentCommands(), (std::vector<std::string>{"\x1b\x1b"})) << answer;
    EXPECT_EQ(host.app().Get("ActiveDocument").Get("SelectionSets").Get("Count").ToInt(), 0) << answer;
  }
}

TEST(outline_command, AFailureAfterTheFenceEraseRestoresTheDrawing) {
  int calls = 0, erase = 0;
  {
    Scene dry;
    const auto log = testing::TargetFailingCad(dry.host, 0);
    dry.host.form.Button28Click();
    ASSERT_FALSE(dry.host.form.LastDiscardedError());
    calls = static_cast<int>(log->calls.size());
    erase = testing::CallNumber(*log, "_erase");
    ASSERT_GT(erase, 0);
  }
  for (int k = erase; k <= calls; ++k) {
    Scene s;
    const auto log = testing::TargetFailingCad(s.host, k);
    s.host.form.Button28Click();
    const std::string at = log->calls[static_cast<std::size_t>(k - 1)];
    ASSERT_TRUE(s.host.form.LastDiscardedError()) << at;
    EXPECT_FALSE(s.HasFrame()) << at;
    for (std::size_t i = 0; i < s.before.modelSpace.size(); ++i)
      EXPECT_EQ(s.host.doc().At(i), s.before.modelSpace[i]) << at;
  }
}

}  // namespace
}  // namespace zelm
