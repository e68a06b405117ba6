/*
 * Turns entities that the drawing keeps as raw DXF group lists into world-space paths, splines and
 * text runs appended to a WorldShape. AddGroupShape picks a reader by the entity's DXF type; most
 * readers look up the first or every value of a code anywhere in the list, while hatches are
 * walked in order with a GroupCursor, since each boundary edge repeats the same codes and only
 * their order tells them apart. A malformed number reads as 0, a missing point falls back to a
 * default or leaves its part out, and a reader that finds no geometry appends nothing. MTextLines,
 * DimensionBlockName and the mesh readers work from the same groups.
 */
#include "simcad/shapes/group_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "simcad/shapes/spline.h"
#include "simcad/shapes/utf8.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

constexpr double kDegree = kPi / 180.0;
constexpr double kCharacterWidth = 0.6;   // of the height, as TextOutline measures
constexpr double kLinePitch = 5.0 / 3.0;  // baseline to baseline, of the height

using Groups = std::vector<dxf::Group>;

// strtod reads a leading number and ignores the rest, so "2.5abc" reads 2.5; text with no number,
// or one that overflows to infinity or is NaN, reads 0, so a malformed group never stops a reader.
double Number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() || !std::isfinite(value) ? 0.0 : value;
}

// Reads the groups in order, as a record is laid out.
class GroupCursor {
 public:
  // The cursor holds a reference, so the groups must outlive it; reading starts at the first
  // group.
  explicit GroupCursor(const Groups& groups) : groups_(groups) {}

  bool AtEnd() const { return at_ >= groups_.size(); }
  // Code and Text index without a bound check, so callers test AtEnd first.
  int Code() const { return groups_[at_].code; }
  const std::string& Text() const { return groups_[at_].value; }
  void Next() { ++at_; }

  // Moves to the next group with the code; false at the end.
  bool Find(int code) {
    while (!AtEnd() && Code() != code) Next();
    return !AtEnd();
  }

  // Consumes the group only when it has the code; otherwise it returns 0 and stays put, so an
  // absent optional group leaves the next read on the group that is there.
  double TakeNumber(int code) {
    if (!AtEnd() && Code() == code) {
      const double value = Number(Text());
      Next();
      return value;
    }
    return 0.0;
  }

  // Rounds rather than truncates, so a flag written as 2.9999 reads 3.
  int TakeInteger(int code) { return static_cast<int>(std::lround(TakeNumber(code))); }

  // A point of codes base, base + 10 and, when present, base + 20.
  Vec3 TakePoint(int base, bool withZ) {
    // Each coordinate is taken only when its code comes next, so a point without its y reads y as
    // 0 and does not consume the following group.
    Vec3 p;
    p.x = TakeNumber(base);
    p.y = TakeNumber(base + 10);
    if (withZ) p.z = TakeNumber(base + 20);
    return p;
  }

 private:
  const Groups& groups_;
  std::size_t at_ = 0;
};

// The first value of a code, if any.
const std::string* First(const Groups& groups, int code) {
  // The returned pointer points into groups and stays valid only while that list does.
  for (const dxf::Group& g : groups) {
    if (g.code == code) return &g.value;
  }
  return nullptr;
}

// The fallback applies only when the code is absent; a present but malformed value reads 0, which
// is why callers such as the width factor check the result again.
double FirstNumber(const Groups& groups, int code, double fallback) {
  const std::string* value = First(groups, code);
  return value ? Number(*value) : fallback;
}

// A point exists when its x code does; its y and z are the first of their codes anywhere in the
// list, not necessarily the ones after that x.
std::optional<Vec3> FirstPoint(const Groups& groups, int base) {
  const std::string* x = First(groups, base);
  if (x == nullptr) return std::nullopt;
  return Vec3{Number(*x), FirstNumber(groups, base + 10, 0.0), FirstNumber(groups, base + 20, 0.0)};
}

// Every point of a code in order: base starts one, base + 10 and base + 20 fill it.
std::vector<Vec3> AllPoints(const Groups& groups, int base) {
  std::vector<Vec3> points;
  for (const auto& [code, value, line] : groups) {
    if (code == base) points.push_back({Number(value), 0.0, 0.0});
    // A y or z seen before the first x belongs to no point and is dropped; later ones fill the
    // latest point, so codes 10, 20, 10, 20, 30 give (x1, y1, 0) and (x2, y2, z2).
    if (points.empty()) continue;
    if (code == base + 10) points.back().y = Number(value);
    if (code == base + 20) points.back().z = Number(value);
  }
  return points;
}

// Every vertex gets bulge 0, so BulgePath joins the corners with straight edges.
Path Polygon(const std::vector<Vec3>& corners, bool closed) {
  std::vector<OcsVertex> vertices;
  for (const Vec3& corner : corners) vertices.push_back({corner, 0.0});
  return BulgePath(vertices, closed);
}

Path Chords(const std::vector<Vec3>& points) {
  Path path;
  // A lone point stays a point piece, so a degenerate spline still has an extent; n points give n
  // − 1 segments and none give an empty path.
  if (points.size() == 1) path.pieces.emplace_back(points.front());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    path.pieces.emplace_back(Segment3{points[i], points[i + 1]});
  }
  return path;
}

void AddPath(WorldShape& out, const Path& path, const Affine& map) {
  // Empty paths are dropped, so out.paths never gains an entry without pieces.
  if (path.pieces.empty()) return;
  Path mapped;
  for (const Piece& piece : path.pieces) mapped.pieces.push_back(Mapped(piece, map));
  out.paths.push_back(std::move(mapped));
}

// ---- splines

void AddSpline(const Groups& groups, const Affine& toWorld, WorldShape& out) {
  BSpline spline;
  // The degree defaults to 3 when group 71 is absent; the cast truncates a fractional value.
  spline.degree = static_cast<int>(FirstNumber(groups, 71, 3.0));
  for (const auto& [code, value, line] : groups) {
    if (code == 40) spline.knots.push_back(Number(value));
    if (code == 41) spline.weights.push_back(Number(value));
  }
  spline.points = AllPoints(groups, 10);
  // Weights are kept only when there is one per control point; otherwise all are cleared.
  if (spline.weights.size() != spline.points.size()) spline.weights.clear();
  if (spline.points.empty()) {
    // Without control points the spline is fitted through the group 11 points, with missing end
    // tangents (12, 13) as zero vectors.
    spline = FitSpline(AllPoints(groups, 11), FirstPoint(groups, 12).value_or(Vec3{}),
                       FirstPoint(groups, 13).value_or(Vec3{}));
  }
  // Placed first, so that the chords hold the extremes along the axes where it is placed.
  BSpline placed = Mapped(spline, toWorld);
  Path chords = Chords(SplinePoints(placed));
  // A spline that yields no points adds neither a path nor the spline itself.
  if (chords.pieces.empty()) return;
  out.paths.push_back(std::move(chords));
  out.splines.push_back(std::move(placed));
}

// ---- texts

// The text's own space (x along the baseline, y up, origin at the start of the baseline)
// placed by position and direction in the entity's plane; width stretches x.
Affine TextFrame(Vec3 origin, Vec3 along, Vec3 up, double width) {
  return {along * width, up, Normalized(Cross(along, up)), origin};
}

void AddTextRun(WorldShape& out, const Affine& map, const Affine& frame, double height, std::string value) {
  out.texts.push_back({Compose(map, frame), height, std::move(value)});
}

// ATTDEF and ATTRIB: TEXT's layout with its width factor and its two alignment points.
void AddAttributeText(const Entity& entity, const Groups& groups, const Affine& toWorld, WorldShape& out) {
  // The shown string comes from group 2 for ATTDEF and group 1 for ATTRIB; when it is missing the
  // text is empty and measures 0 wide.
  const std::string* shown = First(groups, entity.dxfType == "ATTDEF" ? 2 : 1);
  const std::string value = shown ? *shown : std::string();
  const double height = FirstNumber(groups, 40, 0.0);
  const double givenFactor = FirstNumber(groups, 41, 1.0);
  // A factor that is missing reads 1, and one that is 0, negative or malformed falls back to 1
  // here.
  const double widthFactor = givenFactor > 0.0 ? givenFactor : 1.0;
  double rotation = FirstNumber(groups, 50, 0.0) * kDegree;
  const Vec3 first = FirstPoint(groups, 10).value_or(Vec3{});
  const Vec3 second = FirstPoint(groups, 11).value_or(first);
  const int horizontal = static_cast<int>(FirstNumber(groups, 72, 0.0));
  const int vertical = static_cast<int>(FirstNumber(groups, 74, 0.0));
  // Width before stretch, from code points, not bytes: height 2.5 and four characters give 0.6 ·
  // 2.5 · 4 = 6.
  const double width = kCharacterWidth * height * static_cast<double>(CodePointCount(value));
  double stretch = widthFactor;
  double shift = 0.0;  // along the baseline, from the anchor to the start
  Vec3 anchor = first;
  // Rotation and stretch come from the two points instead of group 50 and 41: a run of (12, 0)
  // over a width of 6 gives rotation 0 and stretch 2, anchored at the first point with no shift.
  if (horizontal == 3 || horizontal == 5) {  // aligned, fit: from the first point to the second
    const Vec3 run = second - first;
    rotation = std::atan2(run.y, run.x);
    if (width > 0.0) stretch = Length(Vec3{run.x, run.y, 0.0}) / width;
  } else if (horizontal != 0 || vertical != 0) {
    // Any other alignment anchors at the second point and moves the start back by half the
    // stretched width for 1 and 4 or all of it for 2; width 6, stretch 1, horizontal 2 gives shift
    // −6.
    anchor = second;
    if (horizontal == 1 || horizontal == 4) shift = -width * stretch / 2.0;
    if (horizontal == 2) shift = -width * stretch;
  }
  double lift = 0.0;
  // Vertical 2 and horizontal 4 lower the baseline by half the height and vertical 3 by the whole
  // height; vertical 0 and 1 keep it on the anchor.
  if (vertical == 2 || horizontal == 4) lift = -height / 2.0;
  if (vertical == 3) lift = -height;
  // along and up are in the entity's OCS plane, up being along turned a quarter turn
  // counterclockwise.
  const Vec3 along{std::cos(rotation), std::sin(rotation), 0.0};
  const Vec3 up{-along.y, along.x, 0.0};
  const Vec3 origin = anchor + along * shift + up * lift;
  // The frame is built in OCS coordinates, so the OCS-to-world map sits between toWorld and the
  // frame.
  AddTextRun(out, Compose(toWorld, OcsToWorld(entity.normal)), TextFrame(origin, along, up, stretch), height, value);
}

void AddMText(const Entity& entity, const Groups& groups, const Affine& toWorld, WorldShape& out) {
  std::string contents;
  // Group 3 chunks come first in order and the first group 1 closes the contents.
  for (const auto& [code, value, line] : groups) {
    if (code == 3) contents += value;
  }
  if (const std::string* last = First(groups, 1)) contents += *last;
  const std::vector<std::string> lines = MTextLines(contents);
  const double height = FirstNumber(groups, 40, 0.0);
  // The spacing factor is held at 0.25 or more; height 2 with factor 1 gives a pitch of 10/3.
  const double pitch = kLinePitch * height * std::max(0.25, FirstNumber(groups, 44, 1.0));
  // A missing attachment reads 1, and a malformed one reads 0 and is clamped to 1.
  const int attachment = std::clamp(static_cast<int>(FirstNumber(groups, 71, 1.0)), 1, 9);
  const Vec3 insertion = FirstPoint(groups, 10).value_or(Vec3{});

  // The x axis: the direction given in world coordinates, or the rotation in the plane.
  const Affine ocs = OcsToWorld(entity.normal);
  // Group 50 is used as radians here, with no degree conversion, and mapped through the OCS so
  // along is already in world axes.
  Vec3 along = MapVector(ocs, {std::cos(FirstNumber(groups, 50, 0.0)), std::sin(FirstNumber(groups, 50, 0.0)), 0.0});
  if (const std::optional<Vec3> direction = FirstPoint(groups, 11)) {
    // A group 11 direction is projected into the plane; one along the normal has no in-plane part
    // and leaves the rotation in force.
    const Vec3 inPlane = *direction - ocs.z * Dot(*direction, ocs.z);
    if (Length(inPlane) > 0.0) along = Normalized(inPlane);
  }
  const Vec3 up = Normalized(Cross(ocs.z, along));

  double widest = 0.0;
  for (const std::string& line : lines) {
    widest = std::max(widest, kCharacterWidth * height * static_cast<double>(CodePointCount(line)));
  }
  // Block height: first line's height plus a pitch per further line; 3 lines, height 2, pitch 10/3
  // give 2 + 20/3 ≈ 8.67.
  const double tall = lines.empty() ? 0.0 : height + pitch * static_cast<double>(lines.size() - 1);
  // Attachment 6 gives column 2 and row 1, so left = −widest and top = tall / 2.
  const int column = (attachment - 1) % 3;  // left, centre, right
  const int row = (attachment - 1) / 3;     // top, middle, bottom
  const double left = -widest * column / 2.0;
  const double top = tall * row / 2.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first baseline lies one height below the top edge and each further line one pitch lower;
    // with row 0, top is 0 and the first baseline is at −height.
    const double baseline = top - height - pitch * static_cast<double>(i);
    const Vec3 origin = insertion + along * left + up * baseline;
    // along and up already include the OCS, so only toWorld is applied to the frame.
    AddTextRun(out, toWorld, TextFrame(origin, along, up, 1.0), height, lines[i]);
  }
}

// ---- hatches

Piece ArcEdge(Vec3 center, Vec3 u, Vec3 v, double start, double end, bool counterClockwise) {
  // Clockwise edges carry their angles as 360° minus the angle, start and end swapped.
  if (!counterClockwise) {
    // A clockwise edge from 30° to 90° becomes start 270°, end 330°.
    const double from = 360.0 - end;
    end = 360.0 - start;
    start = from;
  }
  // A difference of 360° or more is taken as a full circle rather than left to SweepBetween.
  const double sweep = std::abs(end - start) >= 360.0 ? kTwoPi : SweepBetween(start * kDegree, end * kDegree);
  return Conic3{center, u, v, start * kDegree, sweep, std::nullopt};
}

// Stops early at a group of another code, so fewer than count values may come back.
std::vector<double> TakeNumbers(GroupCursor& cursor, int code, int count) {
  std::vector<double> values;
  for (int i = 0; i < count && !cursor.AtEnd() && cursor.Code() == code; ++i) {
    values.push_back(Number(cursor.Text()));
    cursor.Next();
  }
  return values;
}

// Edges are read in the hatch's OCS plane; elevation supplies every point's z, since edge points
// carry only x and y.
Path EdgePath(GroupCursor& cursor, int edges, double elevation) {
  Path path;
  const auto at = [&](Vec3 p) { return Vec3{p.x, p.y, elevation}; };
  // Each edge starts with its type in group 72; the loop also ends at the end of the groups or at
  // any other code.
  for (int e = 0; e < edges && !cursor.AtEnd() && cursor.Code() == 72; ++e) {
    const int type = cursor.TakeInteger(72);
    if (type == 1) {
      const Vec3 a = cursor.TakePoint(10, false);
      const Vec3 b = cursor.TakePoint(11, false);
      path.pieces.emplace_back(Segment3{at(a), at(b)});
    } else if (type == 2) {
      const Vec3 c = cursor.TakePoint(10, false);
      const double r = cursor.TakeNumber(40);
      const double start = cursor.TakeNumber(50);
      const double end = cursor.TakeNumber(51);
      const bool ccw = cursor.TakeInteger(73) != 0;
      path.pieces.push_back(ArcEdge(at(c), {r, 0, 0}, {0, r, 0}, start, end, ccw));
    } else if (type == 3) {
      const Vec3 c = cursor.TakePoint(10, false);
      const Vec3 major = cursor.TakePoint(11, false);
      const double ratio = cursor.TakeNumber(40);
      const double start = cursor.TakeNumber(50);
      const double end = cursor.TakeNumber(51);
      const bool ccw = cursor.TakeInteger(73) != 0;
      // The minor axis is the major one turned a quarter turn counterclockwise and scaled by
      // ratio: major (4, 0), ratio 0.5 gives (0, 2).
      const Vec3 minor{-major.y * ratio, major.x * ratio, 0.0};
      path.pieces.push_back(ArcEdge(at(c), major, minor, start, end, ccw));
    } else if (type == 4) {
      BSpline spline;
      spline.degree = cursor.TakeInteger(94);
      const bool rational = cursor.TakeInteger(73) != 0;
      // Group 74 is read only to move past it.
      cursor.TakeInteger(74);
      const int knots = cursor.TakeInteger(95);
      const int controls = cursor.TakeInteger(96);
      spline.knots = TakeNumbers(cursor, 40, knots);
      for (int i = 0; i < controls && !cursor.AtEnd() && cursor.Code() == 10; ++i) {
        spline.points.push_back(at(cursor.TakePoint(10, false)));
        // A weight is taken only when the spline is rational and group 42 follows the control
        // point.
        if (rational && !cursor.AtEnd() && cursor.Code() == 42) {
          spline.weights.push_back(cursor.TakeNumber(42));
        }
      }
      std::vector<Vec3> fit;
      // Fit points are read only when their count, group 97, comes next.
      if (!cursor.AtEnd() && cursor.Code() == 97) {
        const int fits = cursor.TakeInteger(97);
        for (int i = 0; i < fits && !cursor.AtEnd() && cursor.Code() == 11; ++i) {
          fit.push_back(at(cursor.TakePoint(11, false)));
        }
      }
      Vec3 startTangent;
      Vec3 endTangent;
      if (!cursor.AtEnd() && cursor.Code() == 12) startTangent = cursor.TakePoint(12, false);
      if (!cursor.AtEnd() && cursor.Code() == 13) endTangent = cursor.TakePoint(13, false);
      // Fit points are used only when there are no control points, as for SPLINE entities.
      if (spline.points.empty()) spline = FitSpline(fit, startTangent, endTangent);
      for (const Piece& piece : Chords(SplinePoints(spline)).pieces) path.pieces.push_back(piece);
    } else {
      break;  // not an edge: the rest cannot be read
    }
  }
  return path;
}

void AddHatch(const Entity& entity, const Groups& groups, const Affine& toWorld, WorldShape& out) {
  GroupCursor cursor(groups);
  // The first group 30 anywhere is the elevation given to every boundary point.
  const double elevation = FirstNumber(groups, 30, 0.0);
  const Affine map = Compose(toWorld, OcsToWorld(entity.normal));
  // Without a path count, group 91, there are no boundaries and nothing is added.
  if (!cursor.Find(91)) return;
  const int paths = cursor.TakeInteger(91);
  // Find passes over any groups this reader does not take before the next path's flags, group 92;
  // fewer paths are read if the groups run out.
  for (int i = 0; i < paths && cursor.Find(92); ++i) {
    const int flags = cursor.TakeInteger(92);
    // Bit 2 of the flags marks a polyline boundary; others are lists of typed edges.
    if ((flags & 2) != 0) {  // a polyline
      const bool bulged = cursor.TakeInteger(72) != 0;
      const bool closed = cursor.TakeInteger(73) != 0;
      const int count = cursor.TakeInteger(93);
      std::vector<OcsVertex> vertices;
      for (int v = 0; v < count && !cursor.AtEnd() && cursor.Code() == 10; ++v) {
        const Vec3 p = cursor.TakePoint(10, false);
        // Bulges follow each vertex only when the has-bulge flag, group 72, is set.
        const double bulge = bulged ? cursor.TakeNumber(42) : 0.0;
        vertices.push_back({{p.x, p.y, elevation}, bulge});
      }
      AddPath(out, BulgePath(vertices, closed), map);
    } else {
      const int edges = cursor.TakeInteger(93);
      AddPath(out, EdgePath(cursor, edges, elevation), map);
    }
  }
}

// ---- images

// An image (or a wipeout) shows as its frame: the rectangle of its pixels, or the clipping
// boundary when clipping is on. Boundary points are pixel positions from the image's top left
// corner; pixel centres lie on whole numbers. A record without its place, its pixel vectors
// or its size has no frame, and shows nothing.
void AddImage(const Groups& groups, const Affine& toWorld, WorldShape& out) {
  const std::optional<Vec3> insert = FirstPoint(groups, 10);
  const std::optional<Vec3> u = FirstPoint(groups, 11);
  const std::optional<Vec3> v = FirstPoint(groups, 12);
  const std::optional<Vec3> size = FirstPoint(groups, 13);
  if (!insert || !u || !v || !size) return;
  std::vector<Vec3> boundary;
  // The group 14 points count only when clipping, group 280, is exactly 1.
  if (FirstNumber(groups, 280, 0.0) == 1.0) boundary = AllPoints(groups, 14);
  // Fewer than two points give the pixel rectangle, whose edges lie half a pixel outside the outer
  // centres: 100 by 50 pixels give (−0.5, −0.5) to (99.5, 49.5).
  if (boundary.size() < 2) boundary = {{-0.5, -0.5, 0.0}, {size->x - 0.5, size->y - 0.5, 0.0}};
  if (boundary.size() == 2) {
    // Two points are opposite corners, expanded into four in order around.
    boundary = {boundary[0], {boundary[1].x, boundary[0].y, 0.0}, boundary[1], {boundary[0].x, boundary[1].y, 0.0}};
  }
  const Vec3 origin = *insert + *u * 0.5 - *v * 0.5;
  std::vector<Vec3> corners;
  // Boundary y counts down from the top, hence size.y − p.y: corner (−0.5, −0.5) lands on insert +
  // v·size.y and (size.x − 0.5, size.y − 0.5) on insert + u·size.x.
  for (const Vec3& p : boundary) corners.push_back(origin + *u * p.x + *v * (size->y - p.y));
  AddPath(out, Polygon(corners, true), toWorld);
}

// ---- the rest

void AddCorners(const Entity& entity, const Groups& groups, const Affine& toWorld, WorldShape& out) {
  std::vector<Vec3> corners;
  // Each missing corner is skipped, so three points give a triangle.
  for (int base = 10; base <= 13; ++base) {
    if (const std::optional<Vec3> p = FirstPoint(groups, base)) corners.push_back(*p);
  }
  if (corners.empty()) return;
  if (entity.dxfType == "3DFACE") {
    // A 3DFACE has world coordinates, so no OCS map is applied.
    AddPath(out, Polygon(corners, true), toWorld);
    return;
  }
  // SOLID and TRACE run 1, 2, 4, 3 around, in their OCS.
  if (corners.size() == 4) std::swap(corners[2], corners[3]);
  AddPath(out, Polygon(corners, true), Compose(toWorld, OcsToWorld(entity.normal)));
}

}  // namespace

std::vector<std::string> MTextLines(const std::string& contents) {
  // Starts with one empty line, so empty contents give a single empty line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const char c = contents[i];
    // Braces only group formatting; unescaped ones never show.
    if (c == '{' || c == '}') continue;
    // A trailing backslash has no code after it and shows as itself.
    if (c != '\\' || i + 1 >= contents.size()) {
      lines.back() += c;
      continue;
    }
    const char code = contents[++i];
    switch (code) {
      case 'P': lines.emplace_back(); break;
      case '~': lines.back() += ' '; break;
      case '\\':
      case '{':
      case '}': lines.back() += code; break;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
      // These codes are a single character with no argument and show nothing.
      case 'N': break;
      case 'S': {  // a stacked fraction: both parts side by side
        // "\S1/2;" shows as "1 2"; ^ and # are dropped, so "1^2" shows "12".
        const std::size_t end = contents.find(';', i);
        const std::string stacked = contents.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        for (const char s : stacked) {
          if (s != '^' && s != '#') lines.back() += (s == '/' ? ' ' : s);
        }
        // i stops on the ';' so the loop's ++i resumes after it; without one the rest of the
        // contents is consumed.
        i = end == std::string::npos ? contents.size() : end;
        break;
      }
      default: {  // \A1; \C1; \H2.5x; \fArial|b0; \Q15; \T1.2; \W0.8; and the like
        const std::size_t end = contents.find(';', i);
        // Codes with an argument run to the next ';'; without one the rest of the contents is
        // skipped.
        i = end == std::string::npos ? contents.size() : end;
        break;
      }
    }
  }
  return lines;
}

std::string DimensionBlockName(const Entity& entity) {
  // Only a DIMENSION kept as raw groups has a name; the first group 2 is taken.
  if (entity.dxfType != "DIMENSION") return {};
  const auto* other = std::get_if<OtherEntity>(&entity.shape);
  if (other == nullptr) return {};
  const std::string* name = First(other->groups, 2);
  return name ? *name : std::string();
}

MeshKind MeshKindOf(const Entity& entity) {
  constexpr int kPolygonMesh = 16;
  constexpr int kPolyfaceMesh = 64;
  const auto* other = std::get_if<OtherEntity>(&entity.shape);
  if (other == nullptr || entity.dxfType != "POLYLINE") return MeshKind::kNone;
  for (const dxf::Group& g : other->groups) {
    if (g.code == 0) break;  // the vertices follow the polyline's own groups
    if (g.code != 70) continue;
    const int flags = static_cast<int>(Number(g.value));
    // The polyface bit is tested first, so flags 80 (64 + 16) give kPolyface; only the first group
    // 70 before the vertices is looked at.
    if ((flags & kPolyfaceMesh) != 0) return MeshKind::kPolyface;
    if ((flags & kPolygonMesh) != 0) return MeshKind::kPolygon;
    break;
  }
  return MeshKind::kNone;
}

std::vector<Vec3> MeshVertices(const Entity& entity) {
  constexpr int kMeshVertex = 64;  // a face record of a polyface mesh has 128 alone
  std::vector<Vec3> vertices;
  if (MeshKindOf(entity) == MeshKind::kNone) return vertices;
  const Groups& groups = std::get<OtherEntity>(entity.shape).groups;
  // Each VERTEX record runs from its code 0 group to the next code 0 group.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].code != 0 || groups[i].value != "VERTEX") continue;
    std::size_t end = i + 1;
    while (end < groups.size() && groups[end].code != 0) ++end;
    const Groups member(groups.begin() + static_cast<std::ptrdiff_t>(i + 1),
                        groups.begin() + static_cast<std::ptrdiff_t>(end));
    // Only records with bit 64 are vertices; a vertex without a point reads as the origin.
    if ((static_cast<int>(FirstNumber(member, 70, 0.0)) & kMeshVertex) != 0) {
      vertices.push_back(FirstPoint(member, 10).value_or(Vec3{}));
    }
    // The loop's ++i then lands on the code 0 group that ended this record.
    i = end - 1;
  }
  return vertices;
}

void AddGroupShape(const Entity& entity, const OtherEntity& other, const Affine& toWorld, WorldShape& out) {
  const std::string& type = entity.dxfType;
  // Kinds not listed here add nothing; leaders and images use toWorld alone, with no OCS map.
  if (type == "SPLINE") {
    AddSpline(other.groups, toWorld, out);
  } else if (type == "LEADER") {
    AddPath(out, Polygon(AllPoints(other.groups, 10), false), toWorld);
  } else if (type == "MTEXT") {
    AddMText(entity, other.groups, toWorld, out);
  } else if (type == "ATTDEF" || type == "ATTRIB") {
    AddAttributeText(entity, other.groups, toWorld, out);
  } else if (type == "HATCH") {
    AddHatch(entity, other.groups, toWorld, out);
  } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
    AddCorners(entity, other.groups, toWorld, out);
  } else if (type == "IMAGE" || type == "WIPEOUT") {
    AddImage(other.groups, toWorld, out);
  }
}

}  // namespace zelm::simcad
