// Earlier forms of the outline commands: the CAD's boundary command inside a frame, and an
// own walk round the outside of the pieces that the CAD's join command then merges.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/staged_boundary.h"
#include "devpanel/panel.h"
#include "devpanel/panel_texts.h"
#include "geometry/arcs.h"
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

void CutLineAt(std::vector<WalkLine>& lines, std::size_t i, const FPoint2d& x) {
  const WalkLine piece{lines[i].index, x, lines[i].edpt0};
  lines[i].edpt0 = x;
  lines.push_back(piece);
}

void CutArcAt(std::vector<WalkArc>& arcs, std::size_t i, const FPoint2d& x) {
  WalkArc piece = arcs[i];
  const double at = DirectionAngle(piece.center, x);
  piece.stang0 = at, piece.stpt0 = x;
  arcs[i].edang0 = at, arcs[i].edpt0 = x;
  arcs.push_back(piece);
}

int FirstArcCrossing(const WalkArc& a, const WalkArc& b, FPoint2d& x) {
  FPoint2d second{};
  return ArcIntersection(a.center, a.hankei0, a.stang0, a.edang0, b.center, b.hankei0, b.stang0, b.edang0, x, second);
}

// The three kinds of cutting, each in passes while the number of pieces changes, at most 11;
// `afterMixedPass` hears of each pass of lines against arcs that cut something.
void CutAtCrossings(Pieces& p, double tol, Desktop& desktop, const std::function<void(int)>& afterMixedPass) {
  for (int pass = 0; pass < 11; ++pass) {
    const std::size_t count = p.lines.size();
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = 0; j < count; ++j) {
        desktop.ProcessMessages();
        if (i == j) continue;
        FPoint2d x{};
        WalkLine& a = p.lines[i];
        const WalkLine& b = p.lines[j];
        if (!LineIntersection(a.stpt0, a.edpt0, b.stpt0, b.edpt0, true, x)) continue;
        if (NearAny(x, {&a.stpt0, &a.edpt0, &b.stpt0, &b.edpt0}, tol)) continue;
        CutLineAt(p.lines, i, x);
        CutLineAt(p.lines, j, x);
      }
    }
    if (p.lines.size() == count) break;
  }
  for (int pass = 0; pass < 11; ++pass) {
    const std::size_t count = p.arcs.size();
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = 0; j < count; ++j) {
        desktop.ProcessMessages();
        if (i == j) continue;
        FPoint2d x{};
        if (FirstArcCrossing(p.arcs[i], p.arcs[j], x) < 1) continue;
        if (NearAny(x, {&p.arcs[i].stpt0, &p.arcs[i].edpt0, &p.arcs[j].stpt0, &p.arcs[j].edpt0}, tol)) continue;
        CutArcAt(p.arcs, i, x);
        CutArcAt(p.arcs, j, x);
      }
    }
    if (p.arcs.size() == count) break;
  }
  int changed = 0;
  for (int pass = 0; pass < 11; ++pass) {
    const std::size_t lineCount = p.lines.size(), arcCount = p.arcs.size();
    for (std::size_t i = 0; i < lineCount; ++i) {
      for (std::size_t j = 0; j < arcCount; ++j) {
        desktop.ProcessMessages();
        FPoint2d x{}, second{};
        const WalkArc& arc = p.arcs[j];
        if (SegmentArcIntersection(p.lines[i].stpt0, p.lines[i].edpt0, arc.center, arc.hankei0, arc.stang0, arc.edang0,
                                   x, second) < 1)
          continue;
        if (NearAny(x, {&p.lines[i].stpt0, &p.lines[i].edpt0, &arc.stpt0, &arc.edpt0}, tol)) continue;
        CutLineAt(p.lines, i, x);
        CutArcAt(p.arcs, j, x);
      }
    }
    if (p.lines.size() == lineCount && p.arcs.size() == arcCount) break;
    if (afterMixedPass) afterMixedPass(++changed);
  }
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

// The walk round the outside: at every point the sharpest turn, back one piece where none
// leads on. At most one step per piece and one more; the contour when it closed at S.
std::optional<std::vector<FOutLine>> WalkOutside(const std::vector<FOutLine>& pieces, const Pieces& source,
                                                 const WalkRules& rules, Desktop& desktop) {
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
  FPoint2d previous = low;
  if (rules.selection) {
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
    previous = {s[0], s[1] - d};
  }

  std::vector<FOutLine> contour;
  FPoint2d f = s, reference = previous;
  const double noCandidate = rules.selection ? kTwoPi - 100 * tol : kTwoPi;
  for (std::size_t step = 0; step < pieces.size() + 1; ++step) {
    desktop.ProcessMessages();
    double best = kTwoPi;
    const FOutLine* taken = nullptr;
    FPoint2d takenFar{};
    for (const FOutLine& o : pieces) {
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
      if (angle < best) best = angle, taken = &o, takenFar = far;
    }
    if (taken && best < noCandidate) {
      FOutLine entry = *taken;
      entry.stpt0 = f, entry.edpt0 = takenFar;
      contour.push_back(entry);
      previous = f;
      f = takenFar;
      reference = previous;
      if (rules.selection && taken->arcindex >= 0)
        reference = NearDirection(source.arcs[static_cast<std::size_t>(taken->arcindex)], f).value_or(previous);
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
  const WalkRules rules{1e-9, false};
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
  const WalkRules rules{1e-7, true};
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
