// OUTLINE-2's geometry timed in its literal and its fast form, and GEOS doing the same job
// on the same chords (node, polygonize, union, exterior rings). Prints, measured in this run:
//  - MergeOverlaps of the fast form alone on long chains of nearly collinear pieces (fine
//    circles, a line drawn in overlapping pieces), per chord, to show that it stays linear;
//  - the whole pipeline on circles of radius 50 at 10 and 1 degrees and on a drawing, its
//    build and trace parts, against GEOS, and whether the contours agree with GEOS's
//    outermost exterior rings (same count, areas within 1e-6 relative);
//  - the growth exponent of the fast pipeline from 100 to 3000 circles;
//  - the peak heap per segment of the fast form against the figure the command's memory
//    budget plans with.
//
// Every run goes as the command's does: into the reference frame first.
//
// Workloads of fewer than kRepeatBelow chords are timed as the median of several runs.
//
//   outline_bench [--drawing-only] [drawing.dxf]   (default: the architectural sample of ../shared)
//
// --drawing-only: the drawing alone, without the literal form (a quick look while tuning).

#include <geos_c.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "commands/outline/entity_reader.h"
#include "commands/outline/graph_preparation.h"
#include "commands/outline/memory_budget.h"
#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/reference_frame.h"
#include "commands/outline/tessellation.h"
#include "commands/testing/command_host.h"

// Every allocation counted, for the peak of the heap that a run takes.
namespace {
std::size_t gLiveBytes = 0, gPeakBytes = 0;
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  gLiveBytes += malloc_usable_size(p);
  gPeakBytes = std::max(gPeakBytes, gLiveBytes);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  gLiveBytes -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace zelm;
using Clock = std::chrono::steady_clock;

// The literal form is quadratic and worse: beyond this many chords it would take hours.
constexpr std::size_t kLiteralLimit = 12000;
// Below this many chords a run takes milliseconds, so one run says little on a busy machine.
constexpr std::size_t kRepeatBelow = 100000;
constexpr int kRepeats = 7;

struct Workload {
  std::string name;
  OutlineLists lists;  // as ReadEntities leaves them
  double deg;
};

struct Result {
  double seconds = 0;
  double build = 0;           // of seconds: the segment graph
  double cpu = 0;             // processor time of the run, which a busy machine inflates less
  std::vector<double> areas;  // of the outer contours, sorted
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Area(const std::vector<TLineEnt>& contour) {
  double a = 0;
  for (const TLineEnt& s : contour) a += s.st.x * s.ed.y - s.ed.x * s.st.y;
  return std::abs(a) / 2;
}

// As the command runs it: in the reference frame, areas back in drawing units.
template <class Steps>
Result RunOnce(const Workload& w) {
  OutlineLists lists = w.lists;
  Result r;
  const std::clock_t cpuStart = std::clock();
  const auto start = Clock::now();
  const ReferenceFrame frame = MoveToReference(lists);
  const double span = BuildSegmentGraph<Steps>(lists, w.deg, frame.tolerance);
  r.build = Seconds(start);
  TraceOutlines<Steps>(
      lists, span, [&](const std::vector<TLineEnt>& c) { r.areas.push_back(Area(c) * frame.scale * frame.scale); },
      frame.tolerance);
  r.seconds = Seconds(start);
  r.cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::sort(r.areas.begin(), r.areas.end());
  return r;
}

// The run of median time among `runs`.
template <class Steps>
Result RunForm(const Workload& w, int runs) {
  std::vector<Result> results;
  for (int k = 0; k < runs; ++k) results.push_back(RunOnce<Steps>(w));
  std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.seconds < b.seconds; });
  return results[results.size() / 2];
}

std::vector<TLineEnt> Chords(const Workload& w) {
  OutlineLists lists = w.lists;
  ExtrudeLines(lists);
  fast::ExplodePolylines(lists);
  ArcsToLines(lists, w.deg);
  CirclesToLines(lists, w.deg);
  EllipsesToLines(lists, w.deg, kOutlineTolerance);
  return lists.LineEnts;
}

void Quiet(const char*, ...) {}

Result RunGeos(const std::vector<TLineEnt>& chords) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, Quiet);
  GEOSContext_setErrorHandler_r(h, Quiet);
  Result r;
  const auto start = Clock::now();
  std::vector<GEOSGeometry*> lines;
  lines.reserve(chords.size());
  for (const TLineEnt& s : chords) {
    if (s.st.x == s.ed.x && s.st.y == s.ed.y) continue;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, seq, 0, s.st.x, s.st.y);
    GEOSCoordSeq_setXY_r(h, seq, 1, s.ed.x, s.ed.y);
    lines.push_back(GEOSGeom_createLineString_r(h, seq));
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                                  static_cast<unsigned>(lines.size()));
  GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);  // nodes the lines at every crossing
  const GEOSGeometry* nodedPtr = noded;
  GEOSGeometry* faces = GEOSPolygonize_r(h, &nodedPtr, 1);
  GEOSGeometry* merged = GEOSUnaryUnion_r(h, faces);
  std::vector<GEOSGeometry*> shells;
  const int n = GEOSGetNumGeometries_r(h, merged);
  for (int i = 0; i < n; ++i) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(h, merged, i);
    if (GEOSGeomTypeId_r(h, polygon) != GEOS_POLYGON) continue;
    GEOSGeometry* ring = GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, polygon));
    shells.push_back(GEOSGeom_createPolygon_r(h, ring, nullptr, 0));
  }
  r.seconds = Seconds(start);
  // Outermost: inside no other ring.
  for (std::size_t i = 0; i < shells.size(); ++i) {
    bool inner = false;
    for (std::size_t j = 0; j < shells.size() && !inner; ++j)
      inner = j != i && GEOSContains_r(h, shells[j], shells[i]) == 1;
    double area = 0;
    GEOSArea_r(h, shells[i], &area);
    if (!inner) r.areas.push_back(area);
  }
  std::sort(r.areas.begin(), r.areas.end());
  for (GEOSGeometry* g : shells) GEOSGeom_destroy_r(h, g);
  GEOSGeom_destroy_r(h, merged);
  GEOSGeom_destroy_r(h, faces);
  GEOSGeom_destroy_r(h, noded);
  GEOSGeom_destroy_r(h, all);
  GEOS_finish_r(h);
  return r;
}

// GEOS's union of the circles as polygons of the same chords: an easier job than noding
// loose chords (each ring is known), the floor to aim at. Seconds, or a negative number
// when the workload is not circles alone.
double RunGeosCircleUnion(const Workload& w, const std::vector<TLineEnt>& chords) {
  const std::size_t circles = w.lists.CircleEnts.size();
  const bool circlesOnly = w.lists.LineEnts.empty() && w.lists.ArcEnts.empty() && w.lists.EllipseEnts.empty() &&
                           w.lists.LwpEnts.empty() && circles > 0;
  if (!circlesOnly || chords.size() % circles != 0) return -1;
  const std::size_t perCircle = chords.size() / circles;
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, Quiet);
  GEOSContext_setErrorHandler_r(h, Quiet);
  const auto start = Clock::now();
  std::vector<GEOSGeometry*> polygons;
  for (std::size_t c = 0; c < circles; ++c) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(perCircle + 1), 2);
    for (std::size_t j = 0; j <= perCircle; ++j) {
      const TLineEnt& s = chords[c * perCircle + j % perCircle];
      GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(j), s.st.x, s.st.y);
    }
    polygons.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polygons.data(),
                                                  static_cast<unsigned>(polygons.size()));
  GEOSGeometry* merged = GEOSUnaryUnion_r(h, all);
  const double seconds = Seconds(start);
  if (merged != nullptr) GEOSGeom_destroy_r(h, merged);
  GEOSGeom_destroy_r(h, all);
  GEOS_finish_r(h);
  return seconds;
}

// n circles of radius 50 scattered over a square of 120 per circle on a side: some apart,
// some overlapping in groups.
Workload Circles(int n, double deg) {
  std::mt19937 rng(static_cast<std::uint32_t>(n));
  const double side = std::sqrt(static_cast<double>(n)) * 120;
  std::uniform_real_distribution<double> at(0, side);
  Workload w{std::to_string(n) + " circles r=50 at " + std::to_string(static_cast<int>(deg)) + " deg", {}, deg};
  for (int i = 0; i < n; ++i) w.lists.CircleEnts.push_back({{at(rng), at(rng), 0}, 50, 0, {0, 0, 1}});
  return w;
}

// MergeOverlaps alone on chords that form long chains of nearly collinear pieces.
void MergeTable() {
  struct Case {
    std::string name;
    std::vector<TLineEnt> chords;
  };
  std::vector<Case> cases;
  for (const double deg : {0.01, 0.005, 0.0025}) {
    OutlineLists lists;
    lists.CircleEnts.push_back({{0, 0, 0}, 10, 0, {0, 0, 1}});
    CirclesToLines(lists, deg);
    char name[64];
    std::snprintf(name, sizeof name, "one circle r=10 at %g deg", deg);
    cases.push_back({name, lists.LineEnts});
  }
  // A slanted line drawn as pieces that each overlap the one before: every piece merges.
  for (const int n : {20000, 80000, 320000}) {
    Case c{"a line in " + std::to_string(n) + " overlapping pieces", {}};
    for (int k = 0; k < n; ++k) {
      TLineEnt s;
      s.st = {k * 0.6, k * 0.3, 0};
      s.ed = {k * 0.6 + 1.2, k * 0.3 + 0.6, 0};
      c.chords.push_back(s);
    }
    cases.push_back(std::move(c));
  }
  std::printf("MergeOverlaps (fast form)\n%-44s %9s %9s %10s %12s\n", "chords", "in", "out", "seconds", "us per chord");
  for (const Case& c : cases) {
    OutlineLists lists;
    lists.LineEnts = c.chords;
    const auto start = Clock::now();
    fast::MergeOverlaps(lists, kOutlineTolerance);
    const double t = Seconds(start);
    std::printf("%-44s %9zu %9zu %10.3f %12.3f\n", c.name.c_str(), c.chords.size(), lists.LineEnts.size(), t,
                t * 1e6 / static_cast<double>(c.chords.size()));
    std::fflush(stdout);
  }
  std::printf("\n");
}

// The heap one segment takes at the peak of a run as the command makes it, against the
// figure the command plans with (kSegmentBytes): chords as the tessellation makes them,
// pieces as the cutting at their crossings leaves them, whichever are more.
void MemoryTable(const Workload* drawing) {
  std::vector<Workload> cases;
  for (const double deg : {0.004, 0.001}) {
    Workload w{"one circle r=50 at " + std::to_string(deg) + " deg", {}, deg};
    w.lists.CircleEnts.push_back({{0, 0, 0}, 50, 0, {0, 0, 1}});
    cases.push_back(std::move(w));
  }
  cases.push_back(Circles(3000, 1));
  {
    // Long lines in a grid: few segments, many crossings.
    Workload w{"a grid of 2 x 400 lines", {}, 10};
    for (int k = 0; k < 400; ++k) {
      TLineEnt h, v;
      h.st = {0, k * 1.0, 0}, h.ed = {400, k * 1.0, 0};
      v.st = {k * 1.0, 0, 0}, v.ed = {k * 1.0, 400, 0};
      w.lists.LineEnts.push_back(h);
      w.lists.LineEnts.push_back(v);
    }
    cases.push_back(std::move(w));
  }
  if (drawing) cases.push_back(*drawing);
  std::printf("Peak heap of the fast form, as the command runs it (planned: %.0f bytes a segment)\n", kSegmentBytes);
  std::printf("%-44s %9s %9s %10s %14s %8s\n", "workload", "chords", "pieces", "peak MB", "bytes/segment", "/planned");
  for (const Workload& w : cases) {
    std::size_t pieces = 0;
    {
      OutlineLists l = w.lists;
      const ReferenceFrame frame = MoveToReference(l);
      ExtrudeLines(l);
      fast::ExplodePolylines(l);
      ArcsToLines(l, w.deg);
      CirclesToLines(l, w.deg);
      EllipsesToLines(l, w.deg, frame.tolerance);
      ClearEntityLists(l);
      fast::MergeOverlaps(l, frame.tolerance);
      fast::SplitAtCrossings(l, frame.tolerance);
      pieces = l.WorkLines.size();
    }
    const std::size_t chords = Chords(w).size();
    const std::size_t before = gLiveBytes;
    gPeakBytes = gLiveBytes;
    RunOnce<FastSteps>(w);
    const double peak = static_cast<double>(gPeakBytes - before);
    const double perSegment = peak / static_cast<double>(std::max(chords, pieces));
    std::printf("%-44s %9zu %9zu %10.1f %14.0f %8.2f\n", w.name.c_str(), chords, pieces, peak / (1024.0 * 1024),
                perSegment, perSegment / kSegmentBytes);
    std::fflush(stdout);
  }
  std::printf("\n");
}

bool Drawing(const std::filesystem::path& path, double deg, Workload& w) {
  testing::CommandHost host;
  try {
    host.doc().Open(path);
  } catch (const std::exception& e) {
    std::printf("cannot read %s: %s\n", path.string().c_str(), e.what());
    return false;
  }
  host.Answer("select all");
  Variant set = host.app().Get("ActiveDocument").Get("SelectionSets").Call("Add", "bench");
  set.Call("SelectOnScreen");
  w.name = path.filename().string() + " at " + std::to_string(static_cast<int>(deg)) + " deg";
  w.deg = deg;
  ReadEntities(set, w.lists);
  return true;
}

std::string Agreement(const Result& ours, const Result& geos) {
  if (ours.areas.size() != geos.areas.size())
    return "count " + std::to_string(ours.areas.size()) + " vs " + std::to_string(geos.areas.size());
  double worst = 0;
  for (std::size_t i = 0; i < ours.areas.size(); ++i)
    worst = std::max(worst, std::abs(ours.areas[i] - geos.areas[i]) / std::max(geos.areas[i], 1e-300));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s (%zu, %.1e)", worst <= 1e-6 ? "yes" : "NO", ours.areas.size(), worst);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool drawingOnly = !args.empty() && args[0] == "--drawing-only";
  if (drawingOnly) args.erase(args.begin());
  std::vector<Workload> workloads;
  if (!drawingOnly) {
    MergeTable();
    for (const int n : {10, 100, 1000}) workloads.push_back(Circles(n, 10));
    for (const int n : {10, 100, 300, 1000, 3000}) workloads.push_back(Circles(n, 1));
  }
  const std::filesystem::path drawing = !args.empty() ? std::filesystem::path(args[0])
                                                      : std::filesystem::path(ZELM_SOURCE_DIR) / ".." / "shared" /
                                                            "dxf-samples" / "Ceco.NET-Architecture-Tm-53.dxf";
  Workload real;
  const bool haveDrawing = Drawing(drawing, 1, real);
  if (!drawingOnly) MemoryTable(haveDrawing ? &real : nullptr);
  if (haveDrawing) workloads.push_back(std::move(real));

  std::printf("%-44s %9s %10s %9s %8s %8s %8s %9s %10s %9s  %s\n", "workload", "segments", "literal s", "fast s",
              "cpu s", "build s", "trace s", "GEOS s", "GEOS/fast", "union s",
              "agrees with GEOS (contours, worst area error)");
  std::printf(
      "(GEOS s: node, polygonize, union of the faces, outer rings; union s: GEOS's union of the circles as "
      "polygons)\n");
  double at100 = 0, at3000 = 0;
  for (const Workload& w : workloads) {
    const std::vector<TLineEnt> chords = Chords(w);
    const int runs = chords.size() < kRepeatBelow ? kRepeats : 1;
    const Result fast = RunForm<FastSteps>(w, runs);
    const Result geos = RunGeos(chords);
    const double circleUnion = RunGeosCircleUnion(w, chords);
    char unionText[32] = "-";
    if (circleUnion >= 0) std::snprintf(unionText, sizeof unionText, "%.3f", circleUnion);
    std::string literal = "-";
    if (chords.size() <= kLiteralLimit && !drawingOnly) {
      const Result lit = RunForm<LiteralSteps>(w, 1);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.3f", lit.seconds);
      literal = buf;
      if (lit.areas != fast.areas) literal += " (differs!)";
    }
    std::printf("%-44s %9zu %10s %9.3f %8.3f %8.3f %8.3f %9.3f %10.2f %9s  %s\n", w.name.c_str(), chords.size(),
                literal.c_str(), fast.seconds, fast.cpu, fast.build, fast.seconds - fast.build, geos.seconds,
                geos.seconds / fast.seconds, unionText, Agreement(fast, geos).c_str());
    std::fflush(stdout);
    if (w.name == "100 circles r=50 at 1 deg") at100 = fast.seconds;
    if (w.name == "3000 circles r=50 at 1 deg") at3000 = fast.seconds;
  }
  if (at100 > 0 && at3000 > 0)
    std::printf("\ngrowth of the fast pipeline from 100 to 3000 circles at 1 deg: n^%.2f\n",
                std::log(at3000 / at100) / std::log(30.0));
  return 0;
}
