// Earlier forms of the offset command: straight segments with rounded outer corners, and a
// check of how a polyline is read into lines and arcs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "commands/offset/batched_crossings.h"
#include "commands/offset/polyline_acquisition.h"
#include "devpanel/panel.h"
#include "devpanel/panel_texts.h"
#include "geometry/arcs.h"
#include "geometry/box.h"
#include "geometry/box_tree.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

namespace text = panel_text;

// The picked polyline as the common steps read it.
struct PickedPolyline {
  Variant object;
  std::vector<FPoint2d> vertices;
  std::int32_t upperBound = -1;  // of Coordinates
  bool closed = false;
};

std::optional<PickedPolyline> PickPolyline(Probe& p) {
  const std::optional<Variant> object = p.GetEntity(text::kIndicatePolyline);
  p.Escape();
  if (!object || object->Get("EntityName").ToString() != "AcDbPolyline") return std::nullopt;
  PickedPolyline picked{*object, {}, -1, false};
  const Variant coordinates = object->Get("Coordinates");
  picked.upperBound = coordinates.UBound();
  const std::vector<double> values = coordinates.ToDoubles();
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) picked.vertices.push_back({values[i], values[i + 1]});
  picked.closed = object->Get("Closed").ToBool();
  return picked;
}

bool EndsWhereItStarts(const std::vector<FPoint2d>& v) {
  return !v.empty() && std::fabs(v.front()[0] - v.back()[0]) <= 1e-12 && std::fabs(v.front()[1] - v.back()[1]) <= 1e-12;
}

// At least three vertices, and closed or ending where it starts; the message otherwise.
bool Accepted(Probe& p, const PickedPolyline& picked) {
  if (picked.upperBound > 4 && (picked.closed || EndsWhereItStarts(picked.vertices))) return true;
  p.Message(text::kTooFewOrOpen);
  return false;
}

// Whether the outline runs counter-clockwise, judged at its lowest point (the first of equally
// low ones) from the directions to its successor and predecessor.
bool CounterClockwiseAt(const std::vector<FPoint2d>& points, const std::vector<FPoint2d>& successors,
                        const std::vector<FPoint2d>& predecessors) {
  std::size_t lowest = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i][1] < points[lowest][1]) lowest = i;
  return DirectionAngle(points[lowest], successors[lowest]) < DirectionAngle(points[lowest], predecessors[lowest]);
}

void AddPolyline(Probe& p, const std::vector<FPoint2d>& vertices, const std::vector<double>& bulges, bool update) {
  std::vector<double> xy;
  for (const FPoint2d& v : vertices) xy.insert(xy.end(), {v[0], v[1]});
  Variant array = Variant::DoubleArray(std::move(xy));
  Variant polyline = p.document.Get("ModelSpace").Call("AddLightWeightPolyline", Ref(array));
  polyline.Put("Closed", true);
  for (std::size_t i = 0; i < bulges.size(); ++i)
    if (bulges[i] != 0) polyline.Call("SetBulge", static_cast<std::int32_t>(i), bulges[i]);
  if (update) polyline.Call("Update");
}

// Records of the two straight-segment forms.
struct StraightLine {
  FPoint2d st0{}, ed0{}, st1{}, ed1{};
  std::int32_t arcIndex = -1;
};
struct CornerArc {
  FPoint2d center{};
  double hankei = 0, stdeg = 0, eddeg = 0;
};

// How the two straight-segment forms differ.
struct StraightRules {
  bool compareWithFirst = false;  // an end that meets the first start adds no vertex
  bool fromEnd = false;           // sides taken from each line's end; the result is updated
};

// Offsets every line sideways, trims neighbours that cross and rounds the other corners;
// the vertices and bulges of the result.
void OffsetStraightLines(Probe& p, std::vector<StraightLine>& lines, const StraightRules& rules, double distance) {
  if (lines.empty()) return;
  std::vector<FPoint2d> starts, successors, predecessors;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    starts.push_back(lines[i].st0);
    successors.push_back(lines[i].ed0);
    predecessors.push_back(lines[(i + lines.size() - 1) % lines.size()].st0);
  }
  const bool ccw = CounterClockwiseAt(starts, successors, predecessors);
  for (StraightLine& l : lines) {
    const double angle = rules.fromEnd ? DirectionAngle(l.ed0, l.st0) + (ccw ? kHalfPi : kThreeHalfPi)
                                       : DirectionAngle(l.st0, l.ed0) + (ccw ? kThreeHalfPi : kHalfPi);
    l.st1 = PolarPoint(l.st0, angle, distance);
    l.ed1 = PolarPoint(l.ed0, angle, distance);
  }
  std::vector<CornerArc> arcs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    StraightLine& a = lines[i];
    StraightLine& b = lines[(i + 1) % lines.size()];
    FPoint2d x{};
    if (LineIntersection(a.st1, a.ed1, b.st1, b.ed1, true, x)) {
      a.ed1 = x;
      b.st1 = x;
      a.arcIndex = -1;
      continue;
    }
    CornerArc arc{a.ed0, distance, RadToDeg(DirectionAngle(a.ed0, a.ed1)), RadToDeg(DirectionAngle(b.st0, b.st1))};
    if (!ccw) std::swap(arc.stdeg, arc.eddeg);
    a.arcIndex = static_cast<std::int32_t>(arcs.size());
    arcs.push_back(arc);
  }
  p.Log(text::kArcCount + std::to_string(arcs.size()));

  std::vector<FPoint2d> vertices{lines[0].st1};
  std::vector<double> bulges{0};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const StraightLine& l = lines[k];
    if (rules.compareWithFirst && std::fabs(l.ed1[0] - lines[0].st1[0]) <= 1e-12 &&
        std::fabs(l.ed1[1] - lines[0].st1[1]) <= 1e-12)
      continue;
    vertices.push_back(l.ed1);
    bulges.push_back(0);
    if (l.arcIndex < 0) continue;
    const CornerArc& arc = arcs[static_cast<std::size_t>(l.arcIndex)];
    double sweep = arc.eddeg - arc.stdeg;
    if (sweep < 0) sweep += 360;
    bulges.back() = std::tan(DegToRad(sweep / 4)) * (ccw ? 1 : -1);
    if (k + 1 < lines.size()) {
      vertices.push_back(lines[k + 1].st1);
      bulges.push_back(0);
    }
  }
  AddPolyline(p, vertices, bulges, rules.fromEnd);
}

// Optional sign and decimal digits only, within the 32-bit range; 10 otherwise.
std::int32_t IntegerDistance(const std::string& edit1) {
  std::size_t i = 0;
  bool negative = false;
  if (!edit1.empty() && (edit1[0] == '-' || edit1[0] == '+')) negative = edit1[i++] == '-';
  if (i == edit1.size()) return 10;
  std::int64_t value = 0;
  for (; i < edit1.size(); ++i) {
    if (edit1[i] < '0' || edit1[i] > '9') return 10;
    value = value * 10 + (edit1[i] - '0');
    if (value > 2147483648LL) return 10;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return 10;
  return static_cast<std::int32_t>(value);
}

// Lines and arcs of the reading check.
struct ReadLine {
  std::int32_t index = 0;
  std::int32_t origin = 0;  // the line of the picked polyline it is a piece of
  FPoint2d stpt{}, edpt{};
};
struct ReadArc {
  std::int32_t index = 0;
  FPoint2d center{};
  double hankei = 0, stang = 0, edang = 0;
  FPoint2d stpt{}, edpt{};
};

bool NearEither(const FPoint2d& x, const FPoint2d& a, const FPoint2d& b) {
  return IsNear(x, a, 1e-10) || IsNear(x, b, 1e-10);
}

// The reading check cuts lines and arcs at their crossings pass after pass, each pass trying
// every pair in order. A star that crosses itself everywhere ends with a number of pieces in
// the square of its vertices, and trying all pairs of those takes hours. So each pass tries,
// in the very same order, only the pairs the exact tests can find crossing: those whose boxes
// overlap, give or take far more than rounding, and those on nearly one line, between which
// the line test divides rounding by rounding and may find a crossing anywhere.

// How far apart two boxes may lie and an exact test still find their pieces crossing.
double BoxSlack(double size) { return 1e-9 + 1e-6 * size; }

Box Grown(Box b, double by) { return {b.minX - by, b.minY - by, b.maxX + by, b.maxY + by}; }

double Size(const std::vector<FPoint2d>& points) {
  double size = 0;
  for (const FPoint2d& p : points) size = std::max({size, std::abs(p[0]), std::abs(p[1])});
  return size;
}

// Groups of the lines that lie on nearly one line: per line, the smallest line number of its
// group.
std::vector<std::size_t> CollinearGroups(const std::vector<ReadLine>& lines, double size) {
  constexpr double kAngle = 1e-6;
  const double offset = BoxSlack(size);
  std::vector<std::size_t> group(lines.size());
  std::iota(group.begin(), group.end(), std::size_t{0});
  const auto root = [&group](std::size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  const auto beside = [&](const ReadLine& l, const FPoint2d& p) {
    const double dx = l.edpt[0] - l.stpt[0], dy = l.edpt[1] - l.stpt[1];
    return std::abs(dx * (p[1] - l.stpt[1]) - dy * (p[0] - l.stpt[0])) <= offset * std::hypot(dx, dy);
  };
  // Directions in [0, pi), those near 0 also once more near pi.
  std::vector<std::pair<double, std::size_t>> directions;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double a = std::atan2(lines[i].edpt[1] - lines[i].stpt[1], lines[i].edpt[0] - lines[i].stpt[0]);
    if (a < 0) a += kPi;
    if (a >= kPi) a -= kPi;
    directions.emplace_back(a, i);
    if (a < kAngle) directions.emplace_back(a + kPi, i);
  }
  std::sort(directions.begin(), directions.end());
  for (std::size_t k = 0; k < directions.size(); ++k) {
    const ReadLine& a = lines[directions[k].second];
    for (std::size_t m = k + 1; m < directions.size() && directions[m].first - directions[k].first <= kAngle; ++m) {
      const ReadLine& b = lines[directions[m].second];
      if (beside(a, b.stpt) && beside(a, b.edpt) && beside(b, a.stpt) && beside(b, a.edpt))
        group[root(directions[m].second)] = root(directions[k].second);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) group[i] = root(i);
  return group;
}

// Both lines cut at every crossing found, while the number of lines changes, 11 passes at most.
// A crossing lies on both lines, so a cut shortens them, except where the line test finds
// one between two pieces of nearly one line: there it may lie anywhere along them, and the
// second line, cut there, may leave its box. Such lines are tried against every later line.
void CutLines(std::vector<ReadLine>& lines, double size) {
  const std::vector<std::size_t> groupOf = CollinearGroups(lines, size);
  const double slack = BoxSlack(size);
  const auto boxOf = [&](std::size_t i) { return Grown(BoxOf(lines[i].stpt, lines[i].edpt), slack); };
  const auto within = [](const Box& inner, const Box& outer) {
    return outer.minX <= inner.minX && outer.minY <= inner.minY && inner.maxX <= outer.maxX && inner.maxY <= outer.maxY;
  };
  std::vector<std::uint32_t> partners;
  for (int pass = 0; pass < 11; ++pass) {
    const std::size_t count = lines.size();
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < count; ++i) boxes.push_back(boxOf(i));
    const BoxTree tree(boxes);
    std::vector<std::vector<std::uint32_t>> inGroup(groupOf.size());
    for (std::size_t i = 0; i < count; ++i)
      inGroup[groupOf[static_cast<std::size_t>(lines[i].origin)]].push_back(static_cast<std::uint32_t>(i));
    std::vector<std::uint32_t> escaped;
    for (std::size_t i = 0; i < count; ++i) {
      partners.clear();
      const Box box = boxOf(i);
      tree.Collect(box, partners);
      const std::vector<std::uint32_t>& mates = inGroup[groupOf[static_cast<std::size_t>(lines[i].origin)]];
      partners.insert(partners.end(), std::upper_bound(mates.begin(), mates.end(), static_cast<std::uint32_t>(i)),
                      mates.end());
      for (const std::uint32_t e : escaped)
        if (Overlaps(box, boxOf(e))) partners.push_back(e);
      std::erase_if(partners, [i](std::uint32_t j) { return j <= i; });
      std::sort(partners.begin(), partners.end());
      partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
      for (const std::uint32_t j : partners) {
        FPoint2d x{};
        if (!LineIntersection(lines[i].stpt, lines[i].edpt, lines[j].stpt, lines[j].edpt, true, x)) continue;
        if (NearEither(x, lines[i].stpt, lines[i].edpt) && NearEither(x, lines[j].stpt, lines[j].edpt)) continue;
        for (const std::size_t k : {i, std::size_t{j}}) {
          lines.push_back({lines[k].index, lines[k].origin, x, lines[k].edpt});
          lines[k].edpt = x;
        }
        if (!within(BoxOf(lines[j].stpt, lines[j].edpt), boxes[j]) &&
            std::find(escaped.begin(), escaped.end(), j) == escaped.end())
          escaped.push_back(j);
      }
    }
    if (lines.size() == count) break;
  }
}

Box ArcBox(const ReadArc& a) {
  Box b = BoxOf(a.stpt, a.edpt);
  for (int k = 0; k < 4; ++k)
    if (AngleInArc(k * kHalfPi, a.stang, a.edang)) b.Add(PolarPoint(a.center, k * kHalfPi, a.hankei));
  return b;
}

// Arc i alone cut at its first crossing with a later arc, while the number of arcs changes,
// 2 passes at most. Circles that only touch meet within 1e-5, hence the wider slack.
void CutArcs(std::vector<ReadArc>& arcs, bool ccw, double size) {
  const double slack = 1e-4 + BoxSlack(size);
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t count = arcs.size();
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < count; ++i) boxes.push_back(Grown(ArcBox(arcs[i]), slack));
    const BoxTree tree(boxes);
    std::vector<std::uint32_t> partners;
    for (std::size_t i = 0; i < count; ++i) {
      // Arc i changes as it is cut, the later ones do not: its partners follow its box.
      std::size_t next = i + 1;
      for (bool cut = true; cut;) {
        cut = false;
        partners.clear();
        tree.Collect(Grown(ArcBox(arcs[i]), slack), partners);
        std::erase_if(partners, [next](std::uint32_t j) { return j < next; });
        std::sort(partners.begin(), partners.end());
        for (const std::uint32_t j : partners) {
          next = j + 1;
          ReadArc& a = arcs[i];
          const ReadArc& b = arcs[j];
          FPoint2d x{}, second{};
          if (ArcIntersection(a.center, a.hankei, a.stang, a.edang, b.center, b.hankei, b.stang, b.edang, x, second) <
              1)
            continue;
          if (NearEither(x, a.stpt, a.edpt)) continue;
          const double before = ArcLength(a.hankei, a.stang, a.edang);
          const double at = DirectionAngle(a.center, x);
          ReadArc piece = a;
          if (ccw) {
            piece.edang = at, piece.edpt = x;
            a.stang = at, a.stpt = x;
          } else {
            piece.stang = at, piece.stpt = x;
            a.edang = at, a.edpt = x;
          }
          if (ArcLength(a.hankei, a.stang, a.edang) > before) {
            for (ReadArc* r : {&a, &piece}) {
              std::swap(r->stpt, r->edpt);
              std::swap(r->stang, r->edang);
            }
          }
          arcs.push_back(piece);
          cut = true;
          break;
        }
      }
    }
    if (arcs.size() == count) break;
  }
}

std::string PointText(const FPoint2d& p) { return NumberText(p[0]) + "," + NumberText(p[1]); }

// How the two near-complete forms of the pipeline differ.
struct PipelineRules {
  bool sideTestForLines = false;   // rays from each offset line's middle
  int concavityRays = 4;           // along the axes, or also along the diagonals
  bool arcPointsByRadius = false;  // arc points by the radius change, not the distance's sign
  bool arcAfterArcJoins = false;
  bool update = false;
};

// Per start, how many of the rays from it at first + k * step (k below `rays`) cross the
// picked outline an odd number of times. All rays together: one by one, a long outline would
// take every ray past every segment.
std::vector<int> OddRays(const PickedOutline& o, const std::vector<FPoint2d>& starts, double first, double step,
                         int rays) {
  RayFan fan{starts, {}, 2 * o.diagonal};
  for (int k = 0; k < rays; ++k) fan.angles.push_back(first + k * step);
  const std::vector<int> crossings = CountCrossingsBatched(o.lines, o.arcs, fan, LineTestOrder::RayFirst);
  std::vector<int> odd(starts.size(), 0);
  for (std::size_t i = 0; i < crossings.size(); ++i) odd[i / static_cast<std::size_t>(rays)] += crossings[i] % 2;
  return odd;
}

void ArcPointsAt(FArcEnt& a) {
  a.stpt1 = PolarPoint(a.center, a.stang1, a.hankei1);
  a.edpt1 = PolarPoint(a.center, a.edang1, a.hankei1);
}

// Entry end of an arc: its start when the outline runs counter-clockwise, its end otherwise.
void SetArcEnd(FArcEnt& a, bool start, const FPoint2d& x) {
  const double angle = DirectionAngle(a.center, x);
  if (start) a.stpt1 = x, a.stang1 = angle;
  else a.edpt1 = x, a.edang1 = angle;
}

void TrimCorners(PickedOutline& o) {
  const bool ccw = o.counterClockwise;
  const std::size_t n = o.segments.size();
  for (std::size_t d = 0; d < n; ++d) {
    const FLWPIndex& first = o.segments[d];
    const FLWPIndex& next = o.segments[(d + 1) % n];
    FPoint2d x{}, second{};
    if (first.lineindex >= 0 && next.lineindex >= 0) {
      FLineEnt& a = o.lines[static_cast<std::size_t>(first.lineindex)];
      FLineEnt& b = o.lines[static_cast<std::size_t>(next.lineindex)];
      if (LineIntersection(a.stpt1, a.edpt1, b.stpt1, b.edpt1, true, x)) a.edpt1 = x, b.stpt1 = x;
    } else if (first.lineindex >= 0) {
      FLineEnt& a = o.lines[static_cast<std::size_t>(first.lineindex)];
      FArcEnt& z = o.arcs[static_cast<std::size_t>(next.arcindex)];
      if (SegmentArcIntersection(a.stpt1, a.edpt1, z.center, z.hankei1, z.stang1, z.edang1, x, second) == 0) continue;
      a.edpt1 = x;
      SetArcEnd(z, ccw, x);
    } else if (next.lineindex >= 0) {
      FArcEnt& w = o.arcs[static_cast<std::size_t>(first.arcindex)];
      FLineEnt& b = o.lines[static_cast<std::size_t>(next.lineindex)];
      if (SegmentArcIntersection(b.stpt1, b.edpt1, w.center, w.hankei1, w.stang1, w.edang1, x, second) == 0) continue;
      b.stpt1 = x;
      SetArcEnd(w, !ccw, x);
    } else {
      FArcEnt& w = o.arcs[static_cast<std::size_t>(first.arcindex)];
      FArcEnt& z = o.arcs[static_cast<std::size_t>(next.arcindex)];
      if (ArcIntersection(w.center, w.hankei1, w.stang1, w.edang1, z.center, z.hankei1, z.stang1, z.edang1, x,
                          second) == 0)
        continue;
      SetArcEnd(w, !ccw, x);
      SetArcEnd(z, ccw, x);
    }
  }
}

double QuarterTan(double sweep) {
  if (sweep < 0) sweep += kTwoPi;
  return std::tan(sweep / 4);
}

// The two points of an offset arc, walked the way the outline runs.
void AppendArcPoints(std::vector<FLWPoint>& points, const FArcEnt& a, bool ccw, double distance, bool byRadius) {
  const double b = QuarterTan(a.edang1 - a.stang1);
  const bool fromStart = byRadius ? (ccw == (a.hankei1 > a.hankei0)) : (ccw ? distance >= 0 : distance <= 0);
  double bulge = fromStart ? b : -b;
  if (!byRadius && !ccw && distance == 0) bulge = -b;
  points.push_back({fromStart ? a.stpt1 : a.edpt1, {}, true, bulge});
  points.push_back({fromStart ? a.edpt1 : a.stpt1, {}, true, 0});
}

// The rounded joins about the picked vertices; the gaps between two arc points whose first
// point has no bulge are counted.
int AddJoins(std::vector<FLWPoint>& points, bool ccw) {
  int unfilled = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    FLWPoint& a = points[i];
    const FLWPoint& b = points[(i + 1) % points.size()];
    if (IsNear(a.pt, b.pt, 0.01)) continue;
    FPoint2d centre{};
    if (a.arcFlag && b.arcFlag) {
      unfilled += a.bulge == 0 ? 1 : 0;
      continue;
    }
    if (a.arcFlag) centre = b.kijun;
    else if (b.arcFlag) centre = a.kijun;
    else if (IsNear(a.kijun, b.kijun, 0.01)) centre = a.kijun;
    else continue;
    const double s = ccw ? DirectionAngle(centre, b.pt) - DirectionAngle(centre, a.pt)
                         : DirectionAngle(centre, a.pt) - DirectionAngle(centre, b.pt);
    a.bulge = ccw ? QuarterTan(s) : -QuarterTan(s);
  }
  return unfilled;
}

// Each line moved to its side of the outline; with the side test, a line whose middle then
// lies inside goes to the other side.
void OffsetLines(PickedOutline& o, double distance, bool sideTest) {
  const double side = o.counterClockwise ? kThreeHalfPi : kHalfPi;
  std::vector<FPoint2d> middles;
  for (FLineEnt& l : o.lines) {
    const double a = DirectionAngle(l.stpt0, l.edpt0);
    l.stpt1 = PolarPoint(l.stpt0, a + side, distance);
    l.edpt1 = PolarPoint(l.edpt0, a + side, distance);
    middles.push_back({(l.stpt1[0] + l.edpt1[0]) / 2, (l.stpt1[1] + l.edpt1[1]) / 2});
  }
  if (!sideTest) return;
  // Rays from the middle of each offset line: inside the outline, it goes to the other side.
  const std::vector<int> odd = OddRays(o, middles, kPi / 4, kHalfPi, 4);
  for (std::size_t i = 0; i < o.lines.size(); ++i) {
    if (odd[i] <= 2) continue;
    FLineEnt& l = o.lines[i];
    const double a = DirectionAngle(l.stpt0, l.edpt0);
    l.stpt1 = PolarPoint(l.stpt0, a - side, distance);
    l.edpt1 = PolarPoint(l.edpt0, a - side, distance);
  }
}

// Each arc grown by the distance, shrunk instead where the middle of the grown arc lies inside
// the outline for most of `rays` rays.
void OffsetArcs(PickedOutline& o, double distance, int rays) {
  std::vector<FPoint2d> tests;
  for (FArcEnt& a : o.arcs) {
    a.hankei1 = a.hankei0 + distance;
    a.stang1 = a.stang0, a.edang1 = a.edang0, a.dist = distance;
    ArcPointsAt(a);
    double sweep = a.edang0 - a.stang0;
    if (sweep < 0) sweep += kTwoPi;
    tests.push_back(PolarPoint(a.center, a.stang0 + sweep / 2, a.hankei1));
  }
  const std::vector<int> odd = OddRays(o, tests, 0, kTwoPi / rays, rays);
  for (std::size_t i = 0; i < o.arcs.size(); ++i) {
    if (odd[i] <= rays / 2) continue;
    o.arcs[i].hankei1 = o.arcs[i].hankei0 - distance;
    ArcPointsAt(o.arcs[i]);
  }
}

// The offset pieces' points in the outline's order; with arc-after-arc joins, an arc that
// does not cross the arc after it bulges round to it.
std::vector<FLWPoint> OffsetPoints(const PickedOutline& o, double distance, const PipelineRules& rules) {
  std::vector<FLWPoint> points;
  const std::size_t n = o.segments.size();
  for (std::size_t d = 0; d < n; ++d) {
    const FLWPIndex& s = o.segments[d];
    if (s.lineindex >= 0) {
      const FLineEnt& l = o.lines[static_cast<std::size_t>(s.lineindex)];
      points.push_back({l.stpt1, l.stpt0, false, 0});
      points.push_back({l.edpt1, l.edpt0, false, 0});
      continue;
    }
    const FArcEnt& f = o.arcs[static_cast<std::size_t>(s.arcindex)];
    AppendArcPoints(points, f, o.counterClockwise, distance, rules.arcPointsByRadius);
    const FLWPIndex& g = o.segments[(d + 1) % n];
    if (!rules.arcAfterArcJoins || g.arcindex < 0) continue;
    const FArcEnt& j = o.arcs[static_cast<std::size_t>(g.arcindex)];
    FPoint2d x{}, second{};
    if (ArcIntersection(f.center, f.hankei1, f.stang1, f.edang1, j.center, j.hankei1, j.stang1, j.edang1, x, second) !=
        0)
      continue;
    if (IsNear(f.edpt0, j.stpt0, 0.01)) points.back().bulge = -QuarterTan(f.edang1 - j.stang1);
    else if (IsNear(f.stpt0, j.edpt0, 0.01)) points.back().bulge = QuarterTan(j.edang1 - f.stang1);
  }
  return points;
}

// The points as a polyline, a point that repeats the next one left out; closed unless it
// ends where it starts.
void AddOffsetPolyline(Probe& p, const std::vector<FLWPoint>& points, bool update) {
  std::vector<FPoint2d> vertices;
  std::vector<double> bulges;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (IsNear(points[i].pt, points[(i + 1) % points.size()].pt, 0.01)) continue;
    vertices.push_back(points[i].pt);
    bulges.push_back(points[i].bulge);
  }
  if (vertices.size() < 2) return;
  std::vector<double> xy;
  for (const FPoint2d& v : vertices) xy.insert(xy.end(), {v[0], v[1]});
  Variant array = Variant::DoubleArray(std::move(xy));
  Variant polyline = p.document.Get("ModelSpace").Call("AddLightWeightPolyline", Ref(array));
  if (!IsNear(vertices.front(), vertices.back(), 0.01)) polyline.Put("Closed", true);
  for (std::size_t i = 0; i < bulges.size(); ++i) polyline.Call("SetBulge", static_cast<std::int32_t>(i), bulges[i]);
  if (update) polyline.Call("Update");
}

void OffsetPipeline(Probe& p, const PipelineRules& rules) {
  const std::optional<PickedPolyline> picked = PickPolyline(p);
  if (!picked || !Accepted(p, *picked)) return;
  const double distance = IntegerDistance(p.form.Edit1.Text);
  PolylineReading reading{picked->vertices, {}, picked->closed};
  for (std::size_t i = 0; i < picked->vertices.size(); ++i)
    reading.bulges.push_back(picked->object.Call("GetBulge", static_cast<std::int32_t>(i)).ToDouble());
  PickedOutline o = BuildSegmentLists(reading);
  if (o.segments.empty()) return;

  OffsetLines(o, distance, rules.sideTestForLines);
  OffsetArcs(o, distance, rules.concavityRays);
  TrimCorners(o);
  std::vector<FLWPoint> points = OffsetPoints(o, distance, rules);
  const int unfilled = AddJoins(points, o.counterClockwise);
  AddOffsetPolyline(p, points, rules.update);
  if (rules.arcAfterArcJoins && unfilled > 0)
    p.Message(text::kUnfilledJoinsBefore + std::to_string(unfilled) + text::kUnfilledJoinsAfter);
}

}  // namespace

std::int32_t OffsetVariantDistance(const std::string& edit1) { return IntegerDistance(edit1); }

void StraightOffset(Probe& p) {
  const std::optional<PickedPolyline> picked = PickPolyline(p);
  if (!picked) return;
  p.Log(text::kCountBound + std::to_string(picked->upperBound));
  if (!Accepted(p, *picked)) return;
  const double distance = IntegerDistance(p.form.Edit1.Text);
  std::vector<FPoint2d> v = picked->vertices;
  if (picked->closed) v.push_back(v.front());
  std::vector<StraightLine> lines;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    if (picked->object.Call("GetBulge", static_cast<std::int32_t>(i)).ToDouble() == 0 &&
        PlaneDistance(v[i], v[i + 1]) >= 1e-12)
      lines.push_back({v[i], v[i + 1], {}, {}, -1});
  }
  for (std::size_t i = 0; i < picked->vertices.size(); ++i) {
    p.Log(text::kLinesMade);
    p.Log(text::kArcsMade);
  }
  p.Log(text::kLinesMade);
  OffsetStraightLines(p, lines, {.compareWithFirst = true}, distance);
}

void ChordOffset(Probe& p) {
  const std::optional<PickedPolyline> picked = PickPolyline(p);
  if (!picked) return;
  p.Log(text::kHighBound + std::to_string(picked->upperBound));
  if (picked->upperBound <= 4) return;
  std::vector<FPoint2d> v = picked->vertices;
  if (picked->closed) {
    v.push_back(v.front());
  } else if (!EndsWhereItStarts(v)) {
    p.Message(text::kNotClosed);
    return;
  }
  p.Escape();
  p.Log(text::kHighBound + std::to_string(2 * v.size() - 1));
  p.Log(text::kLowBoundZero);
  std::vector<StraightLine> lines;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) lines.push_back({v[i], v[i + 1], {}, {}, -1});
  p.Log(text::kLineCount + std::to_string(lines.size()));
  OffsetStraightLines(p, lines, {.fromEnd = true}, IntegerDistance(p.form.Edit1.Text));
}

void ReadingCheck(Probe& p) {
  const std::optional<PickedPolyline> picked = PickPolyline(p);
  if (!picked || !Accepted(p, *picked)) return;
  const std::vector<FPoint2d>& v = picked->vertices;
  const std::size_t n = v.size();
  std::vector<FPoint2d> successors, predecessors;
  for (std::size_t i = 0; i < n; ++i) {
    successors.push_back(v[(i + 1) % n]);
    predecessors.push_back(v[(i + n - 1) % n]);
  }
  const bool ccw = CounterClockwiseAt(v, successors, predecessors);

  std::vector<ReadLine> lines;
  std::vector<ReadArc> arcs;
  const std::size_t segments = picked->closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const FPoint2d& a = v[i];
    const FPoint2d& b = v[(i + 1) % n];
    if (PlaneDistance(a, b) <= 1e-10) continue;
    const double bulge = picked->object.Call("GetBulge", static_cast<std::int32_t>(i)).ToDouble();
    const auto index = static_cast<std::int32_t>(i);
    if (std::fabs(bulge) > 1e-12) {
      const Arc2d arc = BulgeToArc(a, b, bulge);
      arcs.push_back({index, arc.centre, arc.radius, arc.start, arc.end, PolarPoint(arc.centre, arc.start, arc.radius),
                      PolarPoint(arc.centre, arc.end, arc.radius)});
    } else {
      lines.push_back({index, static_cast<std::int32_t>(lines.size()), a, b});
    }
  }

  const double size = Size(v);
  CutLines(lines, size);
  for (const ReadLine& l : lines)
    p.document.Call("SendCommand", text::kLineCommand + PointText(l.stpt) + "\r" + PointText(l.edpt) + "\r\r");

  CutArcs(arcs, ccw, size);
  for (const ReadArc& a : arcs)
    p.document.Call("SendCommand", text::kArcByCenter + PointText(a.center) + "\r" + PointText(a.stpt) + "\r" +
                                       PointText(a.edpt) + "\r");
}

void OffsetTwo(Probe& p) { OffsetPipeline(p, PipelineRules{.concavityRays = 4}); }

void OffsetTwoA(Probe& p) {
  OffsetPipeline(p, PipelineRules{.sideTestForLines = true,
                                  .concavityRays = 8,
                                  .arcPointsByRadius = true,
                                  .arcAfterArcJoins = true,
                                  .update = true});
}

}  // namespace zelm
