// Z_ELMAR's last stage on the stand-in CAD: the CAD's boundary command around the offset result,
// the outline kept, the construction entities deleted as CheckBox4 says, and the drawing restored
// whatever fails.
#include "commands/offset/outline_stage.h"

#include <gtest/gtest.h>

#include <set>

#include "commands/offset/z_elmar.h"
#include "commands/staged_boundary.h"
#include "commands/testing/command_host.h"
#include "commands/tests/failing_cad.h"

namespace zelm {
namespace {

using namespace zelm::simcad;

LwPolyline Polygon(const std::vector<std::pair<double, double>>& xy) {
  LwPolyline p;
  p.closed = true;
  for (const auto& [x, y] : xy) p.vertices.push_back(LwVertex{x, y, 0, 0, 0});
  return p;
}

// A 20 by 10 rectangle offset by 2, and a line across the left side of the frame around it.
struct Scene {
  testing::CommandHost host;
  std::uint64_t picked = host.Add(Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
  std::uint64_t crossing = host.Add(Line{{-10, 5, 0}, {-1, 5, 0}});
  Drawing before;

  Scene() {
    host.Answer("pick 5,0");
    host.form.Edit1.Text = "2";
    before = host.doc().drawing();
  }
  // The frame around the offset result's box (-2, -2)-(22, 12).
  // The frame is the second polyline the command adds through the object model, after the
  // offset polyline.
  bool HasFrame(const testing::CallLog& log) {
    return log.polylinesAdded.size() > 1 && host.doc().Find(log.polylinesAdded[1]);
  }
};

TEST(OffsetOutlineStage, StagesTheBoundaryAroundTheOffsetResult) {
  Scene s;
  const auto log = testing::TargetFailingCad(s.host, 0);
  s.host.Run(kZElmarFrame, ZElmar);
  EXPECT_FALSE(s.host.LastDiscardedError()) << *s.host.LastDiscardedError();
  const std::vector<double> frame = FrameCorners(Box{-2, -2, 22, 12});
  const std::vector<std::string> sent = s.host.doc().SentCommands();
  EXPECT_EQ(sent,
            (std::vector<std::string>{"\x1b\x1b", "\x1b", FenceText(frame), kFenceEraseText, "\x1b",
                                      "-BOUNDARY\r-2.6,-2.35\r\r", "\x1b", kFenceRestoreText, "\x1b\x1b\x1b\x1b"}));
  EXPECT_EQ(s.host.form.Memo1.Lines.back(), "アウトライン化終了");
  EXPECT_FALSE(s.HasFrame(*log));
  EXPECT_EQ(s.host.doc().At(0), s.before.modelSpace[0]);
  EXPECT_EQ(s.host.doc().At(1), s.before.modelSpace[1]);
}

// Inward, a rectangle's offset is a rectangle again: its outline is as large as the result's box,
// and the frame's boundary (1.21 times that) must not be taken for it.
TEST(OffsetOutlineStage, ARectangularOutlineIsKeptAndTheFrameBoundaryGoes) {
  for (const bool deleteConstruction : {true, false}) {
    testing::CommandHost host;
    const std::uint64_t picked = host.Add(Polygon({{0, 0}, {40, 0}, {40, 25}, {0, 25}}));
    host.Answer("pick 0,10");
    host.form.Edit1.Text = "-3";
    host.form.CheckBox4.Checked = deleteConstruction;
    const std::set<std::uint64_t> before = host.Handles();
    host.Run(kZElmarFrame, ZElmar);
    EXPECT_FALSE(host.LastDiscardedError()) << *host.LastDiscardedError();
    ASSERT_NE(host.doc().Find(picked), nullptr);
    const std::vector<Entity> created = host.CreatedSince(before);
    // The outline, and the offset polyline when it is kept.
    ASSERT_EQ(created.size(), deleteConstruction ? 1u : 2u);
    for (const Entity& e : created) {
      Box box;
      for (const LwVertex& v : std::get<LwPolyline>(e.shape).vertices) box.Add(v.x, v.y);
      EXPECT_NEAR(box.minX, 3, 1e-9);
      EXPECT_NEAR(box.minY, 3, 1e-9);
      EXPECT_NEAR(box.maxX, 37, 1e-9);
      EXPECT_NEAR(box.maxY, 22, 1e-9);
    }
  }
}

TEST(OffsetOutlineStage, AFailureAfterTheFenceEraseRestoresTheDrawing) {
  testing::ForEachFailureFrom<Scene>(
      "_erase", [](testing::CommandHost& host) { host.Run(kZElmarFrame, ZElmar); },
      [](Scene& s, const testing::CallLog& log, const std::string& at) {
        ASSERT_TRUE(s.host.LastDiscardedError()) << at;
        EXPECT_FALSE(s.HasFrame(log)) << at;
        EXPECT_EQ(s.host.doc().At(0), s.before.modelSpace[0]) << at;
        EXPECT_EQ(s.host.doc().At(1), s.before.modelSpace[1]) << at;
      });
}

}  // namespace
}  // namespace zelm
