/*
 * Decides whether segments and boxes lie inside traced contours or within a tolerance of them, and
 * turns one read entity into its own chords. The constructor flattens the contours into edges
 * tagged with their contour number and builds a box tree over them. A segment test gathers the
 * edges near it, splits the segment at the places where coverage can change, and checks those
 * places and the midpoints between them: first against the tolerance band, then by ray parity. A
 * box is covered when its four sides are.
 */
#include "commands/outline/contour_cover.h"

#include <algorithm>
#include <cmath>

#include "commands/outline/acad_point_ops.h"
#include "commands/outline/tessellation.h"

namespace zelm {
namespace {

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Grows every side by `by`: the box (0,0)-(2,1) widened by 0.5 becomes (-0.5,-0.5)-(2.5,1.5).
Box Widened(Box box, double by) {
  box.minX -= by, box.minY -= by, box.maxX += by, box.maxY += by;
  return box;
}

template <class Edge>
std::vector<Box> EdgeBoxes(const std::vector<Edge>& edges) {
  std::vector<Box> boxes;
  boxes.reserve(edges.size());
  // Box k belongs to edge k, so the ids the tree returns index edges_ directly.
  for (const Edge& e : edges) boxes.push_back(BoxOf(e.a, e.b));
  return boxes;
}

}  // namespace

// tree_ is built from edges_ in the initializer list, so edges_ must stay declared before tree_.
ContourCover::ContourCover(const std::vector<std::vector<TLineEnt>>& contours, double tol)
    : edges_([&] {
        std::vector<Edge> edges;
        for (std::uint32_t c = 0; c < contours.size(); ++c)
          for (const TLineEnt& s : contours[c]) edges.push_back({s.st, s.ed, c});
        return edges;
      }()),
      tree_(EdgeBoxes(edges_)),
      tol_(tol) {}

bool ContourCover::Covers(const TAcadPoint& a, const TAcadPoint& b) const {
  // A segment with a non-finite end is never covered.
  if (!IsFinite(a) || !IsFinite(b)) return false;
  std::vector<std::uint32_t> near;
  tree_.Collect(Widened(BoxOf(a, b), tol_), near);
  // Along a-b the region can begin or end only where an edge crosses it or an edge's end
  // comes near it: between two such places one point speaks for all.
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Both ends are always tested, even when no edge is near.
  std::vector<double> at = {0, 1};
  for (const std::uint32_t id : near) {
    const Edge& e = edges_[id];
    const double ex = e.b.x - e.a.x, ey = e.b.y - e.a.y;
    // A zero den means the edge is parallel to a-b, so there is no single crossing; only its ends'
    // projections count.
    const double den = Cross(dx, dy, ex, ey);
    if (den != 0) {
      // For a=(0,0), b=(2,0) and the edge (1,-1)-(1,1): den=4, t=0.5, u=0.5, so the crossing at
      // (1,0) is added.
      const double t = Cross(e.a.x - a.x, e.a.y - a.y, ex, ey) / den;
      const double u = Cross(e.a.x - a.x, e.a.y - a.y, dx, dy) / den;
      if (0 < t && t < 1 && 0 <= u && u <= 1) at.push_back(t);
    }
    // A zero-length segment has no direction to project onto, so only t=0 and t=1 are tested.
    if (len2 == 0) continue;
    for (const TAcadPoint* p : {&e.a, &e.b}) {
      const double t = ((p->x - a.x) * dx + (p->y - a.y) * dy) / len2;
      if (0 < t && t < 1) at.push_back(t);
    }
  }
  std::sort(at.begin(), at.end());
  // Only exactly equal parameters merge; nearly equal ones are each tested.
  at.erase(std::unique(at.begin(), at.end()), at.end());
  for (std::size_t k = 0; k < at.size(); ++k) {
    const double t = at[k];
    if (!CoversPoint({a.x + t * dx, a.y + t * dy, 0}, near)) return false;
    if (k + 1 == at.size()) break;
    const double half = (t + at[k + 1]) / 2;
    if (!CoversPoint({a.x + half * dx, a.y + half * dy, 0}, near)) return false;
  }
  return true;
}

// An empty box is never covered.
bool ContourCover::Covers(const Box& box) const {
  if (box.IsEmpty()) return false;
  const TAcadPoint corners[4] = {
      {box.minX, box.minY, 0}, {box.maxX, box.minY, 0}, {box.maxX, box.maxY, 0}, {box.minX, box.maxY, 0}};
  for (int k = 0; k < 4; ++k)
    if (!Covers(corners[k], corners[(k + 1) % 4])) return false;
  return true;
}

bool ContourCover::CoversPoint(const TAcadPoint& p, const std::vector<std::uint32_t>& nearEdges) const {
  for (const std::uint32_t id : nearEdges)
    if (SegmentDistance(p, edges_[id].a, edges_[id].b) <= tol_) return true;
  return Inside(p);
}

// A ray from p towards +x crosses each contour that holds p an odd number of times. An edge
// counts when its ends lie on either side of the ray's line, the upper one strictly above.
bool ContourCover::Inside(const TAcadPoint& p) const {
  std::vector<std::uint32_t> ahead;
  // The query box is the ray itself, from p rightwards along y = p.y.
  tree_.Collect({p.x, p.y, HUGE_VAL, p.y}, ahead);
  std::vector<std::uint32_t> crossed;
  for (const std::uint32_t id : ahead) {
    const Edge& e = edges_[id];
    // Edges with both ends on the same side are skipped, horizontal ones included, so an end lying
    // on the ray is counted once.
    if ((e.a.y > p.y) == (e.b.y > p.y)) continue;
    const double x = e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
    if (x > p.x) crossed.push_back(e.contour);
  }
  std::sort(crossed.begin(), crossed.end());
  for (std::size_t k = 0; k < crossed.size();) {
    std::size_t run = k;
    while (run < crossed.size() && crossed[run] == crossed[k]) ++run;
    // Odd crossings of any one contour mean p is inside it, even when another contour around it is
    // crossed an even number of times.
    if ((run - k) % 2 == 1) return true;
    k = run;
  }
  return false;
}

// Copies the one entity into an empty OutlineLists, with its polyline vertices when it is a
// polyline; a skipped item yields no chords.
std::vector<TLineEnt> ChordsOf(const OutlineLists& read, const ReadItem& item, double deg, double tol) {
  OutlineLists one;
  using Kind = ReadItem::Kind;
  switch (item.kind) {
    case Kind::Line: one.LineEnts.push_back(read.LineEnts[item.index]); break;
    case Kind::Circle: one.CircleEnts.push_back(read.CircleEnts[item.index]); break;
    case Kind::Arc: one.ArcEnts.push_back(read.ArcEnts[item.index]); break;
    case Kind::Ellipse: one.EllipseEnts.push_back(read.EllipseEnts[item.index]); break;
    case Kind::Polyline: {
      one.LwpEnts.push_back(read.LwpEnts[item.index]);
      const auto first = read.LwpEles.begin() + static_cast<std::ptrdiff_t>(item.firstVertex);
      one.LwpEles.assign(first, first + static_cast<std::ptrdiff_t>(item.vertexCount));
      break;
    }
    case Kind::Skipped: return {};
  }
  ExtrudeLines(one);
  fast::ExplodePolylines(one);
  ArcsToLines(one, deg);
  CirclesToLines(one, deg);
  EllipsesToLines(one, deg, tol);
  return std::move(one.LineEnts);
}

}  // namespace zelm
