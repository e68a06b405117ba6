// Every panel handler once through the runner, and every variant on random input: each ends,
// draws only finite coordinates and leaves the picked shapes as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "cli/runner.h"
#include "devpanel/panel.h"
#include "devpanel/tests/panel_host.h"

namespace zelm {
namespace {

using namespace zelm::simcad;
using panel_test::PanelRun;
using panel_test::Polyline;
namespace fs = std::filesystem;

TEST(PanelRunner, EveryHandlerRunsByItsName) {
  const fs::path drawing = fs::temp_directory_path() / "zelm-devpanel-runner.dxf";
  {
    cli::StandInHost host;
    host.Add(Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true));
    host.Add(Circle{{30, 0, 0}, 5});
    host.Add(Circle{{36, 0, 0}, 5});
    host.Add(Arc{{60, 0, 0}, 5, 0, 3.141592653589793});
    host.doc().SaveAs(drawing.string());
  }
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
  std::set<std::string> covered;
  for (const auto& c : cases) {
    std::vector<std::string> args = {"run", c.handler, "--drawing", drawing.string(), "--json"};
    for (const char* input : c.inputs) args.insert(args.end(), {"--input", input});
    std::ostringstream out, err;
    ASSERT_EQ(cli::Main(args, out, err), 0) << c.handler << ": " << err.str();
    EXPECT_NE(out.str().find(c.expected), std::string::npos) << c.handler << ": " << out.str();
    covered.insert(c.handler);
  }
  for (const PanelHandler& h : PanelHandlers()) EXPECT_TRUE(covered.count(h.name)) << h.name;
  fs::remove(drawing);
}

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
  std::mt19937 engine{20261213};
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
  // Coordinates on a coarse grid now and then, so that vertices repeat and segments overlap.
  double Coordinate() { return Int(0, 3) == 0 ? Int(-5, 5) * 10.0 : Real(-50, 50); }

  LwPolyline AnyPolyline() {
    std::vector<std::array<double, 3>> v;
    const int n = Int(2, 9);
    for (int i = 0; i < n; ++i) v.push_back({Coordinate(), Coordinate(), Int(0, 2) == 0 ? Real(-2, 2) : 0.0});
    if (Int(0, 4) == 0) v.push_back(v.front());
    return Polyline(v, Int(0, 3) != 0);
  }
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
  for (int round = 0; round < 300; ++round) {
    for (const char* handler : polylineHandlers) {
      PanelRun run;
      run.host.form.Edit1.Text = std::to_string(random.Int(-20, 20));
      const std::uint64_t picked = run.host.Add(random.AnyPolyline());
      const Entity before = run.host.doc().Get(picked);
      const auto& lw = std::get<LwPolyline>(before.shape);
      run.Answer("pick " + NumberText(lw.vertices[0].x) + "," + NumberText(lw.vertices[0].y));
      run.Answer("point " + NumberText(random.Coordinate()) + "," + NumberText(random.Coordinate()));
      run.Click(handler);
      EXPECT_EQ(run.host.doc().Get(picked), before) << handler << " round " << round;
      for (const Entity& e : run.created) EXPECT_TRUE(Finite(e)) << handler << " round " << round;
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
