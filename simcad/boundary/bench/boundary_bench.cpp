// The boundary command's geometry on Z_ELMAR's case, timed beside GEOS. A wavy polygon of n sides
// is offset outward by d with rounded convex corners (the offset polyline: lines and arcs, concave
// corners trimmed) plus a join circle at every convex corner, inside the frame rectangle 5 %
// larger than the result; the point is picked between frame and result, as the command does.
// GEOS unites the same shape tessellated (5° chords) as polygons. Prints one row per size with
// the median wall and thread-CPU times of this run (the machine is shared: CPU time is the
// steadier figure), and whether the island's area agrees with GEOS's fine round buffer of the
// polygon.
//
// With "load" it runs the arrangements that meet many times at one point or everywhere, each
// size in a child process of its own so that its peak memory is its own:
//   lines    n lines through one point inside a circle through their ends: 2n sectors, the one
//            picked has the exact area of its sector;
//   circles  n circles through one point: the island is the union of the discs (GEOS);
//   crossing n circles that all cross each other: n(n - 1) crossings, the island as above.
// Each row gives the wall and CPU time, the peak resident memory of the child, and the growth
// exponents against the row before (log of the ratio over log of the size ratio; memory less
// the child's memory before the run). A child stopped after 600 s shows as such.
//
//   boundary_bench [segments...]   (default: 1000 10000 100000 segments of the offset polyline)
//   boundary_bench load [lines|circles|crossing] [n...]

#include <geos_c.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "simcad/boundary/boundary.h"

namespace {

using namespace zelm::simcad;
using Clock = std::chrono::steady_clock;
constexpr double kPi = std::numbers::pi;

struct Workload {
  std::vector<Vec2> polygon;
  double d = 0;
  std::vector<Piece2> polyline;  // the offset polyline, in order
  std::vector<Conic2> circles;   // the join circles
  std::vector<Piece2> pieces;    // all of it and the frame
  Vec2 pick;
};

Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Scale(Vec2 a, double s) { return {a.x * s, a.y * s}; }
double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
Vec2 Unit(Vec2 a) { return Scale(a, 1 / std::hypot(a.x, a.y)); }

Workload Make(int sides) {
  Workload w;
  std::mt19937 rng(static_cast<std::uint32_t>(sides));
  const double radius = 1000;
  const double side = 2 * kPi * radius / sides;
  // Irregular at the scale of a side, as drawn by hand: about half the corners are concave.
  std::uniform_real_distribution<double> jitter(-0.5 * side, 0.5 * side);
  for (int i = 0; i < sides; ++i) {
    const double t = 2 * kPi * i / sides;
    const double r = radius * (1 + 0.25 * std::sin(7 * t) + 0.1 * std::sin(53 * t)) + jitter(rng);
    w.polygon.push_back({r * std::cos(t), r * std::sin(t)});
  }
  w.d = 0.3 * side;
  const auto n = w.polygon.size();
  std::vector<Vec2> normal(n);  // outward normal of side i (from vertex i to i + 1)
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 dir = Unit(Sub(w.polygon[(i + 1) % n], w.polygon[i]));
    normal[i] = {dir.y, -dir.x};
  }
  // Where each offset side starts and ends after its corners.
  std::vector<Vec2> start(n), end(n);
  for (std::size_t i = 0; i < n; ++i) {
    start[i] = Add(w.polygon[i], Scale(normal[i], w.d));
    end[i] = Add(w.polygon[(i + 1) % n], Scale(normal[i], w.d));
  }
  std::vector<std::optional<Conic2>> corner(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t prev = (i + n - 1) % n;
    const Vec2 in = Sub(w.polygon[i], w.polygon[prev]);
    const Vec2 out = Sub(w.polygon[(i + 1) % n], w.polygon[i]);
    if (Cross(in, out) > 0) {
      // Convex: an arc about the vertex from the incoming side's end to the outgoing's start.
      const Vec2 u = Scale(normal[prev], w.d);
      const double sweep = std::atan2(Cross(normal[prev], normal[i]),
                                      normal[prev].x * normal[i].x + normal[prev].y * normal[i].y);
      corner[i] = Conic2{w.polygon[i], u, {-u.y, u.x}, 0, sweep};
      w.circles.push_back(Conic2{w.polygon[i], {w.d, 0}, {0, w.d}, 0, 2 * kPi});
    } else {
      // Concave: both sides trimmed where their offsets cross.
      const Vec2 a = start[prev];
      const Vec2 da = Sub(end[prev], a);
      const Vec2 db = Sub(end[i], start[i]);
      const double t = Cross(Sub(start[i], a), db) / Cross(da, db);
      end[prev] = start[i] = Add(a, Scale(da, t));
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (corner[i]) w.polyline.push_back(*corner[i]);
    w.polyline.push_back(Segment2{start[i], end[i]});
  }
  w.pieces = w.polyline;
  w.pieces.insert(w.pieces.end(), w.circles.begin(), w.circles.end());

  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (const Vec2 p : w.polygon) {
    minx = std::min(minx, p.x - w.d);
    miny = std::min(miny, p.y - w.d);
    maxx = std::max(maxx, p.x + w.d);
    maxy = std::max(maxy, p.y + w.d);
  }
  const double fw = maxx - minx, fh = maxy - miny;
  const Vec2 frame[] = {{minx - 0.05 * fw, miny - 0.05 * fh},
                        {maxx + 0.05 * fw, miny - 0.05 * fh},
                        {maxx + 0.05 * fw, maxy + 0.05 * fh},
                        {minx - 0.05 * fw, maxy + 0.05 * fh}};
  for (int i = 0; i < 4; ++i) w.pieces.push_back(Segment2{frame[i], frame[(i + 1) % 4]});
  w.pick = {minx - 0.025 * fw, miny - 0.025 * fh};
  return w;
}

double LoopArea(const BoundaryLoop& loop) {
  double area = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Vec2 a = loop[i].point;
    const Vec2 b = loop[(i + 1) % loop.size()].point;
    area += Cross(a, b) / 2;
    if (loop[i].bulge != 0) {
      const double turn = 4 * std::atan(std::abs(loop[i].bulge));
      const double r = std::hypot(b.x - a.x, b.y - a.y) / 2 / std::sin(turn / 2);
      area += std::copysign(r * r * (turn - std::sin(turn)) / 2, loop[i].bulge);
    }
  }
  return area;
}

// A piece's points after its start, arcs in steps of at most 5°.
void AppendTessellated(const Piece2& piece, std::vector<Vec2>& points) {
  if (const auto* s = std::get_if<Segment2>(&piece)) {
    points.push_back(s->end);
  } else if (const auto* c = std::get_if<Conic2>(&piece)) {
    const int count = std::max(1, static_cast<int>(std::ceil(c->sweep / (5 * kPi / 180))));
    for (int i = 1; i <= count; ++i) points.push_back(PointAt(*c, c->start + c->sweep * i / count));
  }
}

GEOSGeometry* Polygon(GEOSContextHandle_t h, const std::vector<Vec2>& ring) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size() + 1), 2);
  for (std::size_t i = 0; i <= ring.size(); ++i) {
    const Vec2 p = ring[i % ring.size()];
    GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.x, p.y);
  }
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

void Quiet(const char*, ...) {}

// The same shape tessellated, as polygons: the offset polyline (made valid, since it may overlap
// itself) and the join circles, united. Returns the seconds taken and the vertex count.
std::pair<double, std::size_t> GeosUnion(GEOSContextHandle_t h, const Workload& w) {
  std::vector<Vec2> ring;
  for (const Piece2& piece : w.polyline) AppendTessellated(piece, ring);
  std::vector<std::vector<Vec2>> circles;
  std::size_t vertices = ring.size();
  for (const Conic2& circle : w.circles) {
    circles.emplace_back();
    AppendTessellated(circle, circles.back());
    vertices += circles.back().size();
  }
  const auto start = Clock::now();
  std::vector<GEOSGeometry*> polygons;
  GEOSGeometry* raw = Polygon(h, ring);
  polygons.push_back(GEOSMakeValid_r(h, raw));
  GEOSGeom_destroy_r(h, raw);
  for (const auto& circle : circles) polygons.push_back(Polygon(h, circle));
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, polygons.data(),
                                                  static_cast<unsigned>(polygons.size()));
  GEOSGeometry* merged = GEOSUnaryUnion_r(h, all);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  GEOSGeom_destroy_r(h, merged);
  GEOSGeom_destroy_r(h, all);
  return {seconds, vertices};
}

// The polygon's round buffer by d, with fine arcs: the exterior ring's area is the true rounded
// offset's outline area to about 1e-9.
double GeosOutlineArea(GEOSContextHandle_t h, const Workload& w) {
  GEOSGeometry* polygon = Polygon(h, w.polygon);
  GEOSGeometry* buffer = GEOSBuffer_r(h, polygon, w.d, 256);
  GEOSGeometry* shell = GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, buffer)), nullptr, 0);
  double area = 0;
  GEOSArea_r(h, shell, &area);
  GEOSGeom_destroy_r(h, shell);
  GEOSGeom_destroy_r(h, buffer);
  GEOSGeom_destroy_r(h, polygon);
  return area;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// About `segments` segments in the offset polyline: its convex corners add an arc each.
Workload MakeWithSegments(int segments) {
  Workload w = Make(segments * 2 / 3);
  const auto sides = static_cast<int>(
      std::lround(static_cast<double>(segments) * w.polygon.size() / static_cast<double>(w.polyline.size())));
  return Make(sides);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- under load

struct Load {
  std::vector<Piece2> pieces;
  Vec2 pick;
  std::vector<Conic2> discs;  // whose union the island is (empty: `expected` is the outer area)
  double expected = 0;
};

// n lines through the origin, ends on a circle of radius 100, in a frame: 2n sectors. The pick
// lies in the sector between the first two half-lines.
Load Lines(int n) {
  Load load;
  const double r = 100;
  for (int i = 0; i < n; ++i) {
    const double t = kPi * i / n;
    const Vec2 end{r * std::cos(t), r * std::sin(t)};
    load.pieces.push_back(Segment2{{-end.x, -end.y}, end});
  }
  load.pieces.push_back(Conic2{{0, 0}, {r, 0}, {0, r}, 0, 2 * kPi});
  const Vec2 frame[] = {{-2 * r, -2 * r}, {2 * r, -2 * r}, {2 * r, 2 * r}, {-2 * r, 2 * r}};
  for (int i = 0; i < 4; ++i) load.pieces.push_back(Segment2{frame[i], frame[(i + 1) % 4]});
  load.pick = {r / 2 * std::cos(kPi / (2 * n)), r / 2 * std::sin(kPi / (2 * n))};
  load.expected = r * r * (kPi / n) / 2;
  return load;
}

void AddDiscs(Load& load, const std::vector<std::pair<Vec2, double>>& discs) {
  double reach = 0;
  for (const auto& [c, r] : discs) {
    load.pieces.push_back(Conic2{c, {r, 0}, {0, r}, 0, 2 * kPi});
    load.discs.push_back(Conic2{c, {r, 0}, {0, r}, 0, 2 * kPi});
    reach = std::max({reach, std::abs(c.x) + r, std::abs(c.y) + r});
  }
  const double f = 1.1 * reach;
  const Vec2 frame[] = {{-f, -f}, {f, -f}, {f, f}, {-f, f}};
  for (int i = 0; i < 4; ++i) load.pieces.push_back(Segment2{frame[i], frame[(i + 1) % 4]});
  load.pick = {-1.05 * reach, -1.05 * reach};
}

// n circles of radius 50 through the origin, their centres around it.
Load Circles(int n) {
  Load load;
  std::vector<std::pair<Vec2, double>> discs;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * (i + 0.5) / n;
    discs.push_back({{50 * std::cos(t), 50 * std::sin(t)}, 50});
  }
  AddDiscs(load, discs);
  return load;
}

// n circles of radius 100 with centres in a square 100 wide: every two cross twice.
Load Crossing(int n) {
  Load load;
  std::mt19937 rng(static_cast<std::uint32_t>(n));
  std::uniform_real_distribution<double> at(-50, 50);
  std::vector<std::pair<Vec2, double>> discs;
  for (int i = 0; i < n; ++i) {
    const double x = at(rng);
    discs.push_back({{x, at(rng)}, 100});
  }
  AddDiscs(load, discs);
  return load;
}

Load MakeLoad(const std::string& kind, int n) {
  if (kind == "lines") return Lines(n);
  if (kind == "circles") return Circles(n);
  return Crossing(n);
}

// The area of the union of the discs, from GEOS's round buffers (256 segments a quarter).
double GeosUnionArea(GEOSContextHandle_t h, const std::vector<Conic2>& discs) {
  std::vector<GEOSGeometry*> parts;
  for (const Conic2& d : discs) {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, d.center.x, d.center.y);
    parts.push_back(GEOSBuffer_r(h, point, d.u.x, 256));
    GEOSGeom_destroy_r(h, point);
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                  static_cast<unsigned>(parts.size()));
  GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
  double area = 0;
  GEOSArea_r(h, united, &area);
  GEOSGeom_destroy_r(h, united);
  GEOSGeom_destroy_r(h, all);
  return area;
}

struct LoadResult {
  double wall = 0;
  double cpu = 0;
  long base_kb = 0;  // resident before the run
  long peak_kb = 0;
  double area = 0;  // of the island, or of the outer loop when there is none
  std::size_t islands = 0;
  bool found = false;
};

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the boundary in a child; nullopt when it did not end in time or failed.
std::optional<LoadResult> RunInChild(const std::string& kind, int n, int seconds) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    alarm(static_cast<unsigned>(seconds));
    const Load load = MakeLoad(kind, n);
    LoadResult result;
    result.base_kb = PeakKb();
    const auto start = Clock::now();
    const double start_cpu = ThreadSeconds();
    const std::optional<TracedBoundary> traced = TraceBoundary(load.pieces, load.pick);
    result.cpu = ThreadSeconds() - start_cpu;
    result.wall = std::chrono::duration<double>(Clock::now() - start).count();
    result.peak_kb = PeakKb();
    if (traced) {
      result.found = true;
      result.islands = traced->islands.size();
      result.area = traced->islands.empty() ? LoopArea(traced->outer) : LoopArea(traced->islands[0]);
    }
    const bool written = write(fds[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  LoadResult result;
  const bool read_all = read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

int RunLoads(GEOSContextHandle_t h, const std::vector<std::string>& kinds, std::vector<int> sizes) {
  constexpr int kSeconds = 600;
  std::printf("%-9s %6s %8s %10s %10s %9s %8s %8s  %s\n", "load", "n", "pieces", "wall ms", "cpu ms", "peak MB",
              "time ^", "memory ^", "area vs reference (rel.)");
  for (const std::string& kind : kinds) {
    std::vector<int> ns = sizes;
    if (ns.empty()) {
      ns = kind == "lines"     ? std::vector<int>{50, 100, 200, 400}
           : kind == "circles" ? std::vector<int>{50, 100, 200, 400}
                               : std::vector<int>{250, 500, 1000, 2000, 3000};
    }
    std::optional<LoadResult> last;
    int last_n = 0;
    for (const int n : ns) {
      const Load load = MakeLoad(kind, n);
      const std::optional<LoadResult> r = RunInChild(kind, n, kSeconds);
      if (!r) {
        std::printf("%-9s %6d %8zu   stopped after %d s or failed\n", kind.c_str(), n, load.pieces.size(), kSeconds);
        std::fflush(stdout);
        last.reset();
        continue;
      }
      char growth[40] = "";
      if (last) {
        const double size = std::log(static_cast<double>(n) / last_n);
        const double memory = static_cast<double>(r->peak_kb - r->base_kb) /
                              static_cast<double>(std::max(1L, last->peak_kb - last->base_kb));
        std::snprintf(growth, sizeof growth, "%8.2f %8.2f", std::log(r->cpu / last->cpu) / size,
                      std::log(memory) / size);
      } else {
        std::snprintf(growth, sizeof growth, "%8s %8s", "", "");
      }
      char check[80] = "no region";
      if (r->found) {
        const double expected = load.discs.empty() ? load.expected : GeosUnionArea(h, load.discs);
        std::snprintf(check, sizeof check, "%.2e (%zu islands)", std::abs(r->area - expected) / expected, r->islands);
      }
      std::printf("%-9s %6d %8zu %10.1f %10.1f %9.1f %s  %s\n", kind.c_str(), n, load.pieces.size(), r->wall * 1e3,
                  r->cpu * 1e3, static_cast<double>(r->peak_kb) / 1024, growth, check);
      std::fflush(stdout);
      last = r;
      last_n = n;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, Quiet);
  GEOSContext_setErrorHandler_r(h, Quiet);
  if (argc > 1 && std::strcmp(argv[1], "load") == 0) {
    std::vector<std::string> kinds;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
      if (std::atoi(argv[i]) > 0) sizes.push_back(std::atoi(argv[i]));
      else kinds.emplace_back(argv[i]);
    }
    if (kinds.empty()) kinds = {"lines", "circles", "crossing"};
    const int status = RunLoads(h, kinds, sizes);
    GEOS_finish_r(h);
    return status;
  }
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};

  std::printf("%9s %8s %5s %11s %10s %10s %14s %10s  %s\n", "polyline", "pieces", "runs", "ours ms", "ours cpu",
              "GEOS ms", "GEOS vertices", "GEOS/ours", "island area vs GEOS buffer (rel.)");
  for (const int segments : sizes) {
    const Workload w = MakeWithSegments(segments);
    const int runs = segments <= 10000 ? 9 : 3;
    std::vector<double> wall;
    std::vector<double> cpu;
    std::optional<TracedBoundary> traced;
    for (int r = 0; r < runs; ++r) {
      const auto start = Clock::now();
      const double start_cpu = ThreadSeconds();
      traced = TraceBoundary(w.pieces, w.pick);
      cpu.push_back(ThreadSeconds() - start_cpu);
      wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double ours = Median(wall);
    const auto [geos, geos_vertices] = GeosUnion(h, w);
    char check[96] = "no region";
    if (traced && traced->islands.size() == 1) {
      const double expected = GeosOutlineArea(h, w);
      std::snprintf(check, sizeof check, "%.2e (%zu loop vertices)",
                    std::abs(LoopArea(traced->islands[0]) - expected) / expected, traced->islands[0].size());
    } else if (traced) {
      std::snprintf(check, sizeof check, "%zu islands", traced->islands.size());
    }
    std::printf("%9zu %8zu %5d %11.2f %10.2f %10.1f %14zu %10.1f  %s\n", w.polyline.size(), w.pieces.size(), runs,
                ours * 1e3, Median(cpu) * 1e3, geos * 1e3, geos_vertices, geos / ours, check);
    std::fflush(stdout);
  }
  GEOS_finish_r(h);
  return 0;
}
