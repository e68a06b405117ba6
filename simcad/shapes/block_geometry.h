#pragma once
// Block references sized, picked and drawn from their blocks, never expanded. Each block is
// resolved once into its own pieces and the placements of the blocks it holds; queries follow
// that graph with the transforms, and the reach of a block along a direction is kept per
// block, so the cost follows the file, not the expansion (a block that holds the next one twice,
// 24 levels deep, is 24 blocks here and 16 million copies expanded).

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "simcad/drawing.h"
#include "simcad/shapes/pieces.h"
#include "simcad/shapes/shape_types.h"
#include "simcad/shapes/transform.h"
#include "simcad/shapes/world_shape.h"

namespace zelm::simcad {

// Distinct (block, direction) reaches kept before further ones are taken from the blocks'
// boxes instead: exact reaches cost one visit of a block per direction, and directions
// multiply only where nested references turn by different angles.
inline constexpr std::size_t kMaxKeptReaches = std::size_t{1} << 16;

// Pieces, and placed blocks, a walk through a reference may visit before it gives up
// (ExpansionLimit): large blocks are common, hundreds of thousands of nested placements are not.
inline constexpr std::size_t kMaxWalkedPieces = std::size_t{1} << 22;
inline constexpr std::size_t kMaxWalkedInstances = std::size_t{1} << 18;

class BlockGeometry {
 public:
  struct Child {
    std::size_t block = 0;
    Affine toParent;  // the nested block's space to this block's space
    Grid grid;        // the copies of an array, in this block's space
  };

  struct Content {
    const Block* block = nullptr;
    WorldShape own;             // the block's own curves and texts, in its space
    std::vector<Piece> pieces;  // the same, texts as their outlines
    std::vector<Child> children;
    std::optional<Box3> bound;  // holds all it draws, nested blocks too; nullopt: draws nothing
    std::size_t depth = 1;      // levels of blocks in its deepest chain, itself included
  };

  enum class Step { Skip, Enter, Accept };

  // The drawing must outlive this object, and its blocks must stay as they are.
  explicit BlockGeometry(const Drawing& drawing);

  const Drawing& drawing() const { return drawing_; }

  // The block a reference places, with the map from block space to the reference's parent;
  // nullopt for other entities and references to missing blocks.
  struct Placed {
    std::size_t block = 0;
    Affine toParent;
    Grid grid;
  };
  std::optional<Placed> PlacementOf(const Entity& entity);

  const Content& At(std::size_t block);
  std::size_t BlockCount() const { return drawing_.blocks.size(); }
  // The deepest nesting of blocks (0 without blocks). A block that holds itself, directly
  // or further down, counts without that reference.
  std::size_t NestingDepth();

  // Exact world box of the block placed by toWorld, on every copy of the grid; nullopt when it
  // draws nothing.
  std::optional<Box3> Extents(std::size_t block, const Affine& toWorld, const Grid& grid = {});

  // The largest d·p over everything the block draws; -infinity when it draws nothing.
  double Reach(std::size_t block, Vec3 direction);

  // The pieces of the block placed by toWorld on each copy of the grid, in world coordinates,
  // instance by instance; an instance placed exactly like one already walked is passed over. step decides from an
  // instance's world box (of its bound) whether to skip it, go into it, or accept it whole; visit returns true to
  // stop. Returns true when a visit or an Accept stopped the walk. Raises ExpansionLimit past kMaxWalkedPieces or
  // kMaxWalkedInstances, or for an array of more than kMaxArrayCopies.
  bool Walk(std::size_t block, const Affine& toWorld, const std::function<Step(const Box3&)>& step,
            const std::function<bool(const Piece&)>& visit, const Grid& grid = {});

 private:
  struct ReachKey {
    std::size_t block;
    Vec3 direction;
    friend bool operator==(const ReachKey&, const ReachKey&) = default;
  };
  struct ReachKeyHash {
    std::size_t operator()(const ReachKey& key) const;
  };

  void Build();
  std::optional<double> KnownReach(std::size_t block, Vec3 direction);
  double OwnReach(std::size_t block, Vec3 direction) const;

  const Drawing& drawing_;
  bool built_ = false;
  std::vector<Content> content_;
  std::unordered_map<const Block*, std::size_t> index_;
  std::unordered_map<ReachKey, double, ReachKeyHash> reaches_;
};

// The box of a box's eight corners under the map.
Box3 MappedBox(const Box3& box, const Affine& map);

}  // namespace zelm::simcad
