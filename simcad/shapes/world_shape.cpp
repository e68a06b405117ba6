/*
 * Resolves drawing entities into world-space curve pieces and placed texts. OwnShapes dispatches
 * on an entity's shape variant and appends mapped, non-empty paths or text runs to one WorldShape.
 * ToWorld walks block references depth first: it calls AddOwnShape for each entity and PlacementOf
 * to find a block to open, and Grid supplies one offset per array copy. Bulge vertices become
 * segments and arcs through BulgePath, and TextOutline gives each text a box so that Outline
 * returns paths alone.
 */
#include "simcad/shapes/world_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

#include "simcad/shapes/group_shapes.h"
#include "simcad/shapes/utf8.h"
#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

constexpr double kCharacterWidth = 0.6;  // of the text height, for every character

// A bulge segment in its plane (both ends at one z): the arc turns by 4·atan(bulge),
// counter-clockwise when the bulge is positive. Its parameter runs over [-θ, θ] about the
// arc's middle, θ = 2·atan(|bulge|), from the exact start vertex: nearly straight arcs keep
// their ends and their sagitta.
Piece BulgePiece(Vec3 from, Vec3 to, double bulge) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  // A zero or non-finite bulge, or ends that coincide in the plane, gives a straight segment; this
  // also keeps the divisions by magnitude and chord below from ever seeing zero.
  if (bulge == 0.0 || chord == 0.0 || !std::isfinite(bulge)) return Segment3{from, to};
  const double magnitude = std::abs(bulge);
  const double side = bulge > 0.0 ? 1.0 : -1.0;  // the centre lies left of travel when positive
  const Vec3 along{dx / chord, dy / chord, 0.0};
  const Vec3 left{-along.y, along.x, 0.0};
  // Example: bulge 1 over a chord of 2 gives radius 2·2/4 = 1 and centreOffset 0, so the centre is
  // the chord's middle. halfSweep is 2·atan(1) = π/2, so the parameter runs from -π/2 at from to
  // π/2 at to.
  const double radius = chord * (1.0 + magnitude * magnitude) / (4.0 * magnitude);
  // When |bulge| is above 1 the offset turns negative, which moves the centre across the chord and
  // makes the arc more than a half circle.
  const double centreOffset = chord * (1.0 - magnitude * magnitude) / (4.0 * magnitude);
  const Vec3 middle{(from.x + to.x) / 2.0, (from.y + to.y) / 2.0, from.z};
  const double halfSweep = 2.0 * std::atan(magnitude);
  // With u = -side·radius·left, parameter 0 lies on the side away from the centre, at the arc's
  // middle.
  return Conic3{middle + left * (side * centreOffset),
                left * (-side * radius),
                along * radius,
                -halfSweep,
                2.0 * halfSweep,
                from};
}

Path MappedPath(const Path& path, const Affine& map) {
  Path mapped;
  // Each piece is mapped in order, so the result has exactly as many pieces as the input.
  for (const Piece& piece : path.pieces) mapped.pieces.push_back(Mapped(piece, map));
  return mapped;
}

// Wraps one output shape for the duration of an Add call. std::visit picks the AddShape overload
// that matches the alternative held in Entity::shape, and every overload receives the entity too,
// for its normal or attributes.
class OwnShapes {
 public:
  explicit OwnShapes(WorldShape& out) : out_(out) {}

  void Add(const Entity& entity, const Affine& toWorld) {
    std::visit([&](const auto& shape) { AddShape(shape, entity, toWorld); }, entity.shape);
  }

 private:
  void AddPath(const Path& path, const Affine& map) {
    // Empty paths are dropped, so the output never holds a path without pieces.
    if (!path.pieces.empty()) out_.paths.push_back(MappedPath(path, map));
  }

  void AddShape(const Line& line, const Entity&, const Affine& toWorld) {
    AddPath(Path{{Segment3{line.start, line.end}}}, toWorld);
  }

  // A point becomes a path made of a single point piece.
  void AddShape(const Point& point, const Entity&, const Affine& toWorld) { AddPath(Path{{point.position}}, toWorld); }

  void AddShape(const Circle& circle, const Entity& entity, const Affine& toWorld) {
    const Vec3 u{circle.radius, 0.0, 0.0};
    const Vec3 v{0.0, circle.radius, 0.0};
    // The circle is built in its OCS with u and v along OCS x and y. It goes through the OCS frame
    // first and toWorld second, and it sweeps the full turn with no fixed start point.
    AddPath(Path{{Conic3{circle.center, u, v, 0.0, kTwoPi, std::nullopt}}},
            Compose(toWorld, OcsToWorld(entity.normal)));
  }

  void AddShape(const Arc& arc, const Entity& entity, const Affine& toWorld) {
    const Vec3 u{arc.radius, 0.0, 0.0};
    const Vec3 v{0.0, arc.radius, 0.0};
    // The angles are OCS angles, so the arc takes the same OCS composition as the circle.
    const double sweep = SweepBetween(arc.startAngle, arc.endAngle);
    AddPath(Path{{Conic3{arc.center, u, v, arc.startAngle, sweep, std::nullopt}}},
            Compose(toWorld, OcsToWorld(entity.normal)));
  }

  void AddShape(const Ellipse& ellipse, const Entity& entity, const Affine& toWorld) {
    const Vec3 normal = OcsToWorld(entity.normal).z;  // normalized, world Z if missing
    // Example: a major axis of (2, 0, 0), world Z and ratio 0.5 give Cross = (0, 2, 0), normalized
    // to (0, 1, 0) and scaled by 0.5·2, so minor = (0, 1, 0). The centre and major axis are world
    // values, so only toWorld applies.
    const Vec3 minor = ellipse.ratio * Length(ellipse.majorAxis) * Normalized(Cross(normal, ellipse.majorAxis));
    const double sweep = SweepBetween(ellipse.startParam, ellipse.endParam);
    AddPath(Path{{Conic3{ellipse.center, ellipse.majorAxis, minor, ellipse.startParam, sweep, std::nullopt}}}, toWorld);
  }

  void AddShape(const LwPolyline& polyline, const Entity& entity, const Affine& toWorld) {
    std::vector<OcsVertex> vertices;
    for (const LwVertex& vertex : polyline.vertices) {
      // Each 2-D vertex takes the polyline's elevation as its OCS z.
      vertices.push_back({{vertex.x, vertex.y, polyline.elevation}, vertex.bulge});
    }
    AddPath(BulgePath(vertices, polyline.closed), Compose(toWorld, OcsToWorld(entity.normal)));
  }

  void AddShape(const Polyline& polyline, const Entity& entity, const Affine& toWorld) {
    std::vector<OcsVertex> vertices;
    for (const PolyVertex& vertex : polyline.vertices) {
      if (polyline.is3d) {
        vertices.push_back({vertex.point, 0.0});  // 3-D polylines have no arcs
      } else {
        vertices.push_back({{vertex.point.x, vertex.point.y, polyline.elevation}, vertex.bulge});
      }
    }
    // 3-D vertices are world points already and skip the OCS; 2-D ones go through it first.
    const Affine map = polyline.is3d ? toWorld : Compose(toWorld, OcsToWorld(entity.normal));
    AddPath(BulgePath(vertices, polyline.closed), map);
  }

  // The attributes stand in the reference's parent space, on each copy of an array.
  void AddShape(const Insert& insert, const Entity& entity, const Affine& toWorld) {
    constexpr int kInvisible = 1;
    // Returning before GridOf means a reference without attributes never reaches CopiesToExpand,
    // so a huge array of that kind raises nothing here.
    if (insert.attributes.empty()) return;
    const Grid grid = GridOf(insert, entity.normal);
    const std::size_t copies = grid.CopiesToExpand();
    for (std::size_t k = 0; k < copies; ++k) {
      // Composing with a pure translation adds the copy's offset in the parent space before
      // toWorld maps it.
      const Affine copy = Compose(toWorld, Shifted(Affine{}, grid.Offset(k)));
      for (const Entity& attribute : insert.attributes) {
        const auto* groups = std::get_if<OtherEntity>(&attribute.shape);
        // An attribute kept as groups is hidden when the integer in its group 70 has bit 1 set;
        // for example, "9" is hidden because 9 & 1 = 1. Attributes of any other kind are always
        // added.
        const bool invisible = groups != nullptr &&
                               std::any_of(groups->groups.begin(), groups->groups.end(), [](const dxf::Group& g) {
                                 return g.code == 70 && (std::atoi(g.value.c_str()) & kInvisible) != 0;
                               });
        // Add dispatches again, so each visible attribute is drawn by its own overload under the
        // copy's map.
        if (!invisible) Add(attribute, copy);
      }
    }
  }

  void AddShape(const Text& text, const Entity& entity, const Affine& toWorld) {
    // Text space is turned and moved within the OCS plane by PlaneFrame, then mapped by the OCS
    // and toWorld. The height stays a separate field and is not part of the frame.
    const Affine frame = Compose(toWorld, Compose(OcsToWorld(entity.normal), PlaneFrame(text.position, text.rotation)));
    out_.texts.push_back({frame, text.height, text.value});
  }

  void AddShape(const OtherEntity& other, const Entity& entity, const Affine& toWorld) {
    AddGroupShape(entity, other, toWorld, out_);
  }

  WorldShape& out_;
};

// The pieces of the paths from index first on, and the texts from firstText on.
std::size_t PiecesSince(const WorldShape& shape, std::size_t first, std::size_t firstText) {
  // Each new text adds one to the count, on top of the pieces in every path from index first
  // onward.
  std::size_t count = shape.texts.size() - firstText;
  for (std::size_t i = first; i < shape.paths.size(); ++i) count += shape.paths[i].pieces.size();
  return count;
}

}  // namespace

Grid GridOf(const Insert& insert, Vec3 normal) {
  Grid grid;
  // Counts below 1 are raised to 1, so a zero or negative count still places one copy.
  grid.columns = std::max(insert.columns, 1);
  grid.rows = std::max(insert.rows, 1);
  // Along the reference's turned axes in its OCS, not scaled.
  const Affine ocs = OcsToWorld(normal);
  const double c = std::cos(insert.rotation);
  const double s = std::sin(insert.rotation);
  // Example: a rotation of π/2 with column spacing 5 gives column = OCS (0, 5, 0), and row spacing
  // r gives row = OCS (-r, 0, 0).
  grid.column = MapVector(ocs, {c * insert.columnSpacing, s * insert.columnSpacing, 0.0});
  grid.row = MapVector(ocs, {-s * insert.rowSpacing, c * insert.rowSpacing, 0.0});
  return grid;
}

// Each factor is cast before the multiply, so the product is formed in size_t rather than in int.
std::size_t Grid::Copies() const { return static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows); }

std::size_t Grid::CopiesToExpand() const {
  // The check runs before any copy is made, so a refused array adds nothing.
  if (Copies() > kMaxArrayCopies) {
    throw ExpansionLimit("the array has more than " + std::to_string(kMaxArrayCopies) + " copies");
  }
  return Copies();
}

Vec3 Grid::Offset(std::size_t k) const {
  const auto perRow = static_cast<std::size_t>(columns);
  // Copy k sits in column k % columns and row k / columns. With 3 columns, k = 7 is column 1 of
  // row 2.
  return column * static_cast<double>(k % perRow) + row * static_cast<double>(k / perRow);
}

double Grid::Reach(Vec3 d) const {
  // Along d, the farthest copy uses either no steps or all columns-1 (or rows-1) steps, whichever
  // gives the larger dot product. Example: 4 columns stepping (2, 0, 0) with d = (1, 0, 0) give 6;
  // with d = (-1, 0, 0) they give 0.
  return std::max(0.0, (columns - 1) * Dot(d, column)) + std::max(0.0, (rows - 1) * Dot(d, row));
}

Box3 Grid::Widened(const Box3& box) const {
  const Vec3 alongColumns = column * (columns - 1.0);
  const Vec3 alongRows = row * (rows - 1.0);
  Box3 out = box;
  // Pointers to members let one loop body handle x, y and z in turn.
  constexpr double Vec3::*kAxes[] = {&Vec3::x, &Vec3::y, &Vec3::z};
  for (const auto axis : kAxes) {
    // On each axis, min takes the negative parts of the full column and row spans and max takes
    // the positive parts, so the box reaches the array's extreme corners.
    out.min.*axis += std::min(0.0, alongColumns.*axis) + std::min(0.0, alongRows.*axis);
    out.max.*axis += std::max(0.0, alongColumns.*axis) + std::max(0.0, alongRows.*axis);
  }
  return out;
}

Affine Shifted(const Affine& map, Vec3 offset) {
  Affine shifted = map;
  shifted.origin = map.origin + offset;
  return shifted;
}

Path BulgePath(const std::vector<OcsVertex>& vertices, bool closed) {
  Path path;
  // A lone vertex becomes a point piece and its closed flag is ignored; an empty list gives an
  // empty path.
  if (vertices.size() == 1) path.pieces.emplace_back(vertices.front().point);
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    // The bulge comes from the segment's start vertex, so n open vertices give n-1 pieces.
    path.pieces.push_back(BulgePiece(vertices[i].point, vertices[i + 1].point, vertices[i].bulge));
  }
  if (closed && vertices.size() > 1) {
    // The closing piece uses the last vertex's bulge and brings the count to n.
    path.pieces.push_back(BulgePiece(vertices.back().point, vertices.front().point, vertices.back().bulge));
  }
  return path;
}

// Each call builds a fresh OwnShapes over out, which then appends to whatever out already holds.
void AddOwnShape(const Entity& entity, const Affine& toWorld, WorldShape& out) { OwnShapes(out).Add(entity, toWorld); }

std::optional<Placement> PlacementOf(const Entity& entity, const Drawing& drawing) {
  // A non-empty dimension block name takes priority: that block is placed as it is, with one copy.
  // A missing block gives nullopt.
  if (const std::string name = DimensionBlockName(entity); !name.empty()) {
    const auto found = drawing.blocks.find(name);
    if (found == drawing.blocks.end()) return std::nullopt;
    return Placement{&found->second, Affine{}, Grid{}};
  }
  const auto* insert = std::get_if<Insert>(&entity.shape);
  if (insert == nullptr) return std::nullopt;
  const auto found = drawing.blocks.find(insert->blockName);
  if (found == drawing.blocks.end()) return std::nullopt;
  const Block& block = found->second;
  // The block pointer refers into drawing.blocks, which keeps ownership; the map and the grid both
  // use the entity's own normal.
  return Placement{&block, InsertToParent(*insert, entity.normal, block.basePoint), GridOf(*insert, entity.normal)};
}

WorldShape ToWorld(const Entity& entity, const Drawing& drawing, std::size_t pieceBudget) {
  WorldShape shape;
  // Depth first with an explicit stack, so nesting depth costs no call stack. Expanding a
  // block opens it until a marker below its members closes it again; a reference to an open
  // block (a block that contains itself) stops there.
  struct Item {
    const Entity* entity = nullptr;
    Affine toWorld;
    const Block* closes = nullptr;  // a marker: the block's members are done
  };
  // Counts how many times each block appears on the current expansion path; it is raised when a
  // block's members are pushed and lowered when its marker is popped.
  std::unordered_map<const Block*, int> open;
  std::vector<Item> stack{{&entity, Affine{}, nullptr}};
  std::size_t pieces = 0;
  while (!stack.empty()) {
    // The item is copied before pop_back, because a reference to the back element would no longer
    // be valid after the pop.
    const Item item = stack.back();
    stack.pop_back();
    if (item.closes != nullptr) {
      --open[item.closes];
      continue;
    }
    const std::size_t paths = shape.paths.size();
    const std::size_t texts = shape.texts.size();
    AddOwnShape(*item.entity, item.toWorld, shape);
    // Only what this entity appended is counted, so pieces stays a running total across the whole
    // walk.
    pieces += PiecesSince(shape, paths, texts);
    // The check follows each entity, so the output can exceed the budget by one entity's pieces
    // before the throw.
    if (pieces > pieceBudget) {
      throw ExpansionLimit("the block reference expands to more than " + std::to_string(pieceBudget) + " pieces");
    }
    const std::optional<Placement> placement = PlacementOf(*item.entity, drawing);
    // A block that is already open would contain itself, so the reference adds only its own shape
    // (its attributes) and is not expanded.
    if (!placement || open[placement->block] > 0) continue;
    ++open[placement->block];
    // The marker is pushed below the members, so it pops only after they and everything they push
    // have been handled.
    stack.push_back({nullptr, Affine{}, placement->block});
    const std::vector<Entity>& members = placement->block->entities;
    // Copies and members are both pushed in reverse, so they pop in forward order: copy 0's first
    // member comes first. An oversized array throws here, before anything is pushed.
    for (std::size_t k = placement->grid.CopiesToExpand(); k-- > 0;) {
      // The block maps into its parent at the copy's offset, then through the referencing entity's
      // own map to world.
      const Affine blockToWorld = Compose(item.toWorld, Shifted(placement->toParent, placement->grid.Offset(k)));
      for (auto member = members.rbegin(); member != members.rend(); ++member) {
        stack.push_back({&*member, blockToWorld, nullptr});
      }
    }
  }
  return shape;
}

double TextWidth(const TextRun& text) {
  // Example: "ab" followed by one two-byte character, at height 2, has 3 code points, so the width
  // is 0.6·2·3 = 3.6.
  return kCharacterWidth * text.height * static_cast<double>(CodePointCount(text.value));
}

Path TextOutline(const TextRun& text) {
  // The negated comparison also treats a NaN height as having no height.
  if (text.value.empty() || !(text.height > 0.0)) return Path{{text.frame.origin}};
  const double width = TextWidth(text);
  const Vec3 corners[] = {{0.0, 0.0, 0.0}, {width, 0.0, 0.0}, {width, text.height, 0.0}, {0.0, text.height, 0.0}};
  Path box;
  for (std::size_t i = 0; i < 4; ++i) {
    // The four corners in text space go through the frame, and the modulo closes the box from the
    // last corner back to the first.
    box.pieces.emplace_back(Segment3{MapPoint(text.frame, corners[i]), MapPoint(text.frame, corners[(i + 1) % 4])});
  }
  return box;
}

std::vector<Path> Outline(const WorldShape& shape) {
  std::vector<Path> paths = shape.paths;
  // Paths come first, then one outline per text in the order of the texts.
  for (const TextRun& text : shape.texts) paths.push_back(TextOutline(text));
  return paths;
}

}  // namespace zelm::simcad
