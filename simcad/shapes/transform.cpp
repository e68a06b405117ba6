/*
 * Builds and applies affine maps stored as the images of the unit axes plus an origin. MapVector
 * weights the three axis images by a vector's components, and MapPoint adds the origin to that.
 * Compose sends inner's axes and origin through outer. OcsToWorld, InsertToParent and PlaneFrame
 * build frames that callers chain with Compose, so every chain is read right to left.
 */
#include "simcad/shapes/transform.h"

#include <cmath>

#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;

// The origin is added only for points; MapVector leaves it out, so directions ignore translation.
Vec3 MapPoint(const Affine& map, Vec3 point) { return map.origin + MapVector(map, point); }

Vec3 MapVector(const Affine& map, Vec3 vector) { return map.x * vector.x + map.y * vector.y + map.z * vector.z; }

Affine Compose(const Affine& outer, const Affine& inner) {
  // The result maps p to outer(inner(p)): inner's axis images are directions and go through
  // MapVector, while its origin is a point and goes through MapPoint.
  return {MapVector(outer, inner.x), MapVector(outer, inner.y), MapVector(outer, inner.z),
          MapPoint(outer, inner.origin)};
}

Affine OcsToWorld(Vec3 normal) {
  constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
  Vec3 az = Normalized(normal);
  // Normalized leaves a zero vector at zero, so a zero normal is replaced with world Z here before
  // any cross product uses it.
  if (az == Vec3{}) az = kWorldZ;
  // Example: a normal of (0.01, 0, 0.99995) has |x| and |y| below 1/64, so world Y is crossed with
  // it instead of world Z, which would give a nearly zero vector.
  const bool nearWorldZ = std::abs(az.x) < kArbitraryAxisLimit && std::abs(az.y) < kArbitraryAxisLimit;
  const Vec3 ax = Normalized(Cross(nearWorldZ ? Vec3{0.0, 1.0, 0.0} : kWorldZ, az));
  // az and ax are unit vectors at right angles, so their cross product is already unit length and
  // completes a right-handed frame.
  const Vec3 ay = Normalized(Cross(az, ax));
  return {ax, ay, az, {}};
}

Affine InsertToParent(const Insert& insert, Vec3 normal, Vec3 basePoint) {
  const double c = std::cos(insert.rotation);
  const double s = std::sin(insert.rotation);
  // The columns are the scaled x and y axes turned by rotation about z. With scale (2, 1, 1) and
  // rotation 0, x maps to (2, 0, 0).
  Affine local{{insert.scale.x * c, insert.scale.x * s, 0.0},
               {-insert.scale.y * s, insert.scale.y * c, 0.0},
               {0.0, 0.0, insert.scale.z},
               {}};
  // The origin is chosen so that basePoint lands on insert.position: MapVector(local, basePoint) +
  // origin = position.
  local.origin = insert.position - MapVector(local, basePoint);
  // Local is applied first and the OCS frame last, so the scale and rotation happen in the
  // reference's own plane.
  return Compose(OcsToWorld(normal), local);
}

Affine PlaneFrame(Vec3 origin, double rotation) {
  const double c = std::cos(rotation);
  const double s = std::sin(rotation);
  return {{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}, origin};
}

}  // namespace zelm::simcad
