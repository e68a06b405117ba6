/*
 * For each block of a drawing, this precomputes the pieces of its own shapes, its placements of
 * other blocks, a bounding box and a nesting depth. It then answers extents and hit walks of block
 * references from that data. Build runs lazily, once, and every query calls it first. Reach gives
 * a block's farthest extent along a direction, going through nested placements and memoizing
 * results in reaches_, and Extents applies it along three axes. Walk visits a reference's pieces
 * mapped to world space, pruning each instance by its mapped bound through the caller's step
 * function.
 */
#include "simcad/shapes/block_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

// The reach of a block with nothing in it, along any direction; it loses to any finite reach under
// max.
constexpr double kNothing = -std::numeric_limits<double>::infinity();

// d·p over the box: the corner farthest along d.
double BoxReach(const Box3& box, Vec3 d) {
  return std::max(d.x * box.min.x, d.x * box.max.x) + std::max(d.y * box.min.y, d.y * box.max.y) +
         std::max(d.z * box.min.z, d.z * box.max.z);
}

// Folds a double into a hash, every bit of it reaching every bit of the result.
std::size_t Mix(std::size_t hash, double value) {
  // Adding 0.0 turns -0.0 into +0.0, so directions that compare equal also hash alike.
  std::uint64_t z = hash + std::bit_cast<std::uint64_t>(value + 0.0) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The direction in a nested space whose reach gives the reach along d in the parent: Lᵀd.
Vec3 Pulled(const Affine& map, Vec3 d) { return {Dot(map.x, d), Dot(map.y, d), Dot(map.z, d)}; }

}  // namespace

// An affine image of a box is the hull of its mapped corners, so the box around the eight corners
// bounds it exactly.
Box3 MappedBox(const Box3& box, const Affine& map) {
  std::optional<Box3> mapped;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 p{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                 (corner & 4) ? box.max.z : box.min.z};
    const Vec3 q = MapPoint(map, p);
    mapped = mapped ? Union(*mapped, Box3{q, q}) : Box3{q, q};
  }
  return *mapped;
}

std::size_t BlockGeometry::ReachKeyHash::operator()(const ReachKey& key) const {
  std::size_t hash = key.block;
  for (const double value : {key.direction.x, key.direction.y, key.direction.z}) {
    hash = Mix(hash, value);
  }
  return hash;
}

BlockGeometry::BlockGeometry(const Drawing& drawing) : drawing_(drawing) {}

void BlockGeometry::Build() {
  if (built_) return;
  built_ = true;
  content_.resize(drawing_.blocks.size());
  std::size_t next = 0;
  // Every block is numbered before any content is filled, because a member may place a block that
  // comes later in the map.
  for (const auto& [name, block] : drawing_.blocks) index_[&block] = next++;
  for (const auto& [block, index] : index_) {
    Content& content = content_[index];
    content.block = block;
    for (const Entity& member : block->entities) {
      AddOwnShape(member, Affine{}, content.own);
      if (const std::optional<Placement> placed = simcad::PlacementOf(member, drawing_)) {
        content.children.push_back({index_.at(placed->block), placed->toParent, placed->grid});
      }
    }
    for (const Path& path : content.own.paths) {
      content.pieces.insert(content.pieces.end(), path.pieces.begin(), path.pieces.end());
    }
    for (const TextRun& text : content.own.texts) {
      const Path outline = TextOutline(text);
      content.pieces.insert(content.pieces.end(), outline.pieces.begin(), outline.pieces.end());
    }
  }

  // Depth first over the block graph with an explicit stack: a reference back to a block on
  // the stack (a block that holds itself) is dropped; a block is finished after all it holds,
  // so its bound and depth come from finished blocks only.
  enum class Mark { New, Open, Done };
  std::vector<Mark> marks(content_.size(), Mark::New);
  struct Frame {
    std::size_t block;
    std::size_t next;
  };
  for (std::size_t root = 0; root < content_.size(); ++root) {
    if (marks[root] != Mark::New) continue;
    std::vector<Frame> stack{{root, 0}};
    marks[root] = Mark::Open;
    while (!stack.empty()) {
      Frame& top = stack.back();
      Content& content = content_[top.block];
      if (top.next < content.children.size()) {
        Child& child = content.children[top.next];
        // Removing the back reference leaves top.next unchanged, so the child that slides into
        // that position is examined next. That placement is gone from every later query as well.
        if (marks[child.block] == Mark::Open) {
          content.children.erase(content.children.begin() + static_cast<std::ptrdiff_t>(top.next));
        } else if (marks[child.block] == Mark::New) {
          ++top.next;
          marks[child.block] = Mark::Open;
          stack.push_back({child.block, 0});
        } else {
          ++top.next;
        }
        continue;
      }
      // Reached only when every child is Done or removed, so the bounds and depths read below are
      // final.
      for (const Piece& piece : content.pieces) {
        const Box3 box = PieceExtents(piece);
        content.bound = content.bound ? Union(*content.bound, box) : box;
      }
      for (const BSpline& spline : content.own.splines) {
        // The box is found from the spline's reach along the six axis directions: the low x is
        // minus the reach along −x.
        const Box3 box{
            {-SplineReach(spline, {-1, 0, 0}), -SplineReach(spline, {0, -1, 0}), -SplineReach(spline, {0, 0, -1})},
            {SplineReach(spline, {1, 0, 0}), SplineReach(spline, {0, 1, 0}), SplineReach(spline, {0, 0, 1})}};
        content.bound = content.bound ? Union(*content.bound, box) : box;
      }
      for (const Child& child : content.children) {
        const Content& nested = content_[child.block];
        // A child without a bound still counts toward depth.
        content.depth = std::max(content.depth, nested.depth + 1);
        if (!nested.bound) continue;
        const Box3 box = child.grid.Widened(MappedBox(*nested.bound, child.toParent));
        content.bound = content.bound ? Union(*content.bound, box) : box;
      }
      marks[top.block] = Mark::Done;
      stack.pop_back();
    }
  }
}

std::optional<BlockGeometry::Placed> BlockGeometry::PlacementOf(const Entity& entity) {
  const std::optional<Placement> placed = simcad::PlacementOf(entity, drawing_);
  if (!placed) return std::nullopt;
  Build();
  return Placed{index_.at(placed->block), placed->toParent, placed->grid};
}

const BlockGeometry::Content& BlockGeometry::At(std::size_t block) {
  Build();
  return content_.at(block);
}

std::size_t BlockGeometry::NestingDepth() {
  Build();
  std::size_t depth = 0;
  for (const Content& content : content_) depth = std::max(depth, content.depth);
  return depth;
}

std::optional<Box3> BlockGeometry::Extents(std::size_t block, const Affine& toWorld, const Grid& grid) {
  constexpr double Vec3::*kAxes[] = {&Vec3::x, &Vec3::y, &Vec3::z};
  Box3 box;
  for (const auto axis : kAxes) {
    // World coordinate i is the dot product of row i with the block-space point plus origin, so
    // the reach along the row is the farthest value on that axis.
    const Vec3 along{toWorld.x.*axis, toWorld.y.*axis, toWorld.z.*axis};  // row of the map
    const double high = Reach(block, along);
    if (high == kNothing) return std::nullopt;
    box.max.*axis = toWorld.origin.*axis + high;
    // The low side uses the reach along the opposite direction: with origin 10 and reach 5 along
    // the negated row, the minimum is 10 − 5 = 5.
    box.min.*axis = toWorld.origin.*axis - Reach(block, along * -1.0);
  }
  return grid.Widened(box);
}

double BlockGeometry::OwnReach(std::size_t block, Vec3 direction) const {
  double reach = kNothing;
  for (const Piece& piece : content_[block].pieces) {
    reach = std::max(reach, PieceReach(piece, direction));
  }
  // A spline's chords lie on it: its own reach is the one that counts.
  for (const BSpline& spline : content_[block].own.splines) reach = std::max(reach, SplineReach(spline, direction));
  return reach;
}

std::optional<double> BlockGeometry::KnownReach(std::size_t block, Vec3 direction) {
  const auto found = reaches_.find({block, direction});
  if (found != reaches_.end()) return found->second;
  // Once reaches_ holds kMaxKeptReaches entries, a new key is not worked out. The block's bound
  // along the direction is returned instead, which may reach past the content, and a block with no
  // bound gives kNothing.
  if (reaches_.size() < kMaxKeptReaches) return std::nullopt;
  const std::optional<Box3>& bound = content_[block].bound;
  return bound ? BoxReach(*bound, direction) : kNothing;
}

double BlockGeometry::Reach(std::size_t root, Vec3 direction) {
  Build();
  if (const std::optional<double> known = KnownReach(root, direction)) return *known;
  // reach(B, d) = max(own pieces along d, over placements: d·origin + reach(C, Lᵀd)), each
  // (block, direction) worked out once, with an explicit stack.
  struct Frame {
    std::size_t block;
    Vec3 direction;
    std::size_t next;
    double best;
  };
  std::vector<Frame> stack{{root, direction, 0, OwnReach(root, direction)}};
  // Build removed every back reference, so this stack cannot cycle and always empties.
  while (true) {
    Frame& top = stack.back();
    const std::vector<Child>& children = content_[top.block].children;
    if (top.next < children.size()) {
      // next is advanced before a child is pushed, so when the child's frame pops, the parent
      // finds that child at next − 1.
      const Child& child = children[top.next++];
      const Vec3 pulled = Pulled(child.toParent, top.direction);
      if (const std::optional<double> known = KnownReach(child.block, pulled)) {
        // d·(Lp + o) = (Lᵀd)·p + d·o, so a placement adds its origin's projection, plus the grid's
        // extra reach, to the child's reach along Lᵀd.
        top.best = std::max(top.best,
                            Dot(top.direction, child.toParent.origin) + child.grid.Reach(top.direction) + *known);
      } else {
        stack.push_back({child.block, pulled, 0, OwnReach(child.block, pulled)});
      }
      continue;
    }
    const double reach = top.best;
    reaches_[{top.block, top.direction}] = reach;
    stack.pop_back();
    if (stack.empty()) return reach;
    Frame& parent = stack.back();
    const Child& child = content_[parent.block].children[parent.next - 1];
    parent.best = std::max(parent.best,
                           Dot(parent.direction, child.toParent.origin) + child.grid.Reach(parent.direction) + reach);
  }
}

namespace {

struct Instance {
  std::size_t block;
  Affine toWorld;
};

// Instances match only on exact matrix equality, so two routes to one placement merge only when
// their composed maps agree exactly.
struct InstanceEqual {
  bool operator()(const Instance& a, const Instance& b) const { return a.block == b.block && a.toWorld == b.toWorld; }
};

struct InstanceHash {
  std::size_t operator()(const Instance& frame) const {
    std::size_t hash = frame.block;
    const Affine& m = frame.toWorld;
    for (const Vec3& v : {m.x, m.y, m.z, m.origin}) {
      for (const double value : {v.x, v.y, v.z}) hash = Mix(hash, value);
    }
    return hash;
  }
};

}  // namespace

bool BlockGeometry::Walk(std::size_t root, const Affine& toWorld, const std::function<Step(const Box3&)>& step,
                         const std::function<bool(const Piece&)>& visit, const Grid& grid) {
  Build();
  const auto decide = [&](std::size_t block, const Affine& map) {
    const std::optional<Box3>& bound = content_[block].bound;
    return bound ? step(MappedBox(*bound, map)) : Step::Skip;
  };
  // The same block placed the same way again (nesting that reaches one place by many roads)
  // shows nothing new: it is walked once.
  std::unordered_set<Instance, InstanceHash, InstanceEqual> walked;
  std::vector<Instance> stack;
  // Each grid copy is decided on its own: Accept ends the walk with true at once, Enter queues the
  // copy, and Skip drops it.
  for (std::size_t k = grid.CopiesToExpand(); k-- > 0;) {
    const Affine copy = Shifted(toWorld, grid.Offset(k));
    switch (decide(root, copy)) {
      case Step::Skip: break;
      case Step::Accept: return true;
      case Step::Enter: stack.push_back({root, copy}); break;
    }
  }
  std::size_t pieces = 0;
  while (!stack.empty()) {
    const Instance frame = stack.back();
    stack.pop_back();
    // Duplicates are caught when popped, so an instance may be queued more than once but is
    // expanded only once.
    if (!walked.insert(frame).second) continue;
    const Content& content = content_[frame.block];
    pieces += content.pieces.size();
    // The limits count expanded instances and their pieces before any piece is visited, and raise
    // ExpansionLimit rather than return a partial answer.
    if (pieces > kMaxWalkedPieces || walked.size() > kMaxWalkedInstances) {
      throw ExpansionLimit("the block reference has more than " + std::to_string(kMaxWalkedPieces) + " pieces or " +
                           std::to_string(kMaxWalkedInstances) + " nested blocks to examine");
    }
    for (const Piece& piece : content.pieces) {
      if (visit(Mapped(piece, frame.toWorld))) return true;
    }
    for (const Child& child : content.children) {
      for (std::size_t k = child.grid.CopiesToExpand(); k-- > 0;) {
        const Affine map = Compose(frame.toWorld, Shifted(child.toParent, child.grid.Offset(k)));
        switch (decide(child.block, map)) {
          case Step::Skip: break;
          case Step::Accept: return true;
          case Step::Enter: stack.push_back({child.block, map}); break;
        }
      }
    }
  }
  return false;
}

}  // namespace zelm::simcad
