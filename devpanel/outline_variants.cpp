// Earlier forms of the outline commands: the CAD's boundary command inside a frame, and an
// own walk round the outside of the pieces that the CAD's join command then merges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/staged_boundary.h"
#include "devpanel/panel.h"
#include "devpanel/panel_texts.h"
#include "geometry/arcs.h"
#include "geometry/box_tree.h"
#include "geometry/near_point_index.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

namespace text = panel_text;

// Only the fields ending in 0 (and the centre) are used by the walks.
struct WalkLine {
  std::int32_t index = 0;
  FPoint2d stpt0{}, edpt0{};
};
struct WalkArc {
  std::int32_t index = 0;
  FPoint2d center{};
  double hankei0 = 0, stang0 = 0, edang0 = 0;
  FPoint2d stpt0{}, edpt0{};
};
struct FOutLine {
  std::int32_t mark = 0;
  std::int32_t index = 0;
  FPoint2d stpt0{}, edpt0{};
  std::int32_t lineindex = -1;
  std::int32_t arcindex = -1;
};

struct Pieces {
  std::vector<WalkLine> lines;
  std::vector<WalkArc> arcs;
};

// How the two walks differ.
struct WalkRules {
  double tol = 1e-9;
  bool selection = false;  // the form over a selection: start below, arcs measured near F
};

void AddSegment(Pieces& pieces, std::int32_t index, const FPoint2d& a, const FPoint2d& b, double bulge) {
  if (PlaneDistance(a, b) <= 1e-10) return;
  if (std::fabs(bulge) > 1e-12) {
    const Arc2d arc = BulgeToArc(a, b, bulge);
    pieces.arcs.push_back({index, arc.centre, arc.radius, arc.start, arc.end,
                           PolarPoint(arc.centre, arc.start, arc.radius), PolarPoint(arc.centre, arc.end, arc.radius)});
  } else {
    pieces.lines.push_back({index, a, b});
  }
}

void AddPolylineSegments(Pieces& pieces, const Variant& polyline) {
  const std::vector<double> xy = polyline.Get("Coordinates").ToDoubles();
  std::vector<FPoint2d> v;
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) v.push_back({xy[i], xy[i + 1]});
  if (v.empty()) return;
  const bool closed = polyline.Get("Closed").ToBool();
  const std::size_t segments = closed ? v.size() : v.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const double bulge = polyline.Call("GetBulge", static_cast<std::int32_t>(i)).ToDouble();
    AddSegment(pieces, static_cast<std::int32_t>(i), v[i], v[(i + 1) % v.size()], bulge);
  }
}

bool NearAny(const FPoint2d& x, std::initializer_list<const FPoint2d*> points, double tol) {
  for (const FPoint2d* p : points)
    if (IsNear(x, *p, tol)) return true;
  return false;
}

// A crossing at which a piece is cut, by its place along the piece: the distance from a
// line's start, the counter-clockwise angle from an arc's start.
struct Cut {
  double along;
  FPoint2d at;
};

double AlongArc(const WalkArc& arc, const FPoint2d& x) {
  double d = DirectionAngle(arc.center, x) - arc.stang0;
  while (d < 0) d += kTwoPi;
  while (d >= kTwoPi) d -= kTwoPi;
  return d;
}

// The pieces as one list: item k < lines is line k, the others arc k - lines.
class PieceItems {
 public:
  explicit PieceItems(const Pieces& p) : p_(p), lines_(p.lines.size()) {}
  std::size_t Count() const { return lines_ + p_.arcs.size(); }
  bool IsLine(std::size_t k) const { return k < lines_; }
  const WalkArc& ArcOf(std::size_t k) const { return p_.arcs[k - lines_]; }
  const FPoint2d& Start(std::size_t k) const { return IsLine(k) ? p_.lines[k].stpt0 : ArcOf(k).stpt0; }
  const FPoint2d& End(std::size_t k) const { return IsLine(k) ? p_.lines[k].edpt0 : ArcOf(k).edpt0; }
  Box BoxOf(std::size_t k) const {
    if (IsLine(k)) return zelm::BoxOf(Start(k), End(k));
    const WalkArc& a = ArcOf(k);
    return {a.center[0] - a.hankei0, a.center[1] - a.hankei0, a.center[0] + a.hankei0, a.center[1] + a.hankei0};
  }
  double Along(std::size_t k, const FPoint2d& x) const {
    return IsLine(k) ? PlaneDistance(Start(k), x) : AlongArc(ArcOf(k), x);
  }
  // Where items a and b cross: up to two points.
  int Crossings(std::size_t a, std::size_t b, FPoint2d (&x)[2]) const {
    if (!IsLine(a) && IsLine(b)) std::swap(a, b);
    if (IsLine(b)) return LineIntersection(Start(a), End(a), Start(b), End(b), true, x[0]) ? 1 : 0;
    const WalkArc& arc = ArcOf(b);
    if (IsLine(a))
      return SegmentArcIntersection(Start(a), End(a), arc.center, arc.hankei0, arc.stang0, arc.edang0, x[0], x[1]);
    const WalkArc& other = ArcOf(a);
    return ArcIntersection(other.center, other.hankei0, other.stang0, other.edang0, arc.center, arc.hankei0, arc.stang0,
                           arc.edang0, x[0], x[1]);
  }

 private:
  const Pieces& p_;
  std::size_t lines_;
};

// Every crossing of two pieces that lies near no end of either, as a cut of both.
std::vector<std::vector<Cut>> FindCuts(const PieceItems& items, double tol, Desktop& desktop, bool& mixed) {
  std::vector<Box> boxes(items.Count());
  for (std::size_t k = 0; k < items.Count(); ++k) boxes[k] = items.BoxOf(k);
  const BoxTree tree(boxes);
  std::vector<std::vector<Cut>> cuts(items.Count());
  std::vector<std::uint32_t> near;
  for (std::size_t a = 0; a < items.Count(); ++a) {
    Box box = boxes[a];
    box.minX -= tol, box.minY -= tol, box.maxX += tol, box.maxY += tol;
    near.clear();
    tree.Collect(box, near);
    std::sort(near.begin(), near.end());
    for (const std::size_t b : near) {
      if (b <= a) continue;
      desktop.ProcessMessages();
      FPoint2d x[2];
      const int found = items.Crossings(a, b, x);
      for (int i = 0; i < found; ++i) {
        if (NearAny(x[i], {&items.Start(a), &items.End(a), &items.Start(b), &items.End(b)}, tol)) continue;
        cuts[a].push_back({items.Along(a, x[i]), x[i]});
        cuts[b].push_back({items.Along(b, x[i]), x[i]});
        mixed = mixed || items.IsLine(a) != items.IsLine(b);
      }
    }
  }
  return cuts;
}

// Cuts every line and arc at its crossings with the others, all of a piece's crossings in
// one go: the piece keeps the part up to its first cut, new pieces take the rest; of cuts
// within the tolerance of each other, or of the piece's end, the first counts. The crossings
// are looked for between pieces whose boxes meet. `afterMixedPass` hears of it when
// crossings of lines and arcs cut something. (Cutting pair by pair in passes over all
// pieces multiplies the work by the pieces that the crossings make: a star polygon of 401
// vertices has some 80,000 crossings.)
void CutAtCrossings(Pieces& p, double tol, Desktop& desktop, const std::function<void(int)>& afterMixedPass) {
  bool mixed = false;
  const std::size_t lines = p.lines.size(), arcs = p.arcs.size();
  std::vector<std::vector<Cut>> cuts = FindCuts(PieceItems(p), tol, desktop, mixed);
  for (std::size_t k = 0; k < lines + arcs; ++k) {
    std::vector<Cut>& c = cuts[k];
    std::sort(c.begin(), c.end(), [](const Cut& u, const Cut& v) { return u.along < v.along; });
    const FPoint2d end = k < lines ? p.lines[k].edpt0 : p.arcs[k - lines].edpt0;
    std::vector<FPoint2d> at = {k < lines ? p.lines[k].stpt0 : p.arcs[k - lines].stpt0};
    for (const Cut& cut : c)
      if (!IsNear(cut.at, at.back(), tol) && !IsNear(cut.at, end, tol)) at.push_back(cut.at);
    if (at.size() == 1) continue;
    at.push_back(end);
    if (k < lines) {
      const std::int32_t index = p.lines[k].index;
      p.lines[k].edpt0 = at[1];
      for (std::size_t i = 1; i + 1 < at.size(); ++i) p.lines.push_back({index, at[i], at[i + 1]});
      continue;
    }
    const WalkArc whole = p.arcs[k - lines];
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
      WalkArc piece = whole;
      if (i > 0) piece.stang0 = DirectionAngle(whole.center, at[i]), piece.stpt0 = at[i];
      if (i + 2 < at.size()) piece.edang0 = DirectionAngle(whole.center, at[i + 1]), piece.edpt0 = at[i + 1];
      if (i == 0) p.arcs[k - lines] = piece;
      else p.arcs.push_back(piece);
    }
  }
  if (mixed && afterMixedPass) afterMixedPass(1);
}

std::vector<FOutLine> OutlinePieces(const Pieces& p, double tol, std::int32_t mark) {
  std::vector<FOutLine> out;
  for (std::size_t i = 0; i < p.lines.size(); ++i)
    if (!IsNear(p.lines[i].stpt0, p.lines[i].edpt0, tol))
      out.push_back({mark, static_cast<std::int32_t>(out.size()), p.lines[i].stpt0, p.lines[i].edpt0,
                     static_cast<std::int32_t>(i), -1});
  for (std::size_t i = 0; i < p.arcs.size(); ++i)
    if (!IsNear(p.arcs[i].stpt0, p.arcs[i].edpt0, tol))
      out.push_back({mark, static_cast<std::int32_t>(out.size()), p.arcs[i].stpt0, p.arcs[i].edpt0, -1,
                     static_cast<std::int32_t>(i)});
  return out;
}

// Where an arc piece leaving F meets the circle of radius 0.5 about F: the direction it leaves in.
std::optional<FPoint2d> NearDirection(const WalkArc& arc, const FPoint2d& f) {
  FPoint2d p1{}, p2{};
  const int k = CircleIntersection(arc.center, arc.hankei0, f, 0.5, p1, p2);
  for (int i = 0; i < k; ++i) {
    const FPoint2d& q = i == 0 ? p1 : p2;
    if (AngleInArc(DirectionAngle(arc.center, q), arc.stang0, arc.edang0)) return q;
  }
  return std::nullopt;
}

// Where the walk starts (S) and the point it comes from there.
struct WalkStart {
  FPoint2d s{};
  FPoint2d previous{};
};

// S is the end nearest the lowest corner of the pieces' box along its bottom edge (its left
// edge for a single polyline); over a selection, the end of the arc that a line from far below
// meets farthest from S, so that the walk starts on the outside.
WalkStart StartOfWalk(const std::vector<FOutLine>& pieces, const Pieces& source, const WalkRules& rules) {
  const double tol = rules.tol;
  FPoint2d low{pieces[0].stpt0}, high{pieces[0].stpt0};
  for (const FOutLine& o : pieces) {
    for (const FPoint2d* q : {&o.stpt0, &o.edpt0}) {
      low = {std::min(low[0], (*q)[0]), std::min(low[1], (*q)[1])};
      high = {std::max(high[0], (*q)[0]), std::max(high[1], (*q)[1])};
    }
  }
  const int axis = rules.selection ? 1 : 0;
  FPoint2d s{};
  double nearest = -1;
  for (const FOutLine& o : pieces) {
    for (const FPoint2d* q : {&o.stpt0, &o.edpt0}) {
      if (std::fabs((*q)[axis] - low[axis]) >= tol) continue;
      const double d = PlaneDistance(*q, low);
      if (nearest < 0 || d < nearest) nearest = d, s = *q;
    }
  }
  if (!rules.selection) return {s, low};
  const double d = PlaneDistance(low, high);
  const FPoint2d below{s[0], s[1] - d};
  const FPoint2d start = s;
  double farthest = tol;
  for (const FOutLine& o : pieces) {
    if (o.arcindex < 0) continue;
    const WalkArc& arc = source.arcs[static_cast<std::size_t>(o.arcindex)];
    FPoint2d p1{}, p2{};
    if (SegmentArcIntersection(below, start, arc.center, arc.hankei0, arc.stang0, arc.edang0, p1, p2) < 1) continue;
    if (PlaneDistance(start, p1) > farthest) farthest = PlaneDistance(start, p1), s = arc.edpt0;
  }
  return {s, {s[0], s[1] - d}};
}

// The piece a step takes from F, and its far end.
struct Turn {
  const FOutLine* piece = nullptr;
  FPoint2d far{};
  double angle = kTwoPi;
};

// Of the candidate pieces (in their order, so that the first of equal angles wins) that have
// an end at F and do not lead straight back to the previous point, the one of the sharpest
// turn from the reference point.
Turn SharpestTurn(const std::vector<FOutLine>& pieces, const std::vector<std::uint32_t>& candidates,
                  const Pieces& source, const WalkRules& rules, const FPoint2d& f, const FPoint2d& previous,
                  const FPoint2d& reference) {
  const double tol = rules.tol;
  Turn best;
  for (const std::uint32_t k : candidates) {
    const FOutLine& o = pieces[k];
    if (rules.selection && o.mark >= 0) continue;
    FPoint2d far{};
    if (IsNear(o.stpt0, f, tol) && !IsNear(o.edpt0, previous, tol)) far = o.edpt0;
    else if (IsNear(o.edpt0, f, tol) && !IsNear(o.stpt0, previous, tol)) far = o.stpt0;
    else continue;
    FPoint2d toward = far;
    if (rules.selection && o.arcindex >= 0)
      toward = NearDirection(source.arcs[static_cast<std::size_t>(o.arcindex)], f).value_or(far);
    const double angle = SweptAngle(reference, f, toward, false);
    if (rules.selection && angle <= tol) continue;
    if (angle < best.angle) best = {&o, far, angle};
  }
  return best;
}

// The walk round the outside: at every point the sharpest turn, back one piece where none
// leads on. At most one step per piece and one more; the contour when it closed at S.
std::optional<std::vector<FOutLine>> WalkOutside(const std::vector<FOutLine>& pieces, const Pieces& source,
                                                 const WalkRules& rules, Desktop& desktop) {
  const double tol = rules.tol;
  const WalkStart start = StartOfWalk(pieces, source, rules);
  const FPoint2d s = start.s;
  FPoint2d previous = start.previous;

  // Each step looks only at the pieces with an end near F, in their order, so that the
  // first of equal angles still wins; a scan of all pieces at every step would make the
  // walk quadratic in the pieces.
  std::vector<TAcadPoint> ends;
  ends.reserve(2 * pieces.size());
  for (const FOutLine& o : pieces) {
    ends.push_back({o.stpt0[0], o.stpt0[1], 0});
    ends.push_back({o.edpt0[0], o.edpt0[1], 0});
  }
  const NearPointIndex nearEnds(ends, tol);
  std::vector<std::uint32_t> near;

  std::vector<FOutLine> contour;
  FPoint2d f = s, reference = previous;
  const double noCandidate = rules.selection ? kTwoPi - 100 * tol : kTwoPi;
  for (std::size_t step = 0; step < pieces.size() + 1; ++step) {
    desktop.ProcessMessages();
    near.clear();
    nearEnds.Collect({f[0], f[1], 0}, near);
    for (std::uint32_t& end : near) end /= 2;
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    const Turn turn = SharpestTurn(pieces, near, source, rules, f, previous, reference);
    if (turn.piece && turn.angle < noCandidate) {
      FOutLine entry = *turn.piece;
      entry.stpt0 = f, entry.edpt0 = turn.far;
      contour.push_back(entry);
      previous = f;
      f = turn.far;
      reference = previous;
      if (rules.selection && turn.piece->arcindex >= 0)
        reference = NearDirection(source.arcs[static_cast<std::size_t>(turn.piece->arcindex)], f).value_or(previous);
    } else {
      if (!contour.empty()) contour.pop_back();
      std::swap(previous, f);
      reference = previous;
    }
    if (IsNear(f, s, tol)) return contour;
  }
  return std::nullopt;
}

void JoinSequence(Probe& p, const std::vector<FOutLine>& contour, const Pieces& source) {
  p.document.Get("ActiveSelectionSet").Call("Clear");
  p.document.Call("SendCommand", EscapeText(1));
  p.document.Call("SendCommand", EscapeText(1));
  p.document.Call("SendCommand", text::kJoinSetNew);
  const Variant modelSpace = p.document.Get("ModelSpace");
  for (const FOutLine& o : contour) {
    if (o.lineindex >= 0) {
      const WalkLine& l = source.lines[static_cast<std::size_t>(o.lineindex)];
      modelSpace.Call("AddLine", AutomationPoint(l.stpt0[0], l.stpt0[1], 0),
                      AutomationPoint(l.edpt0[0], l.edpt0[1], 0));
    } else {
      const WalkArc& a = source.arcs[static_cast<std::size_t>(o.arcindex)];
      modelSpace.Call("AddArc", AutomationPoint(a.center[0], a.center[1], 0), a.hankei0, a.stang0, a.edang0);
    }
    p.document.Call("SendCommand", text::kJoinSetAddLast);
  }
  p.document.Call("SendCommand", text::kEchoOff);
  p.document.Call("SendCommand", text::kJoinSet);
  p.document.Call("SendCommand", text::kEchoOn);
  p.document.Call("SendCommand", EscapeText(4));
}

bool AllFinite(const Pieces& p) {
  const auto finite = [](const FPoint2d& q) { return std::isfinite(q[0]) && std::isfinite(q[1]); };
  for (const WalkLine& l : p.lines)
    if (!finite(l.stpt0) || !finite(l.edpt0)) return false;
  for (const WalkArc& a : p.arcs)
    if (!finite(a.center) || !std::isfinite(a.hankei0) || !std::isfinite(a.stang0) || !std::isfinite(a.edang0))
      return false;
  return true;
}

}  // namespace

void PolylineContour(Probe& p) {
  const std::optional<Variant> object = p.GetEntity(text::kIndicatePolyline);
  p.Escape();
  if (!object || object->Get("EntityName").ToString() != "AcDbPolyline") return;
  const std::vector<double> xy = object->Get("Coordinates").ToDoubles();
  const std::size_t n = xy.size() / 2;
  const bool repeats = n > 0 && std::fabs(xy[0] - xy[2 * n - 2]) <= 1e-12 && std::fabs(xy[1] - xy[2 * n - 1]) <= 1e-12;
  if (n < 3 || !(object->Get("Closed").ToBool() || repeats)) {
    p.Message(text::kTooFewOrOpen);
    return;
  }
  Pieces pieces;
  AddPolylineSegments(pieces, *object);
  // The CAD never gives coordinates that are not numbers; should it, there is no outline.
  if (!AllFinite(pieces)) return;
  const WalkRules rules{.tol = 1e-9, .selection = false};
  CutAtCrossings(pieces, rules.tol, p.desktop, nullptr);
  const std::vector<FOutLine> outline = OutlinePieces(pieces, rules.tol, 0);
  if (outline.size() <= 2) return;
  const std::optional<std::vector<FOutLine>> contour = WalkOutside(outline, pieces, rules, p.desktop);
  if (contour) JoinSequence(p, *contour, pieces);
  else p.Message(text::kOutlineFailed);
}

void SelectionContour(Probe& p) {
  Variant set = p.document.Get("ActiveSelectionSet");
  set.Call("Clear");
  Variant filterTypes = Variant::Int16Array({0});
  Variant filterData = Variant::VariantArrayOf({Variant("CIRCLE,LINE,LWPOLYLINE,ARC")});
  set.Call("SelectOnScreen", Ref(filterTypes), Ref(filterData));
  Pieces pieces;
  const std::int32_t count = set.Get("Count").ToInt();
  for (std::int32_t i = 0; i < count; ++i) {
    p.desktop.ProcessMessages();
    const Variant object = set.Call("Item", i);
    const std::string name = object.Get("EntityName").ToString();
    if (name == "AcDbPolyline") {
      AddPolylineSegments(pieces, object);
    } else if (name == "AcDbLine") {
      const Variant a = object.Get("StartPoint"), b = object.Get("EndPoint");
      pieces.lines.push_back({i, {a[0].ToDouble(), a[1].ToDouble()}, {b[0].ToDouble(), b[1].ToDouble()}});
    } else if (name == "AcDbArc" || name == "AcDbCircle") {
      const Variant c = object.Get("Center");
      const FPoint2d centre{c[0].ToDouble(), c[1].ToDouble()};
      const double r = object.Get("Radius").ToDouble();
      // A whole circle enters as its two halves, so that every arc has two distinct ends and
      // the kernel's arc tests, which reduce an end angle of 2 pi to 0, see all of it.
      const std::vector<std::pair<double, double>> spans =
          name == "AcDbArc" ? std::vector<std::pair<double, double>>{{object.Get("StartAngle").ToDouble(),
                                                                      object.Get("EndAngle").ToDouble()}}
                            : std::vector<std::pair<double, double>>{{0, kPi}, {kPi, 0}};
      for (const auto& [start, end] : spans)
        pieces.arcs.push_back({i, centre, r, start, end, PolarPoint(centre, start, r), PolarPoint(centre, end, r)});
    }
  }
  if (!AllFinite(pieces)) return;
  const WalkRules rules{.tol = 1e-7, .selection = true};
  CutAtCrossings(pieces, rules.tol, p.desktop,
                 [&p](int pass) { p.form.Caption = text::kCuttingPass + std::to_string(pass); });
  const std::vector<FOutLine> outline = OutlinePieces(pieces, rules.tol, -1);
  if (outline.size() <= 2) return;
  const std::optional<std::vector<FOutLine>> contour = WalkOutside(outline, pieces, rules, p.desktop);
  if (contour) JoinSequence(p, *contour, pieces);
}

void EarlyBoundaryOutline(Probe& p) {
  p.document.Call("SendCommand", EscapeText(2));
  Variant set = p.document.Get("ActiveSelectionSet");
  set.Call("Clear");
  Variant filterTypes = Variant::Int16Array({0});
  Variant filterData = Variant::VariantArrayOf({Variant("CIRCLE,LINE,LWPOLYLINE,ARC")});
  set.Call("SelectOnScreen", Ref(filterTypes), Ref(filterData));
  const std::int32_t count = set.Get("Count").ToInt();
  if (count == 0) return;
  std::vector<Variant> shapes;
  for (std::int32_t i = 0; i < count; ++i) shapes.push_back(set.Call("Item", i));

  const Box box = BoundingBoxOf(shapes);
  const std::vector<double> corners = FrameCorners(box);
  Variant vertices = Variant::DoubleArray(corners);
  const Variant modelSpace = p.document.Get("ModelSpace");
  const Variant frame = modelSpace.Call("AddLightWeightPolyline", Ref(vertices));
  frame.Put("Closed", true);
  Variant lower = AutomationPoint(corners[0], corners[1], 0.0);
  Variant upper = AutomationPoint(corners[4], corners[5], 0.0);
  p.application.Call("zoomWindow", Ref(lower), Ref(upper));
  const std::int32_t before = modelSpace.Get("Count").ToInt();
  const Variant pick = BoundaryPickPoint(box, corners);
  p.document.Call("SendCommand", EscapeText(1) + BoundaryText(pick));
  p.document.Call("SendCommand", EscapeText(1));
  p.application.Call("ZoomPrevious");
  const std::int32_t after = modelSpace.Get("Count").ToInt();

  std::vector<Variant> added;
  std::vector<double> areas;
  for (std::int32_t i = before; i < after; ++i) {
    added.push_back(modelSpace.Call("Item", i));
    areas.push_back(added.back().Get("Area").ToDouble());
  }
  const int keep = ChooseBoundary(areas, box).keep;
  // The shapes go only where an outline of them stays; the frame's boundary is none.
  if (keep >= 0) {
    for (int i = static_cast<int>(added.size()) - 1; i >= 0; --i)
      if (i != keep) added[static_cast<std::size_t>(i)].Call("Delete");
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) it->Call("Delete");
  }
  frame.Call("Delete");
  p.document.Call("Regen", 0);
}

}  // namespace zelm
