#pragma once
// Single-linkage clustering of points at a fixed distance: points within eps of each other, also
// through chains of such points, become one vertex.

#include <cstdint>
#include <vector>

#include "simcad/shapes/shape_types.h"

namespace zelm::simcad::boundary {

struct Clusters {
  std::vector<std::uint32_t> vertex_of;  // per point
  std::uint32_t count = 0;
};

// Vertices are numbered in the order of their lowest point, so a vertex can take its position
// from its first point. A k-d tree over the points is walked against itself: pairs of boxes
// farther apart than eps are passed over, and a pair whose farthest points are within eps joins
// all their points at once. So the work stays O(k log k) also when thousands of crossings fall
// on one spot, where comparing each point with its neighbours would cost k².
Clusters ClusterPoints(const std::vector<Vec2>& points, double eps);

}  // namespace zelm::simcad::boundary
