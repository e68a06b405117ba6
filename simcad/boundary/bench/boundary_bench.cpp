// The boundary command's geometry on Z_ELMAR's case, timed beside GEOS. A wavy polygon of n sides
// is offset outward by d with rounded convex corners (the offset polyline: lines and arcs, concave
// corners trimmed) plus a join circle at every convex corner, inside the frame rectangle 5 %
// larger than the result; the point is picked between frame and result, as the command does.
// GEOS unites the same shape tessellated (5° chords) as polygons. Prints one row per size with
// the median wall and thread-CPU times of this run (the machine is shared: CPU time is the
// steadier figure), and whether the island's area agrees with GEOS's fine round buffer of the
// polygon.
//
//   boundary_bench [segments...]   (default: 1000 10000 100000 segments of the offset polyline)

#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <optional>
#include <random>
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, Quiet);
  GEOSContext_setErrorHandler_r(h, Quiet);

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
