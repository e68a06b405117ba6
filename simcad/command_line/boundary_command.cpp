/*
 * Runs the command-line BOUNDARY command. Each picked internal point traces one region among the
 * curves of the entities crossing the current view, and the traced result is held inside the
 * command. An empty Enter then writes every held result into the document as closed lightweight
 * polylines: the outer loop first, then one polyline per island. BoundarySet flattens the
 * entities' curves onto xy, TraceBoundary finds the region around the point, and PolylineOf turns
 * a bulge loop into a polyline.
 */
#include "simcad/command_line/boundary_command.h"

#include "simcad/boundary/boundary.h"
#include "simcad/command_line/cad_commands.h"
#include "simcad/document.h"
#include "simcad/shapes/hit_test.h"
#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {
namespace {

// Copies each vertex's point and bulge in loop order. The edge from the last vertex back to the
// first comes from `closed`, not from a repeated vertex, so that last vertex's bulge shapes the
// closing edge.
LwPolyline PolylineOf(const BoundaryLoop& loop) {
  LwPolyline p;
  p.closed = true;
  for (const BulgeVertex& v : loop) p.vertices.push_back(LwVertex{v.point.x, v.point.y, v.bulge, 0, 0});
  return p;
}

// The curves of every entity that the view shows, seen from above, block references resolved.
std::vector<Piece2> BoundarySet(const SimDocument& doc) {
  const ViewBox& view = doc.View();
  const Box2 window{Vec2{view.minX, view.minY}, Vec2{view.maxX, view.maxY}};
  std::vector<Piece2> pieces;
  for (std::size_t i = 0; i < doc.Count(); ++i) {
    const Entity& e = doc.At(i);
    // Entities that CrossesWindow rejects for the view's box add no curves.
    if (!CrossesWindow(e, doc.drawing(), window)) continue;
    // Point pieces (Vec3) enclose nothing and are left out; every other piece is projected onto
    // the xy plane.
    for (const Path& path : ToWorld(e, doc.drawing()).paths)
      for (const Piece& piece : path.pieces)
        if (!std::holds_alternative<Vec3>(piece)) pieces.push_back(ProjectXy(piece));
  }
  return pieces;
}

class BoundaryCommand : public CadCommand {
 public:
  explicit BoundaryCommand(CommandEnvironment env) : env_(env) {}
  std::string Prompt() const override { return "Specify internal point or [Advanced options]:"; }
  bool Feed(const CommandInput& input) override {
    // Only the empty Enter writes to the document, so nothing is added while points are still
    // being picked. Each boundary counts one polyline for its outer loop plus one per island; for
    // example, two boundaries with one island each report 4 polylines.
    if (input.kind == CommandInput::Kind::Text && input.text.empty()) {
      std::size_t made = 0;
      for (const TracedBoundary& b : found_) {
        env_.doc.Add(PolylineOf(b.outer));
        for (const BoundaryLoop& island : b.islands) env_.doc.Add(PolylineOf(island));
        made += 1 + b.islands.size();
      }
      env_.line.Print("BOUNDARY created " + std::to_string(made) + (made == 1 ? " polyline" : " polylines"));
      return true;
    }
    // Input that is neither Enter nor a point is refused, and the prompt repeats.
    const std::optional<Vec3> p = InputPoint(input);
    if (!p) {
      env_.line.Print("Point or option keyword required.");
      return false;
    }
    env_.line.Print("Selecting everything visible...");
    env_.line.Print("Analyzing the selected data...");
    // The boundary set is rebuilt at every pick, from the view and entities as they stand at that
    // moment.
    std::optional<TracedBoundary> traced = TraceBoundary(BoundarySet(env_.doc), Vec2{p->x, p->y});
    if (!traced) {
      env_.line.Print("Valid hatch boundary not found.");
      return false;
    }
    env_.line.Print("Analyzing internal islands...");
    // A traced boundary waits here until the closing Enter; returning false asks for another
    // point.
    found_.push_back(std::move(*traced));
    return false;
  }

 private:
  CommandEnvironment env_;
  std::vector<TracedBoundary> found_;
};

}  // namespace

std::unique_ptr<CadCommand> MakeBoundaryCommand(CommandEnvironment env) {
  return std::make_unique<BoundaryCommand>(env);
}

}  // namespace zelm::simcad
