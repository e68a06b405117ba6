// OUTLINE-2's geometry timed beside GEOS, the reference it is measured against.
//
//   outline_bench [--runner PATH/zelm3-cli] [--quick]
//       The comparison, in one run: the fast form on circles of radius 50 and of mixed radii
//       (100 to 3000), a grid of overlapping squares, closed polylines with arcs and random
//       short lines; beside it GEOS noding and polygonizing the same chords, and GEOS's
//       polygon union of the closed shapes; the ratios; the growth exponents; and, with
//       --runner, the peak memory of the runner on the 3000-circle drawing. --quick leaves
//       out the 3000-circle workloads.
//   outline_bench literal      the literal form beside the fast one, on workloads it can finish
//   outline_bench memory       MergeOverlaps per chord on long collinear chains, and the peak
//                              heap a segment against the figure the memory budget plans with
//   outline_bench drawing [FILE.dxf]  a drawing (default: the architectural sample)
//   outline_bench profile NAME [RUNS]  the fast form alone on one workload of the
//                              comparison, for a profiler
//
// Every run goes as the command's does: into the reference frame first. Times are wall
// clock and processor time of the whole process (all threads); workloads of fewer than
// kRepeatBelow chords are timed as the median of several runs.

#include <fcntl.h>
#include <geos_c.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/outline/entity_reader.h"
#include "commands/outline/graph_preparation.h"
#include "commands/outline/memory_budget.h"
#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/parallel_work.h"
#include "commands/outline/reference_frame.h"
#include "commands/outline/tessellation.h"
#include "commands/testing/command_host.h"
#include "geometry/arcs.h"
#include "geometry/primitives.h"

extern char** environ;

// Every allocation counted, for the peak of the heap that a run takes.
namespace {
std::size_t gLiveBytes = 0, gPeakBytes = 0;
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  __atomic_add_fetch(&gLiveBytes, malloc_usable_size(p), __ATOMIC_RELAXED);
  std::size_t peak = __atomic_load_n(&gPeakBytes, __ATOMIC_RELAXED);
  const std::size_t live = __atomic_load_n(&gLiveBytes, __ATOMIC_RELAXED);
  while (live > peak &&
         !__atomic_compare_exchange_n(&gPeakBytes, &peak, live, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
  return p;
}
// Not inlined where memory is given back: the compiler would take the free of what the
// counted new allocated for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  __atomic_sub_fetch(&gLiveBytes, malloc_usable_size(p), __ATOMIC_RELAXED);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace zelm;
using Clock = std::chrono::steady_clock;
using Ring = std::vector<TAcadPoint>;

// The literal form is quadratic and worse: beyond this many chords it would take hours.
constexpr std::size_t kLiteralLimit = 12000;
// Below this many chords a run takes milliseconds, so one run says little on a busy machine.
constexpr std::size_t kRepeatBelow = 100000;
constexpr int kRepeats = 5;

struct Workload {
  std::string name;
  std::string family;  // workloads of one family differ in size only
  int size = 0;        // shapes, for the growth fit
  OutlineLists lists;  // as ReadEntities leaves them
  double deg = 1;
  std::vector<Ring> rings;  // the closed shapes as chords, for GEOS's polygon union; none: not closed shapes
};

struct Timing {
  double wall = 0, cpu = 0;
};

struct Result {
  Timing time;
  double build = 0;           // of time.wall: the segment graph
  std::vector<double> areas;  // of the outer contours, sorted
};

double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Times `run`, the median by wall time of `runs` runs.
Timing Timed(int runs, const std::function<void()>& run) {
  std::vector<Timing> t;
  for (int k = 0; k < runs; ++k) {
    const double cpu = ProcessCpu();
    const auto start = Clock::now();
    run();
    t.push_back({Seconds(start), ProcessCpu() - cpu});
  }
  std::sort(t.begin(), t.end(), [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
  return t[t.size() / 2];
}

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
  const double cpu = ProcessCpu();
  const auto start = Clock::now();
  const ReferenceFrame frame = MoveToReference(lists);
  const double span = BuildSegmentGraph<Steps>(lists, w.deg, frame.tolerance);
  r.build = Seconds(start);
  TraceOutlines<Steps>(
      lists, span, [&](const std::vector<TLineEnt>& c) { r.areas.push_back(Area(c) * frame.scale * frame.scale); },
      frame.tolerance);
  r.time = {Seconds(start), ProcessCpu() - cpu};
  std::sort(r.areas.begin(), r.areas.end());
  return r;
}

// The run of median time among `runs`.
template <class Steps>
Result RunForm(const Workload& w, int runs) {
  std::vector<Result> results;
  for (int k = 0; k < runs; ++k) results.push_back(RunOnce<Steps>(w));
  std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.time.wall < b.time.wall; });
  return results[results.size() / 2];
}

std::vector<TLineEnt> Chords(const OutlineLists& read, double deg) {
  OutlineLists lists = read;
  ExtrudeLines(lists);
  fast::ExplodePolylines(lists);
  ArcsToLines(lists, deg);
  CirclesToLines(lists, deg);
  EllipsesToLines(lists, deg, kOutlineTolerance);
  return lists.LineEnts;
}

// ---- workloads ---------------------------------------------------------------------------

// A closed polyline as the tessellation cuts it, piece by piece in its order: the ring of
// its chords' starts.
Ring PolylineRing(const std::vector<TAcadPoint>& vertices, const std::vector<double>& bulges, double deg) {
  Ring ring;
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const TAcadPoint& p = vertices[k];
    const TAcadPoint& q = vertices[(k + 1) % vertices.size()];
    if (bulges[k] == 0) {
      ring.push_back(p);
      continue;
    }
    const AcadArc arc = BulgeToArc(p, q, bulges[k]);
    OutlineLists one;
    one.ArcEnts.push_back({arc.centre, arc.radius, RadToDeg(arc.start), RadToDeg(arc.end), 0, {0, 0, 1}});
    ArcsToLines(one, deg);
    // A negative bulge gives the arc from q to p.
    if (bulges[k] < 0) std::reverse(one.LineEnts.begin(), one.LineEnts.end());
    for (const TLineEnt& c : one.LineEnts) ring.push_back(bulges[k] < 0 ? c.ed : c.st);
  }
  return ring;
}

void AddPolyline(Workload& w, const std::vector<TAcadPoint>& vertices, const std::vector<double>& bulges) {
  const std::string hand = "P" + std::to_string(w.lists.LwpEnts.size() + 1);
  w.lists.LwpEnts.push_back({hand, 1, 0, 0, 0, {0, 0, 1}});
  for (std::size_t k = 0; k < vertices.size(); ++k) w.lists.LwpEles.push_back({hand, vertices[k], bulges[k]});
  w.rings.push_back(PolylineRing(vertices, bulges, w.deg));
}

// n circles scattered over a square of 120 per circle on a side (some apart, some
// overlapping in groups), of radius 50 or of radii between 1 and 200.
std::vector<TCircleEnt> CircleLayout(int n, bool mixed) {
  std::mt19937 rng(static_cast<std::uint32_t>(n) + (mixed ? 7919u : 0u));
  const double side = std::sqrt(static_cast<double>(n)) * 120;
  std::uniform_real_distribution<double> at(0, side), radius(1, 200);
  std::vector<TCircleEnt> circles;
  for (int i = 0; i < n; ++i) {
    const double x = at(rng), y = at(rng);
    circles.push_back({{x, y, 0}, mixed ? radius(rng) : 50, 0, {0, 0, 1}});
  }
  return circles;
}

Workload Circles(int n, bool mixed) {
  Workload w;
  w.family = mixed ? "circles r=1..200" : "circles r=50";
  w.name = std::to_string(n) + " " + w.family;
  w.size = n;
  w.lists.CircleEnts = CircleLayout(n, mixed);
  for (const TCircleEnt& c : w.lists.CircleEnts) {
    OutlineLists one;
    one.CircleEnts.push_back(c);
    CirclesToLines(one, w.deg);
    Ring ring;
    for (const TLineEnt& s : one.LineEnts) ring.push_back(s.st);
    w.rings.push_back(std::move(ring));
  }
  return w;
}

// n x n squares of side 15 on a grid of pitch 10: each overlaps its neighbours, and their
// edges run along shared grid lines.
Workload SquareGrid(int n) {
  Workload w;
  w.family = "grid of squares";
  w.name = std::to_string(n) + " x " + std::to_string(n) + " overlapping squares";
  w.size = n * n;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = 10.0 * i, y = 10.0 * j;
      AddPolyline(w, {{x, y, 0}, {x + 15, y, 0}, {x + 15, y + 15, 0}, {x, y + 15, 0}}, {0, 0, 0, 0});
    }
  }
  return w;
}

// n closed polylines of eight vertices about scattered centres, their pieces arcs that bulge
// out and in by turns.
Workload ArcPolylines(int n) {
  std::mt19937 rng(static_cast<std::uint32_t>(n));
  const double side = std::sqrt(static_cast<double>(n)) * 100;
  std::uniform_real_distribution<double> at(0, side), radius(25, 50), jitter(-0.15, 0.15);
  Workload w;
  w.family = "polylines with arcs";
  w.name = std::to_string(n) + " closed polylines with arcs";
  w.size = n;
  for (int i = 0; i < n; ++i) {
    const double cx = at(rng), cy = at(rng);
    std::vector<TAcadPoint> vertices;
    std::vector<double> bulges;
    for (int k = 0; k < 8; ++k) {
      const double a = k * kPi / 4 + jitter(rng), r = radius(rng);
      vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
      bulges.push_back(k % 2 == 0 ? 0.3 : -0.1);
    }
    AddPolyline(w, vertices, bulges);
  }
  return w;
}

// n lines of length 2 to 12 in all directions over a square of 1000 on a side.
Workload RandomLines(int n) {
  std::mt19937 rng(static_cast<std::uint32_t>(n));
  std::uniform_real_distribution<double> at(0, 1000), length(2, 12), angle(0, kTwoPi);
  Workload w;
  w.family = "random short lines";
  w.name = std::to_string(n) + " random short lines";
  w.size = n;
  for (int i = 0; i < n; ++i) {
    TLineEnt s;
    s.st = {at(rng), at(rng), 0};
    const double a = angle(rng), l = length(rng);
    s.ed = {s.st.x + l * std::cos(a), s.st.y + l * std::sin(a), 0};
    s.code210 = {0, 0, 1};
    w.lists.LineEnts.push_back(s);
  }
  return w;
}

std::vector<Workload> Comparison(bool quick) {
  std::vector<Workload> all;
  for (const bool mixed : {false, true})
    for (const int n : {100, 300, 1000, 3000})
      if (!quick || n < 3000) all.push_back(Circles(n, mixed));
  all.push_back(SquareGrid(200));
  all.push_back(ArcPolylines(2000));
  all.push_back(RandomLines(100000));
  return all;
}

// ---- GEOS ---------------------------------------------------------------------------------

void Quiet(const char*, ...) {}

struct Geos {
  GEOSContextHandle_t h = GEOS_init_r();
  Geos() {
    GEOSContext_setNoticeHandler_r(h, Quiet);
    GEOSContext_setErrorHandler_r(h, Quiet);
  }
  ~Geos() { GEOS_finish_r(h); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;
};

struct GeosResult {
  Timing nodePolygonize;
  std::vector<double> areas;  // of the outermost exterior rings of the faces' union, sorted
};

GEOSGeometry* Lines(GEOSContextHandle_t h, const std::vector<TLineEnt>& chords) {
  std::vector<GEOSGeometry*> lines;
  lines.reserve(chords.size());
  for (const TLineEnt& s : chords) {
    if (s.st.x == s.ed.x && s.st.y == s.ed.y) continue;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, seq, 0, s.st.x, s.st.y);
    GEOSCoordSeq_setXY_r(h, seq, 1, s.ed.x, s.ed.y);
    lines.push_back(GEOSGeom_createLineString_r(h, seq));
  }
  return GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
}

// The same job as OUTLINE-2 on loose chords: node them at every crossing (the union of the
// lines does that) and polygonize (timed); then, untimed, the union of the faces and its
// outermost exterior rings, to compare the contours.
GeosResult RunGeos(const std::vector<TLineEnt>& chords, int runs) {
  const Geos g;
  const GEOSContextHandle_t h = g.h;
  GEOSGeometry* all = Lines(h, chords);
  GEOSGeometry* faces = nullptr;
  GeosResult r;
  r.nodePolygonize = Timed(runs, [&] {
    if (faces != nullptr) GEOSGeom_destroy_r(h, faces);
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
    const GEOSGeometry* nodedPtr = noded;
    faces = GEOSPolygonize_r(h, &nodedPtr, 1);
    GEOSGeom_destroy_r(h, noded);
  });
  GEOSGeometry* merged = GEOSUnaryUnion_r(h, faces);
  std::vector<GEOSGeometry*> shells;
  const int n = merged != nullptr ? GEOSGetNumGeometries_r(h, merged) : 0;
  for (int i = 0; i < n; ++i) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(h, merged, i);
    if (GEOSGeomTypeId_r(h, polygon) != GEOS_POLYGON) continue;
    GEOSGeometry* ring = GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, polygon));
    shells.push_back(GEOSGeom_createPolygon_r(h, ring, nullptr, 0));
  }
  // Outermost: inside no other ring; a prepared ring answers each question quickly.
  std::vector<const GEOSPreparedGeometry*> prepared;
  for (GEOSGeometry* s : shells) prepared.push_back(GEOSPrepare_r(h, s));
  for (std::size_t i = 0; i < shells.size(); ++i) {
    bool inner = false;
    for (std::size_t j = 0; j < shells.size() && !inner; ++j)
      inner = j != i && GEOSPreparedContainsProperly_r(h, prepared[j], shells[i]) == 1;
    double area = 0;
    GEOSArea_r(h, shells[i], &area);
    if (!inner) r.areas.push_back(area);
  }
  std::sort(r.areas.begin(), r.areas.end());
  for (const GEOSPreparedGeometry* p : prepared) GEOSPreparedGeom_destroy_r(h, p);
  for (GEOSGeometry* s : shells) GEOSGeom_destroy_r(h, s);
  if (merged != nullptr) GEOSGeom_destroy_r(h, merged);
  if (faces != nullptr) GEOSGeom_destroy_r(h, faces);
  GEOSGeom_destroy_r(h, all);
  return r;
}

// GEOS's union of the closed shapes as polygons of the same chords: an easier job than
// noding loose chords (each ring is known), the floor to aim at. Building the polygons is
// timed with the union.
Timing RunGeosUnion(const std::vector<Ring>& rings, int runs) {
  const Geos g;
  const GEOSContextHandle_t h = g.h;
  return Timed(runs, [&] {
    std::vector<GEOSGeometry*> polygons;
    polygons.reserve(rings.size());
    for (const Ring& ring : rings) {
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size() + 1), 2);
      for (std::size_t j = 0; j <= ring.size(); ++j) {
        const TAcadPoint& p = ring[j % ring.size()];
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(j), p.x, p.y);
      }
      polygons.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polygons.data(),
                                                    static_cast<unsigned>(polygons.size()));
    GEOSGeometry* merged = GEOSUnaryUnion_r(h, all);
    if (merged != nullptr) GEOSGeom_destroy_r(h, merged);
    GEOSGeom_destroy_r(h, all);
  });
}

std::string Agreement(const std::vector<double>& ours, const std::vector<double>& geos) {
  if (ours.size() != geos.size()) return "count " + std::to_string(ours.size()) + " vs " + std::to_string(geos.size());
  double worst = 0;
  for (std::size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::abs(ours[i] - geos[i]) / std::max(geos[i], 1e-300));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s (%zu, %.1e)", worst <= 1e-6 ? "yes" : "NO", ours.size(), worst);
  return buf;
}

// ---- the comparison -----------------------------------------------------------------------

std::string LoadAverage() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 3) return "?";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return buf;
}

// Least squares of log time on log size.
double Exponent(const std::vector<std::pair<double, double>>& sizeTime) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(sizeTime.size());
  for (const auto& [size, time] : sizeTime) {
    const double x = std::log(size), y = std::log(time);
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The runner on a drawing of `circles` circles of radius 50 laid out as Circles does: its
// peak resident memory in MB, or a negative number when it could not run.
double RunnerPeakMb(const std::string& runner, int circles, double& seconds) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("outline_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "circles.dxf").string(), out = (dir / "out.dxf").string();
  {
    std::ofstream dxf(in, std::ios::binary);
    dxf << "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
    char buf[64];
    for (const TCircleEnt& c : CircleLayout(circles, false)) {
      dxf << "0\r\nCIRCLE\r\n8\r\n0\r\n";
      std::snprintf(buf, sizeof buf, "%.17g", c.center.x);
      dxf << "10\r\n" << buf << "\r\n";
      std::snprintf(buf, sizeof buf, "%.17g", c.center.y);
      dxf << "20\r\n" << buf << "\r\n30\r\n0.0\r\n40\r\n50.0\r\n";
    }
    dxf << "0\r\nENDSEC\r\n0\r\nEOF\r\n";
  }
  std::vector<std::string> args = {runner,       "run",   "OUTLINE-2", "--drawing", in, "--input",
                                   "select all", "--deg", "1",         "--out",     out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = Clock::now();
  double mb = -1;
  if (posix_spawn(&pid, runner.c_str(), &quiet, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      mb = static_cast<double>(usage.ru_maxrss) / 1024;
  }
  seconds = Seconds(start);
  posix_spawn_file_actions_destroy(&quiet);
  std::filesystem::remove_all(dir);
  return mb;
}

void PrintRatio(char* buf, std::size_t size, double ref, double ours) {
  if (ref < 0) std::snprintf(buf, size, "-");
  else std::snprintf(buf, size, "%.2f", ref / ours);
}

int CompareWithGeos(const std::string& runner, bool quick) {
  std::printf("OUTLINE-2 (fast form, %u thread%s) beside GEOS %s\n", OutlineThreads(), OutlineThreads() == 1 ? "" : "s",
              GEOSversion());
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  // First, while this process is small: a child's peak counts what the parent held when it
  // was started.
  if (!runner.empty()) {
    double seconds = 0;
    const double mb = RunnerPeakMb(runner, 3000, seconds);
    if (mb < 0) std::printf("the runner %s did not finish on 3000 circles\n", runner.c_str());
    else
      std::printf("peak resident memory of the runner on 3000 circles at 1 deg: %.1f MB (goal: under 200), %.1f s\n",
                  mb, seconds);
  }
  std::printf("\n");
  std::printf("%-36s %9s %8s %8s %10s %8s %9s %8s %9s %8s  %s\n", "workload", "chords", "fast s", "cpu s", "node+poly",
              "x fast", "union s", "/ fast", "cpu x", "cpu /", "agrees with GEOS (contours, worst area)");
  std::printf(
      "(node+poly: GEOS's union of the chords as lines, then polygonize; union: GEOS's union of the closed shapes\n"
      " as polygons; x fast: node+poly / fast, wall time; / fast: fast / union; cpu x, cpu /: the same in "
      "processor time)\n");
  std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> growth;
  double worstNodeRatio = HUGE_VAL, worstUnionRatio = 0;
  for (const Workload& w : Comparison(quick)) {
    const std::vector<TLineEnt> chords = Chords(w.lists, w.deg);
    const int runs = chords.size() < kRepeatBelow ? kRepeats : 1;
    const Result fast = RunForm<FastSteps>(w, runs);
    const GeosResult geos = RunGeos(chords, runs);
    const Timing un = w.rings.empty() ? Timing{-1, -1} : RunGeosUnion(w.rings, runs);
    char nodeRatio[16], unionRatio[16], nodeCpu[16], unionCpu[16], unionText[16] = "-";
    PrintRatio(nodeRatio, sizeof nodeRatio, geos.nodePolygonize.wall, fast.time.wall);
    PrintRatio(nodeCpu, sizeof nodeCpu, geos.nodePolygonize.cpu, fast.time.cpu);
    PrintRatio(unionRatio, sizeof unionRatio, un.wall < 0 ? -1 : fast.time.wall, un.wall);
    PrintRatio(unionCpu, sizeof unionCpu, un.cpu < 0 ? -1 : fast.time.cpu, un.cpu);
    if (un.wall >= 0) std::snprintf(unionText, sizeof unionText, "%.3f", un.wall);
    std::printf("%-36s %9zu %8.3f %8.3f %10.3f %8s %9s %8s %9s %8s  %s\n", w.name.c_str(), chords.size(),
                fast.time.wall, fast.time.cpu, geos.nodePolygonize.wall, nodeRatio, unionText, unionRatio, nodeCpu,
                unionCpu, Agreement(fast.areas, geos.areas).c_str());
    std::fflush(stdout);
    worstNodeRatio = std::min(worstNodeRatio, geos.nodePolygonize.wall / fast.time.wall);
    if (w.family.rfind("circles", 0) == 0 && un.wall > 0)
      worstUnionRatio = std::max(worstUnionRatio, fast.time.wall / un.wall);
    auto family = std::find_if(growth.begin(), growth.end(), [&](const auto& g) { return g.first == w.family; });
    if (family == growth.end()) family = growth.insert(growth.end(), {w.family, {}});
    family->second.push_back({w.size, fast.time.wall});
  }
  std::printf(
      "\nGoals, in this run: node+poly / fast at least 8 on every workload: worst %.2f; fast / union at most "
      "2.5 on the circles: worst %.2f\n",
      worstNodeRatio, worstUnionRatio);
  for (const auto& [family, points] : growth) {
    if (points.size() < 2) continue;
    std::printf("growth of the fast form on %s from %g to %g: n^%.2f fitted", family.c_str(), points.front().first,
                points.back().first, Exponent(points));
    const auto& a = points[points.size() - 2];
    const auto& b = points.back();
    std::printf(", n^%.2f from %g to %g (goal: at most 1.12)\n",
                std::log(b.second / a.second) / std::log(b.first / a.first), a.first, b.first);
  }
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}

int Profile(const std::string& name, int runs) {
  for (const Workload& w : Comparison(false)) {
    if (w.name != name) continue;
    for (int k = 0; k < runs; ++k) {
      const Result r = RunOnce<FastSteps>(w);
      std::printf("%s: %.3f s, %.3f s processor, %zu contours\n", name.c_str(), r.time.wall, r.time.cpu,
                  r.areas.size());
    }
    return 0;
  }
  std::printf("no workload named \"%s\"; the workloads are:\n", name.c_str());
  for (const Workload& w : Comparison(false)) std::printf("  %s\n", w.name.c_str());
  return 1;
}

// ---- the literal form, memory, a drawing -------------------------------------------------

void PrintFormsHeader() {
  std::printf("%-44s %9s %10s %9s %8s %8s %8s  %s\n", "workload", "chords", "literal s", "fast s", "cpu s", "build s",
              "trace s", "agrees with GEOS (contours, worst area error)");
}

void PrintForms(const Workload& w, bool withLiteral) {
  const std::vector<TLineEnt> chords = Chords(w.lists, w.deg);
  const int runs = chords.size() < kRepeatBelow ? kRepeats : 1;
  const Result fast = RunForm<FastSteps>(w, runs);
  const GeosResult geos = RunGeos(chords, 1);
  std::string literal = "-";
  if (withLiteral && chords.size() <= kLiteralLimit) {
    const Result lit = RunForm<LiteralSteps>(w, 1);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", lit.time.wall);
    literal = buf;
    if (lit.areas != fast.areas) literal += " (differs!)";
  }
  std::printf("%-44s %9zu %10s %9.3f %8.3f %8.3f %8.3f  %s\n", w.name.c_str(), chords.size(), literal.c_str(),
              fast.time.wall, fast.time.cpu, fast.build, fast.time.wall - fast.build,
              Agreement(fast.areas, geos.areas).c_str());
  std::fflush(stdout);
}

int LiteralBesideFast() {
  PrintFormsHeader();
  std::vector<Workload> all;
  for (const int n : {10, 30}) all.push_back(Circles(n, false));
  for (const int n : {10, 30}) all.push_back(Circles(n, true));
  all.push_back(SquareGrid(20));
  all.push_back(ArcPolylines(20));
  all.push_back(RandomLines(3000));
  for (const Workload& w : all) PrintForms(w, true);
  return 0;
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
    Workload w;
    w.name = "one circle r=50 at " + std::to_string(deg) + " deg";
    w.deg = deg;
    w.lists.CircleEnts.push_back({{0, 0, 0}, 50, 0, {0, 0, 1}});
    cases.push_back(std::move(w));
  }
  cases.push_back(Circles(3000, false));
  {
    // Long lines in a grid: few segments, many crossings.
    Workload w;
    w.name = "a grid of 2 x 400 lines";
    w.deg = 10;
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
    const std::size_t chords = Chords(w.lists, w.deg).size();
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

std::filesystem::path DefaultDrawing() {
  return std::filesystem::path(ZELM_SOURCE_DIR) / ".." / "shared" / "dxf-samples" / "Ceco.NET-Architecture-Tm-53.dxf";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string mode = args.empty() ? "" : args[0];
  if (mode == "literal") return LiteralBesideFast();
  if (mode == "profile" && args.size() >= 2) return Profile(args[1], args.size() >= 3 ? std::stoi(args[2]) : 1);
  if (mode == "memory" || mode == "drawing") {
    Workload real;
    const bool have = Drawing(args.size() >= 2 ? std::filesystem::path(args[1]) : DefaultDrawing(), 1, real);
    if (mode == "memory") {
      MergeTable();
      MemoryTable(have ? &real : nullptr);
    } else if (have) {
      PrintFormsHeader();
      PrintForms(real, false);
    }
    return have || mode == "memory" ? 0 : 1;
  }
  std::string runner;
  bool quick = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--runner" && k + 1 < args.size()) runner = args[++k];
    else if (args[k] == "--quick") quick = true;
    else {
      std::printf(
          "usage: outline_bench [--runner PATH] [--quick] | literal | memory [FILE] | drawing [FILE] | "
          "profile NAME [RUNS]\n");
      return 2;
    }
  }
  return CompareWithGeos(runner, quick);
}
