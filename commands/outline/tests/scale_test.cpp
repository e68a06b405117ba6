// OUTLINE-2 on the same drawings at every size and place: the contours must be the same,
// scaled and moved, and they must enclose the area of the shapes' union (GEOS's, of the exact
// curves) within the error of the chords.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/outline/outline2_pipeline.h"
#include "commands/outline/reference_frame.h"
#include "commands/outline/tests/test_support.h"

namespace zelm {
namespace {

constexpr double kDeg = 5;

TAcadPoint P(double x, double y) { return {x, y, 0}; }

void AddLine(OutlineLists& l, double x1, double y1, double x2, double y2) {
  TLineEnt s;
  s.st = P(x1, y1);
  s.ed = P(x2, y2);
  s.code210 = {0, 0, 1};
  l.LineEnts.push_back(s);
}
void AddCircle(OutlineLists& l, double x, double y, double r) { l.CircleEnts.push_back({P(x, y), r, 0, {0, 0, 1}}); }
void AddArc(OutlineLists& l, double x, double y, double r, double from, double to) {
  l.ArcEnts.push_back({P(x, y), r, from, to, 0, {0, 0, 1}});
}
// A polyline of (x, y, bulge) vertices.
void AddPolyline(OutlineLists& l, const std::vector<std::array<double, 3>>& v, bool closed) {
  const std::string hand = std::to_string(l.LwpEnts.size() + 1);
  l.LwpEnts.push_back({hand, closed ? 1 : 0, 0, 0, 0, {0, 0, 1}});
  for (const auto& [x, y, b] : v) l.LwpEles.push_back({hand, P(x, y), b});
}
void AddRectangle(OutlineLists& l, double x1, double y1, double x2, double y2) {
  AddPolyline(l, {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}}, true);
}

struct Drawing {
  const char* name;
  OutlineLists lists;
};

std::vector<Drawing> Drawings() {
  std::vector<Drawing> d;
  {
    OutlineLists l;  // two overlapping, one apart
    AddCircle(l, 0, 0, 400);
    AddCircle(l, 500, 100, 300);
    AddCircle(l, 2000, 0, 250);
    d.push_back({"circles", l});
  }
  {
    OutlineLists l;  // a half disc, and a slot of two arcs and two lines
    AddArc(l, 0, 0, 600, 0, 180);
    AddLine(l, -600, 0, 600, 0);
    AddArc(l, 1500, 0, 200, 90, 270);
    AddArc(l, 2300, 0, 200, 270, 90);
    AddLine(l, 1500, 200, 2300, 200);
    AddLine(l, 1500, -200, 2300, -200);
    d.push_back({"arcs", l});
  }
  {
    OutlineLists l;  // the upper rectangle stands on part of the lower one's top edge
    AddRectangle(l, 0, 0, 1500, 500);
    AddRectangle(l, 0, 500, 1000, 1500);
    d.push_back({"L", l});
  }
  {
    OutlineLists l;  // three rectangles, the arms standing on the base
    AddRectangle(l, 0, 0, 1800, 400);
    AddRectangle(l, 0, 400, 500, 1200);
    AddRectangle(l, 1300, 400, 1800, 1200);
    d.push_back({"U", l});
  }
  {
    OutlineLists l;  // rounded corners, round holes, a slot and an elliptic hole
    const double b = std::tan(kPi / 8);
    AddPolyline(l,
                {{200, 0, 0},
                 {2800, 0, b},
                 {3000, 200, 0},
                 {3000, 1800, b},
                 {2800, 2000, 0},
                 {200, 2000, b},
                 {0, 1800, 0},
                 {0, 200, b}},
                true);
    for (const auto& [x, y] : {std::pair{300.0, 300.0}, {2700, 300}, {2700, 1700}, {300, 1700}})
      AddCircle(l, x, y, 120);
    AddPolyline(l, {{1200, 1000, 0}, {1800, 1000, 1}, {1800, 1300, 0}, {1200, 1300, 1}}, true);
    TEllipseEnt e;
    e.center = P(1500, 500);
    e.majorAxis = {300, 100, 0};
    e.hankei = std::hypot(300, 100);
    e.henpei = 0.4;
    e.owari = kTwoPi;
    e.code210 = {0, 0, 1};
    l.EllipseEnts.push_back(e);
    d.push_back({"plate with holes", l});
  }
  {
    OutlineLists l;  // walls as double lines, partitions in T-junctions, doors with their swing
    AddLine(l, 0, 0, 12000, 0);
    AddLine(l, 12000, 0, 12000, 8000);
    AddLine(l, 12000, 8000, 0, 8000);
    AddLine(l, 0, 8000, 0, 0);
    AddLine(l, 200, 200, 11800, 200);
    AddLine(l, 11800, 200, 11800, 7800);
    AddLine(l, 11800, 7800, 200, 7800);
    AddLine(l, 200, 7800, 200, 200);
    for (const double x : {4000.0, 4200.0, 8000.0, 8200.0}) AddLine(l, x, 200, x, 7800);
    AddLine(l, 4200, 3000, 8000, 3000);
    AddLine(l, 4200, 3200, 8000, 3200);
    AddLine(l, 5000, 3200, 5000, 4100);  // a door leaf and its swing
    AddArc(l, 5000, 3200, 900, 0, 90);
    AddLine(l, 9000, 200, 9000, 1100);
    AddArc(l, 9000, 200, 900, 90, 180);
    d.push_back({"plan", l});
  }
  return d;
}

using Contours = std::vector<std::vector<TLineEnt>>;

// The command's geometry: into the reference frame, the graph, the contours back in drawing
// units.
template <class Steps>
Contours Outline(OutlineLists lists) {
  const ReferenceFrame frame = MoveToReference(lists);
  const double span = BuildSegmentGraph<Steps>(lists, kDeg, frame.tolerance);
  Contours contours;
  TraceOutlines<Steps>(
      lists, span,
      [&](const std::vector<TLineEnt>& c) {
        std::vector<TLineEnt> back = c;
        for (TLineEnt& s : back) s.st = FromReference(s.st, frame), s.ed = FromReference(s.ed, frame);
        contours.push_back(back);
      },
      frame.tolerance);
  return contours;
}

// Measured from the first vertex, so that a contour far from the origin keeps its digits.
double Area(const std::vector<TLineEnt>& contour) {
  const TAcadPoint& o = contour[0].st;
  double a = 0;
  for (const TLineEnt& s : contour) a += (s.st.x - o.x) * (s.ed.y - o.y) - (s.ed.x - o.x) * (s.st.y - o.y);
  return a / 2;
}

// The exact curves as fine polylines, worked out here from the records' meaning.
std::vector<std::vector<TAcadPoint>> FineLinework(const OutlineLists& l, double step) {
  std::vector<std::vector<TAcadPoint>> out;
  const auto arc = [&](const TAcadPoint& c, double r, double from, double sweep) {
    std::vector<TAcadPoint> pts;
    const int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step)));
    for (int k = 0; k <= n; ++k) {
      const double a = from + sweep * k / n;
      pts.push_back(P(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    return pts;
  };
  for (const TLineEnt& s : l.LineEnts) out.push_back({s.st, s.ed});
  for (const TCircleEnt& c : l.CircleEnts) out.push_back(arc(c.center, c.hankei, 0, kTwoPi));
  for (const TArcEnt& a : l.ArcEnts) {
    const double from = a.stdeg * kPi / 180, to = a.eddeg * kPi / 180;
    out.push_back(arc(a.center, a.hankei, from, to > from ? to - from : to + kTwoPi - from));
  }
  for (const TEllipseEnt& e : l.EllipseEnts) {
    const double len = std::hypot(e.majorAxis.x, e.majorAxis.y);
    const double ux = e.majorAxis.x / len, uy = e.majorAxis.y / len;
    std::vector<TAcadPoint> pts;
    const int n = static_cast<int>(std::ceil((e.owari - e.kaisi) / step));
    for (int k = 0; k <= n; ++k) {
      const double t = e.kaisi + (e.owari - e.kaisi) * k / n;
      const double x = e.hankei * std::cos(t), y = e.hankei * e.henpei * std::sin(t);
      pts.push_back(P(e.center.x + x * ux - y * uy, e.center.y + x * uy + y * ux));
    }
    out.push_back(pts);
  }
  for (const TLwpEnt& h : l.LwpEnts) {
    std::vector<TLwpEle> v;
    for (const TLwpEle& e : l.LwpEles)
      if (e.hand == h.hand) v.push_back(e);
    if (h.code70 & 1) v.push_back(v[0]);
    std::vector<TAcadPoint> pts = {v[0].code10};
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
      const TAcadPoint p = v[k].code10, q = v[k + 1].code10;
      if (v[k].code42 == 0) {
        pts.push_back(q);
        continue;
      }
      // Counter-clockwise by 4 atan(bulge) about the centre on the chord's left (right for
      // a negative bulge) at (c/2) / tan(sweep/2) from its middle.
      const double sweep = 4 * std::atan(v[k].code42);
      const double c = std::hypot(q.x - p.x, q.y - p.y);
      const double d = c / 2 / std::tan(sweep / 2);
      const TAcadPoint centre = P((p.x + q.x) / 2 - (q.y - p.y) / c * d, (p.y + q.y) / 2 + (q.x - p.x) / c * d);
      const std::vector<TAcadPoint> a = arc(centre, std::hypot(p.x - centre.x, p.y - centre.y),
                                            std::atan2(p.y - centre.y, p.x - centre.x), sweep);
      pts.insert(pts.end(), a.begin() + 1, a.end());
    }
    out.push_back(pts);
  }
  return out;
}

// How much area chords of at most `chordAngle` radians may cut off or add along the curves.
double ChordError(const OutlineLists& l, double chordAngle) {
  const auto error = [&](double r, double sweep) {
    return (sweep / chordAngle + 2) * r * r / 2 * (2 * chordAngle - std::sin(2 * chordAngle));
  };
  double e = 0;
  for (const TCircleEnt& c : l.CircleEnts) e += error(c.hankei, kTwoPi);
  for (const TArcEnt& a : l.ArcEnts) e += error(a.hankei, kTwoPi);
  for (const TEllipseEnt& el : l.EllipseEnts) e += error(el.hankei, kTwoPi);
  // Bulged pieces: the radius from the chord to the next vertex (the first, closing).
  for (std::size_t k = 0; k < l.LwpEles.size(); ++k) {
    const TLwpEle& v = l.LwpEles[k];
    if (v.code42 == 0) continue;
    std::size_t next = k + 1;
    if (next == l.LwpEles.size() || l.LwpEles[next].hand != v.hand)
      while (next > 0 && l.LwpEles[next - 1].hand == v.hand) --next;
    const TAcadPoint& q = l.LwpEles[next].code10;
    const double c = std::hypot(q.x - v.code10.x, q.y - v.code10.y);
    e += error(c / 2 / std::sin(2 * std::atan(std::abs(v.code42))), kTwoPi);
  }
  return e;
}

// GEOS: the linework noded on a grid of `grid` (so that ends that meet only up to rounding,
// as an arc's end on a line, are joined), its faces, their union; the area inside the outer
// rings.
double GeosOutlineArea(const std::vector<std::vector<TAcadPoint>>& linework, double grid) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> lines;
  for (const std::vector<TAcadPoint>& pts : linework) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (std::size_t i = 0; i < pts.size(); ++i)
      GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), pts[i].x, pts[i].y);
    lines.push_back(GEOSGeom_createLineString_r(h, seq));
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                                  static_cast<unsigned>(lines.size()));
  GEOSGeometry* noded = GEOSUnaryUnionPrec_r(h, all, grid);
  const GEOSGeometry* nodedPtr = noded;
  GEOSGeometry* faces = GEOSPolygonize_r(h, &nodedPtr, 1);
  GEOSGeometry* merged = GEOSUnaryUnion_r(h, faces);
  double total = 0;
  for (int i = 0; i < GEOSGetNumGeometries_r(h, merged); ++i) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(h, merged, i);
    GEOSGeometry* shell = GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, polygon)), nullptr,
                                                   0);
    double area = 0;
    GEOSArea_r(h, shell, &area);
    total += area;
    GEOSGeom_destroy_r(h, shell);
  }
  GEOSGeom_destroy_r(h, merged);
  GEOSGeom_destroy_r(h, faces);
  GEOSGeom_destroy_r(h, noded);
  GEOSGeom_destroy_r(h, all);
  GEOS_finish_r(h);
  return total;
}

double Size(const OutlineLists& l) {
  const ReferenceFrame f = ReferenceFrameOf(l);
  return f.scale * kReferenceSize;
}

TEST(ReferenceFrame, SameContoursAtEveryScaleAndPlace) {
  const double fine = 0.01 * kPi / 180;
  for (const Drawing& d : Drawings()) {
    const Contours base = Outline<FastSteps>(d.lists);
    ASSERT_FALSE(base.empty()) << d.name;
    double area = 0;
    for (const auto& c : base) area += Area(c);
    const double geos = GeosOutlineArea(FineLinework(d.lists, fine), 1e-9 * Size(d.lists));
    const double chordError = ChordError(d.lists, kDeg * kPi / 180) + ChordError(d.lists, fine);
    EXPECT_NEAR(area, geos, chordError + 1e-8 * geos) << d.name;

    for (const double s : {1e-3, 1.0, 1e3, 1e5}) {
      for (const double m : {0.0, -3e4, 1e7}) {
        const std::string what = std::string(d.name) + " at scale " + std::to_string(s) + " moved by " +
                                 std::to_string(m);
        const OutlineLists moved = outline_test::Transformed(d.lists, s, m);
        const Contours fast = Outline<FastSteps>(moved);
        const Contours literal = Outline<LiteralSteps>(moved);
        ASSERT_EQ(fast.size(), literal.size()) << what;
        for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_TRUE(outline_test::SameBits(fast[i], literal[i])) << what;

        double scaledArea = 0;
        for (const auto& c : fast) scaledArea += Area(c);
        EXPECT_NEAR(scaledArea, s * s * geos, s * s * (chordError + 1e-8 * geos)) << what;

        // Within 1e-9 of the size, or a few units in the last place where the coordinates
        // themselves are coarser than that (a drawing a unit across ten million units away).
        const double size = Size(moved), far = std::abs(m) + size;
        const double close = std::max(1e-9 * size, 4 * (std::nextafter(far, HUGE_VAL) - far));
        ASSERT_EQ(fast.size(), base.size()) << what;
        for (std::size_t i = 0; i < base.size(); ++i) {
          ASSERT_EQ(fast[i].size(), base[i].size()) << what << ", contour " << i;
          for (std::size_t k = 0; k < base[i].size(); ++k) {
            const TAcadPoint want = {base[i][k].st.x * s + m, base[i][k].st.y * s - 0.6 * m, 0};
            ASSERT_NEAR(fast[i][k].st.x, want.x, close) << what << ", contour " << i << " vertex " << k;
            ASSERT_NEAR(fast[i][k].st.y, want.y, close) << what << ", contour " << i << " vertex " << k;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelm
