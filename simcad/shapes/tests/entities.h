/*
 * Builders for entities, blocks and drawings used by the shape tests. Both entity makers that take
 * a polyline or a reference end in MakeEntity, so every built entity gets its DXF type text from
 * its shape.
 */
#pragma once
// Building entities and drawings for the shape tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "simcad/drawing.h"

namespace zelm::simcad::testing {

// DxfTypeOf reads the shape before it is moved into the entity; the other order would read a
// moved-from value.
inline Entity MakeEntity(Shape shape, Vec3 normal = kWorldZ, std::uint64_t handle = 0) {
  Entity entity;
  entity.handle = handle;
  entity.dxfType = DxfTypeOf(shape);
  entity.normal = normal;
  entity.shape = std::move(shape);
  return entity;
}

inline Entity MakeLwPolyline(std::vector<LwVertex> vertices, bool closed = false, Vec3 normal = kWorldZ,
                             double elevation = 0.0) {
  LwPolyline polyline;
  polyline.vertices = std::move(vertices);
  polyline.closed = closed;
  polyline.elevation = elevation;
  return MakeEntity(polyline, normal);
}

inline Entity MakeInsert(std::string block, Vec3 position, Vec3 scale = {1.0, 1.0, 1.0}, double rotation = 0.0,
                         Vec3 normal = kWorldZ) {
  return MakeEntity(Insert{std::move(block), position, scale, rotation}, normal);
}

inline Block MakeBlock(std::string name, Vec3 basePoint, std::vector<Entity> entities) {
  return Block{name, basePoint, std::move(entities)};
}

// The name is copied first because the block is moved into the map; a block of an existing name
// replaces the earlier one.
inline void AddBlock(Drawing& drawing, Block block) {
  const std::string name = block.name;
  drawing.blocks[name] = std::move(block);
}

}  // namespace zelm::simcad::testing
