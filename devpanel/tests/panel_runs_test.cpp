// Every panel variant on random input: each ends, draws only finite coordinates and leaves the
// picked shapes as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "devpanel/panel.h"
#include "devpanel/tests/panel_host.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using panel_test::PanelRun;
using panel_test::Polyline;

// Returns true when every coordinate, radius and angle of a Line, Circle or Arc is finite. For an
// LwPolyline only x, y and bulge are checked, and any other shape type counts as finite.
bool Finite(const Entity& e) {
  return std::visit(
      [](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        const auto ok = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
        if constexpr (std::is_same_v<T, Line>) return ok(s.start) && ok(s.end);
        else if constexpr (std::is_same_v<T, Circle>) return ok(s.center) && std::isfinite(s.radius);
        else if constexpr (std::is_same_v<T, Arc>)
          return ok(s.center) && std::isfinite(s.radius) && std::isfinite(s.startAngle) && std::isfinite(s.endAngle);
        else if constexpr (std::is_same_v<T, LwPolyline>) {
          for (const LwVertex& v : s.vertices)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) return false;
          return true;
        } else {
          return true;
        }
      },
      e.shape);
}

struct Random {
  // The fixed seed makes every run draw the same cases, so a failure reported with its round
  // number can be reproduced.
  std::mt19937 engine{20261213};
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
  // Coordinates on a coarse grid now and then, so that vertices repeat and segments overlap.
  double Coordinate() { return Int(0, 3) == 0 ? Int(-5, 5) * 10.0 : Real(-50, 50); }

  // Builds 2 to 9 random vertices, about one in three with a nonzero third value in [-2, 2). One
  // time in five the first vertex is repeated at the end, and three polylines in four are marked
  // closed. This way open, closed and doubly closed shapes all occur.
  LwPolyline AnyPolyline() {
    std::vector<std::array<double, 3>> v;
    const int n = Int(2, 9);
    for (int i = 0; i < n; ++i) v.push_back({Coordinate(), Coordinate(), Int(0, 2) == 0 ? Real(-2, 2) : 0.0});
    if (Int(0, 4) == 0) v.push_back(v.front());
    return Polyline(v, Int(0, 3) != 0);
  }
  // Each of the four kinds is equally likely. Arc angles are drawn independently in [0, 6.28), so
  // about half the arcs have start > end and run through direction 0.
  Shape AnyShape() {
    switch (Int(0, 3)) {
      case 0: return Line{{Coordinate(), Coordinate(), 0}, {Coordinate(), Coordinate(), 0}};
      case 1: return Circle{{Coordinate(), Coordinate(), 0}, Real(1, 30)};
      case 2: return Arc{{Coordinate(), Coordinate(), 0}, Real(1, 30), Real(0, 6.28), Real(0, 6.28)};
      default: return AnyPolyline();
    }
  }
};

TEST(PanelFuzz, VariantsEndDrawFiniteAndKeepThePicked) {
  Random random;
  const char* polylineHandlers[] = {"Button16Click", "Button17Click", "Button18Click", "Button20Click",
                                    "Button22Click", "Button24Click", "Button25Click"};
  const char* selectionHandlers[] = {"Button26Click", "Button27Click"};
  // There are 300 rounds, and each runs the seven polyline handlers and the two selection
  // handlers: 2700 runs in all.
  for (int round = 0; round < 300; ++round) {
    for (const char* handler : polylineHandlers) {
      PanelRun run;
      // Edit1 receives an integer from -20 to 20, so zero and negative values occur as well.
      run.host.form.Edit1.Text = std::to_string(random.Int(-20, 20));
      const std::uint64_t picked = run.host.Add(random.AnyPolyline());
      const Entity before = run.host.doc().Get(picked);
      const auto& lw = std::get<LwPolyline>(before.shape);
      // The pick is answered at the polyline's first vertex so that it lands on the shape. The
      // following point answer is a random coordinate.
      run.Answer("pick " + NumberText(lw.vertices[0].x) + "," + NumberText(lw.vertices[0].y));
      run.Answer("point " + NumberText(random.Coordinate()) + "," + NumberText(random.Coordinate()));
      run.Click(handler);
      EXPECT_EQ(run.host.doc().Get(picked), before) << handler << " round " << round;
      for (const Entity& e : run.created) EXPECT_TRUE(Finite(e)) << handler << " round " << round;
      // Typed command text must not contain "nan" or "inf", which is how a non-finite double would
      // print.
      for (const std::string& t : run.Typed())
        EXPECT_TRUE(t.find("nan") == std::string::npos && t.find("inf") == std::string::npos) << handler << ": " << t;
    }
    for (const char* handler : selectionHandlers) {
      PanelRun run;
      std::vector<Entity> before;
      const int n = random.Int(1, 6);
      for (int i = 0; i < n; ++i) before.push_back(run.host.doc().Get(run.host.Add(random.AnyShape())));
      run.Answer("select all").Click(handler);
      for (const Entity& e : run.created) EXPECT_TRUE(Finite(e)) << handler << " round " << round;
      // Only the early boundary outline deletes, and then only the selection once it made something.
      const bool mayDelete = std::string(handler) == "Button27Click" && !run.created.empty();
      for (const Entity& e : before) {
        const Entity* now = run.host.doc().Find(e.handle);
        // When nothing may be deleted, every original entity must still exist and be unchanged.
        // When deletion is allowed, a survivor must still be unchanged, but a missing entity is
        // accepted.
        if (!mayDelete) {
          ASSERT_NE(now, nullptr) << handler << " round " << round;
          EXPECT_EQ(*now, e) << handler << " round " << round;
        } else if (now) {
          EXPECT_EQ(*now, e) << handler << " round " << round;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelm
