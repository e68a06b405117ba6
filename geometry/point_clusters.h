#pragma once
// Points grouped where they meet: two points whose coordinates differ by less than tol on
// both axes are in one cluster, and so are the points of a chain of such pairs. Every point
// near a given one is then in its cluster, which lies in one stretch of memory; callers
// apply their own test to its members. The clusters are laid out along a space-filling
// (Morton) curve over the points' box, so that clusters near in the plane are near in
// memory. A point with a coordinate that is not finite is near nothing: a cluster of its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "geometry/points.h"

namespace zelm {

class PointClusters {
 public:
  PointClusters() = default;
  // Point i is pointOf(i), for i below count.
  PointClusters(std::size_t count, const std::function<TAcadPoint(std::uint32_t)>& pointOf, double tol);

  std::size_t PointCount() const { return clusterOf_.size(); }
  std::size_t ClusterCount() const { return start_.empty() ? 0 : start_.size() - 1; }
  std::uint32_t ClusterOf(std::uint32_t point) const { return clusterOf_[point]; }
  // The points of cluster c (ascending along the curve, then by id), or of the cluster of
  // a point; the point itself is among them.
  std::span<const std::uint32_t> Cluster(std::uint32_t c) const {
    return {members_.data() + start_[c], members_.data() + start_[c + 1]};
  }
  std::span<const std::uint32_t> Around(std::uint32_t point) const { return Cluster(clusterOf_[point]); }

 private:
  std::vector<std::uint32_t> clusterOf_;  // per point
  std::vector<std::uint32_t> start_;      // per cluster, and one past the last: its members' range
  std::vector<std::uint32_t> members_;    // points grouped by cluster, the clusters in curve order
};

}  // namespace zelm
