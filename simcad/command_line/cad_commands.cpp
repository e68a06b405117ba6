/*
 * Implements the command-line editing, drawing, view and file commands, the input helpers they
 * share, and MakeCommand, which maps a typed name or alias to a command object. Each command is
 * fed one CommandInput at a time. Feed returns true once the command is finished and false to
 * prompt again, and Prompt reads the command's own state to show the step it has reached.
 * Object-taking commands gather handles through ObjectSelection until an empty Enter. Point-taking
 * commands derive from PointCommand, which passes the parsed point to Take. ERASE records what it
 * removed in the document's LastErased list, which OOPS later restores.
 */
#include "simcad/command_line/cad_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "simcad/command_line/boundary_command.h"
#include "simcad/command_line/join.h"
#include "simcad/document.h"
#include "simcad/selection.h"
#include "simcad/user_input.h"

namespace zelm::simcad {
namespace {

// Upper-cases byte by byte. The cast to unsigned char keeps std::toupper defined for bytes above
// 127.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// "none " before a point turns object snap off for it; the stand-in never snaps anyway.
bool IsSnapOverride(const CommandInput& input) { return IsKeyword(input, {"NONE", "NON"}); }

// An empty text input is a bare Enter; it ends lists of picks or accepts a default.
bool IsEnter(const CommandInput& input) { return input.kind == CommandInput::Kind::Text && input.text.empty(); }

// Accepts the text only when strtod consumes all of it and the result is finite. So "2.5" gives
// 2.5, while "2.5,1" stops at the comma and gives nothing. A typed coordinate is never read as a
// number, and "inf" or "nan" are refused.
std::optional<double> InputNumber(const CommandInput& input) {
  if (input.kind != CommandInput::Kind::Text || input.text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(input.text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Linear search for the handle's current position; gives nothing once the entity is gone.
std::optional<std::size_t> IndexOf(const SimDocument& doc, std::uint64_t handle) {
  for (std::size_t i = 0; i < doc.Count(); ++i)
    if (doc.At(i).handle == handle) return i;
  return std::nullopt;
}

// Collects objects at "Select objects:" until an empty Enter.
class ObjectSelection {
 public:
  explicit ObjectSelection(CommandEnvironment env) : env_(env) {}

  // Returns true at the Enter that ends the selection.
  bool Take(const CommandInput& input) {
    const SelectionFilter none;
    std::vector<std::uint64_t> found;
    // Enter is checked first, so it ends the selection even when nothing has been selected.
    if (IsEnter(input)) return true;
    if (input.kind == CommandInput::Kind::Selection) {
      found = input.handles;
    } else if (IsKeyword(input, {"ALL"})) {
      found = SelectAll(env_.doc, none);
    } else if (IsKeyword(input, {"LAST", "L"})) {
      // LAST takes the entity at the end of the document's list; an empty document adds nothing.
      if (env_.doc.Count() > 0) found = {env_.doc.At(env_.doc.Count() - 1).handle};
    } else if (const std::optional<Vec3> p = InputPoint(input)) {
      // A point picks at most one entity, and a miss simply finds none.
      if (const std::optional<std::uint64_t> h = PickAt(env_.doc, *p)) found = {*h};
    } else {
      env_.line.Print("*Invalid selection*");
      return false;
    }
    std::size_t added = 0;
    for (std::uint64_t h : found) {
      // Handles no longer in the document, or already held, are skipped, so picking an object
      // twice keeps one copy.
      if (!env_.doc.Find(h) || std::find(handles_.begin(), handles_.end(), h) != handles_.end()) continue;
      handles_.push_back(h);
      ++added;
    }
    // The total counts every handle found, and the skipped ones are reported as duplicates:
    // finding 3 while already holding 1 of them prints "3 found (1 duplicate)".
    env_.line.Print(std::to_string(found.size()) + " found" +
                    (added < found.size() ? " (" + std::to_string(found.size() - added) + " duplicate)" : ""));
    return false;
  }
  const std::vector<std::uint64_t>& handles() const { return handles_; }

 private:
  CommandEnvironment env_;
  std::vector<std::uint64_t> handles_;
};

class EraseCommand : public CadCommand {
 public:
  explicit EraseCommand(CommandEnvironment env) : env_(env), selection_(env) {}
  std::string Prompt() const override { return "Select objects:"; }
  bool Feed(const CommandInput& input) override {
    // Inputs before the closing Enter only add to the selection; the erase happens once, at that
    // Enter.
    if (!selection_.Take(input)) return false;
    // Each handle still present is paired with its index and its entity before anything is erased,
    // since erasing shifts the later indices.
    std::vector<ErasedEntity> erased;
    for (std::uint64_t h : selection_.handles())
      if (const std::optional<std::size_t> i = IndexOf(env_.doc, h))
        erased.push_back(ErasedEntity{*i, env_.doc.At(*i)});
    // With nothing to erase, LastErased is left untouched, so OOPS can still restore an earlier
    // ERASE.
    if (erased.empty()) return true;
    // Sorted by each entity's index before any erasure, so OOPS hands them back lowest index
    // first.
    std::sort(erased.begin(), erased.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    for (const ErasedEntity& e : erased) env_.doc.Erase(e.entity.handle);
    // Replaces the record rather than extending it: only the latest ERASE can be restored.
    env_.doc.LastErased() = std::move(erased);
    return true;
  }

 private:
  CommandEnvironment env_;
  ObjectSelection selection_;
};

class OopsCommand : public CadCommand {
 public:
  explicit OopsCommand(CommandEnvironment env) : env_(env) {}
  std::string Prompt() const override { return ""; }
  // All the work happens in Start. The moved-from vector is valid but unspecified, so it is
  // cleared explicitly; a second OOPS then finds nothing to restore.
  bool Start() override {
    std::vector<ErasedEntity> erased = std::move(env_.doc.LastErased());
    env_.doc.LastErased().clear();
    for (ErasedEntity& e : erased) env_.doc.Unerase(std::move(e.entity), e.index);
    return true;
  }
  bool Feed(const CommandInput&) override { return true; }

 private:
  CommandEnvironment env_;
};

class ZoomCommand : public CadCommand {
 public:
  explicit ZoomCommand(CommandEnvironment env) : env_(env) {}
  // corner_ is checked before window_, because a corner held after WINDOW must prompt for the
  // opposite one.
  std::string Prompt() const override {
    if (corner_) return "Specify opposite corner:";
    if (window_) return "Specify first corner:";
    return "Specify corner of window, enter a scale factor (nX or nXP), or "
           "[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>:";
  }
  bool Feed(const CommandInput& input) override {
    const std::optional<Vec3> p = InputPoint(input);
    // Once a first corner is held, only a point is accepted. The window spans from that corner to
    // this point, in the order they were picked.
    if (corner_) {
      if (!p) return Invalid();
      env_.doc.ZoomWindow(ViewBox{corner_->x, corner_->y, p->x, p->y});
      return true;
    }
    // A point at the main prompt is itself the first corner; WINDOW only adds the "first corner"
    // prompt before it.
    if (p) {
      corner_ = p;
      return false;
    }
    // After WINDOW, keywords and Enter are refused until a point arrives.
    if (window_) return Invalid();
    // Enter ends the command without changing the view.
    if (IsEnter(input)) return true;
    // ALL and EXTENTS both zoom to the drawing's extents. The other listed options fall through to
    // Invalid.
    if (IsKeyword(input, {"ALL", "A", "EXTENTS", "E"})) {
      env_.doc.ZoomExtents();
      return true;
    }
    if (IsKeyword(input, {"PREVIOUS", "P"})) {
      env_.doc.ZoomPrevious();
      return true;
    }
    if (IsKeyword(input, {"WINDOW", "W"})) {
      window_ = true;
      return false;
    }
    return Invalid();
  }

 private:
  bool Invalid() {
    env_.line.Print("Point or option keyword required.");
    return false;
  }
  CommandEnvironment env_;
  // Set by the WINDOW keyword; it only changes which prompt is shown and what is refused.
  bool window_ = false;
  // The first corner; its presence is what makes the next point finish the window.
  std::optional<Vec3> corner_;
};

// Commands that take points one after another.
class PointCommand : public CadCommand {
 public:
  explicit PointCommand(CommandEnvironment env) : env_(env) {}
  bool Feed(const CommandInput& input) override {
    // A "none" snap override is swallowed, leaving the prompt in place for the point that follows.
    if (IsSnapOverride(input)) return false;
    // Take receives the raw input as well, so a subclass can read keywords, numbers or Enter
    // besides points.
    return Take(input, InputPoint(input));
  }

 protected:
  virtual bool Take(const CommandInput& input, std::optional<Vec3> point) = 0;
  bool Invalid() {
    env_.line.Print("Invalid point.");
    return false;
  }
  // Stores the point, with all three coordinates, in the LASTPOINT variable.
  void SetLastPoint(Vec3 p) { env_.doc.SetVariable("LASTPOINT", AutomationPoint(p.x, p.y, p.z)); }
  CommandEnvironment env_;
};

class IdCommand : public PointCommand {
 public:
  using PointCommand::PointCommand;
  std::string Prompt() const override { return "Specify point:"; }
  bool WantsUserPoint() const override { return true; }

 private:
  bool Take(const CommandInput&, std::optional<Vec3> p) override {
    if (!p) return Invalid();
    char text[160];
    // Prints the picked point with four decimals per coordinate. snprintf cuts off anything longer
    // than the buffer.
    std::snprintf(text, sizeof text, "X = %.4f     Y = %.4f     Z = %.4f", p->x, p->y, p->z);
    env_.line.Print(text);
    SetLastPoint(*p);
    return true;
  }
};

class RectangCommand : public PointCommand {
 public:
  using PointCommand::PointCommand;
  std::string Prompt() const override {
    return first_ ? "Specify other corner point or [Area/Dimensions/Rotation]:"
                  : "Specify first corner point or [Chamfer/Elevation/Fillet/Thickness/Width]:";
  }

 private:
  bool Take(const CommandInput&, std::optional<Vec3> p) override {
    if (!p) return Invalid();
    // The first point is only stored; the rectangle is added at the second one.
    if (!first_) {
      first_ = p;
      return false;
    }
    LwPolyline rectangle;
    rectangle.closed = true;
    // Goes from the first corner, along the first corner's y to the other x, to the other corner,
    // then back along the other x. For corners (0,0) and (4,3) the vertices are (0,0), (4,0),
    // (4,3), (0,3). Zero bulges keep every side straight, and only x and y are kept.
    for (const auto& [x, y] : {std::pair{first_->x, first_->y}, {p->x, first_->y}, {p->x, p->y}, {first_->x, p->y}})
      rectangle.vertices.push_back(LwVertex{x, y, 0, 0, 0});
    env_.doc.Add(rectangle);
    SetLastPoint(*p);
    return true;
  }
  std::optional<Vec3> first_;
};

class CircleCommand : public PointCommand {
 public:
  using PointCommand::PointCommand;
  std::string Prompt() const override {
    return center_ ? "Specify radius of circle or [Diameter]:"
                   : "Specify center point for circle or [3P/2P/Ttr (tan tan radius)]:";
  }

 private:
  bool Take(const CommandInput& input, std::optional<Vec3> p) override {
    if (!center_) {
      if (!p) return Invalid();
      center_ = p;
      return false;
    }
    double radius = 0.0;
    // A typed number is tried as the radius before any point is considered. Otherwise the point's
    // xy distance from the centre is the radius: (3,4) with the centre at the origin gives 5,
    // whatever z the point has.
    if (const std::optional<double> r = InputNumber(input)) {
      radius = *r;
    } else if (p) {
      radius = std::hypot(p->x - center_->x, p->y - center_->y);
    } else {
      env_.line.Print("Requires numeric distance or second point.");
      return false;
    }
    // Written as !(radius > 0) so that NaN is refused too. A zero from a point on the centre, or a
    // negative number, keeps the prompt open.
    if (!(radius > 0.0)) {
      env_.line.Print("Value must be positive and nonzero.");
      return false;
    }
    env_.doc.Add(Circle{*center_, radius});
    // LASTPOINT is set to the centre, not to the point that gave the radius.
    SetLastPoint(*center_);
    return true;
  }
  std::optional<Vec3> center_;
};

class LineCommand : public PointCommand {
 public:
  using PointCommand::PointCommand;
  std::string Prompt() const override {
    if (points_.empty()) return "Specify first point:";
    // Close is offered only from three points on, when closing adds the third side of at least a
    // triangle.
    return points_.size() < 3 ? "Specify next point or [Undo]:" : "Specify next point or [Close/Undo]:";
  }

 private:
  bool Take(const CommandInput& input, std::optional<Vec3> p) override {
    // Enter ends LINE, and the segments already added stay.
    if (IsEnter(input)) return true;
    // CLOSE is treated as a point at the first vertex. The closing segment runs back to it, and
    // the command then ends without storing that point again.
    const bool close = points_.size() >= 3 && IsKeyword(input, {"CLOSE", "C"});
    if (close) p = points_.front();
    if (!p) return Invalid();
    // Each point after the first adds one line from the previous point at once, so ending early
    // keeps everything already drawn.
    if (!points_.empty()) env_.doc.Add(Line{points_.back(), *p});
    SetLastPoint(*p);
    if (close) return true;
    points_.push_back(*p);
    return false;
  }
  std::vector<Vec3> points_;
};

// ---- ARC

// Angles typed at ARC's prompts are degrees, counter-clockwise from the x axis.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

double Direction(Vec3 from, Vec3 to) { return std::atan2(to.y - from.y, to.x - from.x); }
double Distance(Vec3 a, Vec3 b) { return std::hypot(b.x - a.x, b.y - a.y); }

Vec3 OnCircle(Vec3 c, double radius, double angle) {
  return Vec3{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle), c.z};
}

// std::fmod keeps the sign of its argument, so negative results are raised by one turn. For
// example, -pi/2 becomes 3pi/2, and 2pi becomes 0.
double Normalized(double angle) {
  const double turned = std::fmod(angle, 2.0 * kPi);
  return turned < 0.0 ? turned + 2.0 * kPi : turned;
}

// The arc about c from angle `from` to angle `to`, counter-clockwise; a clockwise one is kept
// the other way round, as arcs always run counter-clockwise.
std::optional<Arc> ArcAbout(Vec3 c, double radius, double from, double to, bool clockwise) {
  // The negated test also refuses NaN, and isfinite refuses infinite radii. Swapping the ends
  // keeps a clockwise arc's curve but runs it counter-clockwise: clockwise from 90° to 0° is
  // stored as 0° to 90°.
  if (!(radius > 0.0) || !std::isfinite(radius)) return std::nullopt;
  if (clockwise) std::swap(from, to);
  return Arc{c, radius, Normalized(from), Normalized(to)};
}

// The centre of the arc from s to e that turns by `turn` (radians, counter-clockwise when
// positive): off the chord's middle to the left by half the chord times cot(turn / 2).
Vec3 CenterForTurn(Vec3 s, Vec3 e, double turn) {
  // Callers exclude a zero chord, which would divide by zero here. For example, s=(0,0), e=(2,0)
  // and a turn of pi/2 give off = 1/tan(pi/4) = 1, so the centre is (1,1), left of the chord. A
  // negative turn gives a negative off and a centre to the right.
  const double chord = Distance(s, e);
  const double off = chord / 2.0 / std::tan(turn / 2.0);
  return Vec3{(s.x + e.x) / 2.0 - (e.y - s.y) / chord * off, (s.y + e.y) / 2.0 + (e.x - s.x) / chord * off, s.z};
}

std::optional<Arc> ByCenterAndEnd(Vec3 c, Vec3 s, Vec3 e) {
  return ArcAbout(c, Distance(c, s), Direction(c, s), Direction(c, e), false);
}

std::optional<Arc> ByCenterAndAngle(Vec3 c, Vec3 s, double turn) {
  // A zero turn, or a full turn or more, gives no single arc. A negative turn runs clockwise: from
  // 0 with a turn of -pi/2, ArcAbout swaps the ends and stores the arc from 3pi/2 to 0.
  if (turn == 0.0 || std::abs(turn) >= 2.0 * kPi) return std::nullopt;
  const double from = Direction(c, s);
  return ArcAbout(c, Distance(c, s), from, from + turn, turn < 0.0);
}

// A positive chord length gives the minor arc, a negative one the major arc, both
// counter-clockwise from the start.
std::optional<Arc> ByCenterAndChord(Vec3 c, Vec3 s, double length) {
  const double radius = Distance(c, s);
  // The negated test also refuses NaN and chords longer than the diameter. With radius 1, a length
  // of √2 gives minor = 2·asin(√2/2) = pi/2, and -√2 gives 3pi/2.
  if (length == 0.0 || !(std::abs(length) <= 2.0 * radius)) return std::nullopt;
  const double minor = 2.0 * std::asin(std::abs(length) / (2.0 * radius));
  const double from = Direction(c, s);
  return ArcAbout(c, radius, from, from + (length > 0.0 ? minor : 2.0 * kPi - minor), false);
}

std::optional<Arc> ByThreePoints(Vec3 s, Vec3 m, Vec3 e) {
  // Works relative to s. The collinearity test scales with the squared lengths, so it is the same
  // at any drawing size.
  const double ax = m.x - s.x, ay = m.y - s.y, bx = e.x - s.x, by = e.y - s.y;
  const double cross = ax * by - ay * bx;
  if (std::abs(cross) <= 1e-12 * (ax * ax + ay * ay + bx * bx + by * by)) return std::nullopt;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  // This is the circumcentre. For s=(0,0), m=(1,1), e=(2,0): cross = -2, a2 = 2, b2 = 4, and c =
  // (1,0). The negative cross means the path s→m→e turns clockwise, so the arc is stored from e at
  // 0 to s at pi, passing through m.
  const Vec3 c{s.x + (by * a2 - ay * b2) / (2.0 * cross), s.y + (ax * b2 - bx * a2) / (2.0 * cross), s.z};
  return ArcAbout(c, Distance(c, s), Direction(c, s), Direction(c, e), cross < 0.0);
}

std::optional<Arc> ByEndAndAngle(Vec3 s, Vec3 e, double turn) {
  // A zero or full turn, or an end on the start, gives no arc.
  if (turn == 0.0 || std::abs(turn) >= 2.0 * kPi || Distance(s, e) == 0.0) return std::nullopt;
  const Vec3 c = CenterForTurn(s, e, turn);
  return ArcAbout(c, Distance(c, s), Direction(c, s), Direction(c, e), turn < 0.0);
}

// A positive radius gives the minor arc, a negative one the major arc, both counter-clockwise
// from the start to the end.
std::optional<Arc> ByEndAndRadius(Vec3 s, Vec3 e, double radius) {
  const double chord = Distance(s, e);
  // The negated test also refuses NaN. The min guards asin against rounding just above 1 when
  // |radius| is exactly half the chord. For s=(0,0), e=(2,0): radius √2 gives a turn of pi/2 and
  // centre (1,1), while -√2 gives 3pi/2 and centre (1,-1).
  if (chord == 0.0 || !(std::abs(radius) >= chord / 2.0)) return std::nullopt;
  const double minor = 2.0 * std::asin(std::min(1.0, chord / (2.0 * std::abs(radius))));
  const Vec3 c = CenterForTurn(s, e, radius > 0.0 ? minor : 2.0 * kPi - minor);
  return ArcAbout(c, std::abs(radius), Direction(c, s), Direction(c, e), false);
}

// Tangent to `direction` (radians) at the start: the centre lies on the start's normal, as far
// from the end as from the start.
std::optional<Arc> ByEndAndDirection(Vec3 s, Vec3 e, double direction) {
  // n is the left normal of the direction. Solving |t·n − d| = |t| for a centre on that normal
  // gives t = |d|² / (2·d·n). An end on the tangent line (across = 0) fits no arc.
  const double nx = -std::sin(direction), ny = std::cos(direction);
  const double dx = e.x - s.x, dy = e.y - s.y;
  const double across = dx * nx + dy * ny;
  if (across == 0.0) return std::nullopt;
  const double t = (dx * dx + dy * dy) / (2.0 * across);
  const Vec3 c{s.x + nx * t, s.y + ny * t, s.z};
  // A negative t puts the centre to the right, which makes a clockwise arc. For example, s=(0,0),
  // direction 0 and e=(1,1) give t = 1, centre (0,1), and a quarter arc from -pi/2 to 0.
  return ArcAbout(c, std::abs(t), Direction(c, s), Direction(c, e), t < 0.0);
}

// ARC in its usual forms: three points; start, centre and end, included angle or chord length;
// start, end and centre, included angle, start direction or radius; or the centre first.
class ArcCommand : public PointCommand {
 public:
  using PointCommand::PointCommand;
  std::string Prompt() const override {
    switch (step_) {
      case Step::Start: return "Specify start point of arc or [Center]:";
      case Step::Second: return "Specify second point of arc or [Center/End]:";
      case Step::Center: return "Specify center point of arc:";
      case Step::StartAfterCenter: return "Specify start point of arc:";
      case Step::EndOf3P:
      case Step::EndAfterStart: return "Specify end point of arc:";
      case Step::EndAfterCenter: return "Specify end point of arc or [Angle/chord Length]:";
      case Step::CenterAfterEnd: return "Specify center point of arc or [Angle/Direction/Radius]:";
      case Step::Angle: return "Specify included angle:";
      case Step::Chord: return "Specify length of chord:";
      case Step::Radius: return "Specify radius of arc:";
      case Step::Direction: return "Specify tangent direction for the start point of arc:";
    }
    return {};
  }

 private:
  // Each step names the prompt that is waiting. Which of start_, second_, center_ and end_ are set
  // depends on the path taken.
  enum class Step {
    Start,
    Second,
    Center,
    StartAfterCenter,
    EndOf3P,
    EndAfterStart,
    EndAfterCenter,
    CenterAfterEnd,
    Angle,
    Chord,
    Radius,
    Direction
  };

  bool Take(const CommandInput& input, std::optional<Vec3> p) override {
    switch (step_) {
      case Step::Start:
        // Enter at the first prompt ends ARC without drawing.
        if (IsEnter(input)) return true;  // continuing from the last line or arc is not modelled
        if (IsKeyword(input, {"CENTER", "CE", "C"})) return Next(Step::Center);
        if (!p) return Unknown();
        start_ = p;
        return Next(Step::Second);
      case Step::Second:
        if (IsKeyword(input, {"CENTER", "CE", "C"})) return Next(Step::Center);
        if (IsKeyword(input, {"END", "EN", "E"})) return Next(Step::EndAfterStart);
        if (!p) return Unknown();
        second_ = p;
        return Next(Step::EndOf3P);
      case Step::Center:
        if (!p) return Invalid();
        center_ = p;
        // One Center step serves both orders: with a start already given, the end comes next;
        // otherwise the start does.
        return Next(start_ ? Step::EndAfterCenter : Step::StartAfterCenter);
      case Step::StartAfterCenter:
        if (!p) return Invalid();
        start_ = p;
        return Next(Step::EndAfterCenter);
      case Step::EndOf3P:
        if (!p) return Invalid();
        return Draw(ByThreePoints(*start_, *second_, *p), *p);
      case Step::EndAfterStart:
        if (!p) return Invalid();
        end_ = p;
        return Next(Step::CenterAfterEnd);
      case Step::EndAfterCenter:
        // Angle and Length arrive here with center_ and start_ set but end_ empty, which is how
        // the Angle step tells this form apart.
        if (IsKeyword(input, {"ANGLE", "A"})) return Next(Step::Angle);
        if (IsKeyword(input, {"LENGTH", "L"})) return Next(Step::Chord);
        if (!p) return Unknown();
        // The radius comes from the centre and the start; the end point only fixes the end angle,
        // so the arc need not pass through it.
        return Draw(ByCenterAndEnd(*center_, *start_, *p), *p);
      case Step::CenterAfterEnd:
        if (IsKeyword(input, {"ANGLE", "A"})) return Next(Step::Angle);
        if (IsKeyword(input, {"DIRECTION", "D"})) return Next(Step::Direction);
        if (IsKeyword(input, {"RADIUS", "R"})) return Next(Step::Radius);
        if (!p) return Unknown();
        // The picked point is the centre. As above, the end only sets the end angle, although
        // LASTPOINT still records the typed end.
        return Draw(ByCenterAndEnd(*p, *start_, *end_), *end_);
      case Step::Angle: {
        const std::optional<double> degrees = InputNumber(input);
        if (!degrees) return Refused("Requires valid numeric angle or second point.");
        const double turn = *degrees * kDegree;
        // end_ is set only on the start-then-end path. With a centre instead, LASTPOINT is the
        // computed point one turn around the circle from the start.
        if (end_) return Draw(ByEndAndAngle(*start_, *end_, turn), *end_);
        return Draw(ByCenterAndAngle(*center_, *start_, turn),
                    OnCircle(*center_, Distance(*center_, *start_), Direction(*center_, *start_) + turn));
      }
      case Step::Chord: {
        const std::optional<double> length = InputNumber(input);
        if (!length) return Refused("Requires numeric distance or second point.");
        const std::optional<Arc> arc = ByCenterAndChord(*center_, *start_, *length);
        // Vec3{} is used only when there is no arc, and Draw ignores it then.
        return Draw(arc, arc ? OnCircle(arc->center, arc->radius, arc->endAngle) : Vec3{});
      }
      case Step::Radius: {
        const std::optional<double> radius = InputNumber(input);
        if (!radius) return Refused("Requires numeric distance or second point.");
        return Draw(ByEndAndRadius(*start_, *end_, *radius), *end_);
      }
      case Step::Direction: {
        double direction = 0.0;
        // A number is read as degrees. A point gives the direction from the start toward it.
        if (const std::optional<double> degrees = InputNumber(input)) {
          direction = *degrees * kDegree;
        } else if (p) {
          direction = Direction(*start_, *p);
        } else {
          return Refused("Requires valid numeric angle or second point.");
        }
        return Draw(ByEndAndDirection(*start_, *end_, direction), *end_);
      }
    }
    return true;
  }

  bool Next(Step step) {
    step_ = step;
    return false;
  }
  bool Unknown() { return Refused("Point or option keyword required."); }
  bool Refused(const char* message) {
    env_.line.Print(message);
    return false;
  }
  // Ends the command, with the arc or, where the input allows none, without one.
  bool Draw(const std::optional<Arc>& arc, Vec3 last) {
    if (!arc) {
      env_.line.Print("*Invalid*");
      return true;
    }
    env_.doc.Add(*arc);
    SetLastPoint(last);
    return true;
  }

  Step step_ = Step::Start;
  std::optional<Vec3> start_;
  std::optional<Vec3> second_;
  std::optional<Vec3> center_;
  std::optional<Vec3> end_;
};

class OpenCommand : public CadCommand {
 public:
  explicit OpenCommand(CommandEnvironment env) : env_(env) {}
  std::string Prompt() const override { return "Enter name of drawing to open:"; }
  bool Feed(const CommandInput& input) override {
    // Non-text input or an empty Enter ends the command without opening anything.
    if (input.kind != CommandInput::Kind::Text || input.text.empty()) return true;
    std::string path = input.text;
    // Strips one pair of surrounding double quotes, so "\"my plan\"" becomes my plan.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    // An error thrown by Open is printed, and the command still ends.
    try {
      env_.doc.Open(path);
    } catch (const std::exception& e) {
      env_.line.Print(e.what());
    }
    return true;
  }

 private:
  CommandEnvironment env_;
};

class JoinCommand : public CadCommand {
 public:
  explicit JoinCommand(CommandEnvironment env) : env_(env), selection_(env) {}
  std::string Prompt() const override { return "Select objects to join:"; }
  bool Feed(const CommandInput& input) override {
    if (!selection_.Take(input)) return false;
    std::vector<Entity> entities;
    // Entities are taken in selection order; the member numbers in each group index this vector.
    for (std::uint64_t h : selection_.handles()) entities.push_back(env_.doc.Get(h));
    const std::vector<JoinedGroup> groups = JoinShapes(entities);
    // No groups means nothing could be joined. Otherwise, each group erases its members and adds
    // the one shape that replaces them.
    if (groups.empty()) env_.line.Print("0 objects joined");
    for (const JoinedGroup& g : groups) {
      for (std::size_t m : g.members) env_.doc.Erase(entities[m].handle);
      env_.doc.Add(g.shape);
      const std::string n = std::to_string(g.members.size());
      // The message follows the DXF type of the result. A group of 3 whose shape is a LINE prints
      // "3 lines joined into 1 line", and any type not named here is reported as a polyline.
      const std::string kind = DxfTypeOf(g.shape);
      if (kind == "LINE") env_.line.Print(n + " lines joined into 1 line");
      else if (kind == "ARC") env_.line.Print(n + " arcs joined into 1 arc");
      else if (kind == "CIRCLE") env_.line.Print(n + " arcs converted into 1 circle");
      else env_.line.Print(n + " objects converted to 1 polyline");
    }
    return true;
  }

 private:
  CommandEnvironment env_;
  ObjectSelection selection_;
};

}  // namespace

// A picked point is used as it is, text goes to ParsePoint, and any other kind of input gives
// nothing.
std::optional<Vec3> InputPoint(const CommandInput& input) {
  if (input.kind == CommandInput::Kind::Point) return input.point;
  if (input.kind != CommandInput::Kind::Text) return std::nullopt;
  return ParsePoint(input.text);
}

// Matching ignores case, drops one leading underscore, and compares whole words only. So "_close"
// matches "CLOSE", while "CL" matches neither "CLOSE" nor "C".
bool IsKeyword(const CommandInput& input, std::initializer_list<const char*> forms) {
  if (input.kind != CommandInput::Kind::Text) return false;
  std::string word = Upper(input.text);
  if (!word.empty() && word.front() == '_') word.erase(0, 1);
  return std::any_of(forms.begin(), forms.end(), [&](const char* f) { return word == f; });
}

std::unique_ptr<CadCommand> MakeCommand(const std::string& name, CommandEnvironment env) {
  static const std::map<std::string, std::string> kAliases = {
      {"E", "ERASE"},           {"Z", "ZOOM"}, {"L", "LINE"},     {"C", "CIRCLE"}, {"A", "ARC"}, {"REC", "RECTANG"},
      {"RECTANGLE", "RECTANG"}, {"J", "JOIN"}, {"BO", "BOUNDARY"}};
  // Aliases are resolved first, and the lookup is exact and case-sensitive. For example, "BO"
  // becomes BOUNDARY, and names that are not aliases pass through unchanged.
  const auto alias = kAliases.find(name);
  const std::string& command = alias == kAliases.end() ? name : alias->second;
  if (command == "ERASE") return std::make_unique<EraseCommand>(env);
  if (command == "OOPS") return std::make_unique<OopsCommand>(env);
  if (command == "ZOOM") return std::make_unique<ZoomCommand>(env);
  if (command == "ID") return std::make_unique<IdCommand>(env);
  if (command == "RECTANG") return std::make_unique<RectangCommand>(env);
  if (command == "CIRCLE") return std::make_unique<CircleCommand>(env);
  if (command == "LINE") return std::make_unique<LineCommand>(env);
  if (command == "ARC") return std::make_unique<ArcCommand>(env);
  if (command == "OPEN") return std::make_unique<OpenCommand>(env);
  if (command == "JOIN") return std::make_unique<JoinCommand>(env);
  if (command == "BOUNDARY") return MakeBoundaryCommand(env);
  // Unknown names give a null pointer.
  return nullptr;
}

}  // namespace zelm::simcad
