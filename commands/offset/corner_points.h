#pragma once
// Stage 4 of Z_ELMAR: the trimmed offset segments become one vertex list with bulges, open
// corners get rounded joins about the picked vertex, and the list becomes the offset polyline.
// Two neighbouring arcs that neither meet nor cross, and whose picked ends meet start to start
// or end to end, get a join circle at that vertex instead.

#include <functional>
#include <vector>

#include "commands/command_context.h"
#include "commands/offset/offset_records.h"

namespace zelm {

// Receives each join circle as it is found.
using JoinCircleSink = std::function<void(const FPoint2d& centre, double radius)>;

// Two points per segment in segment order, the arcs walked the way the outline runs, with the
// joins between arcs whose picked ends meet end to start.
std::vector<FLWPoint> ListCornerPoints(const PickedOutline& outline, double distance, DevelopmentLog& log,
                                       const JoinCircleSink& addJoinCircle);

// The bulge of the arc about `centre` from `from` to `to` that turns the way the outline runs.
double JoinBulge(const FPoint2d& centre, const FPoint2d& from, const FPoint2d& to, bool counterClockwise);

// Wherever a point does not meet the next one and both were offset from the same picked
// vertex (or one lies on an arc and the other was offset from a vertex), the gap is bridged by
// an arc about that vertex.
void AddRoundedJoins(std::vector<FLWPoint>& points, bool counterClockwise);

// Of a run of coincident points (the list taken as a ring) only the last one stays.
std::vector<FLWPoint> RemoveCoincidentPoints(const std::vector<FLWPoint>& points);

// The whole stage without the drawing: the vertices of the offset polyline.
std::vector<FLWPoint> OffsetPolylinePoints(const PickedOutline& outline, double distance, DevelopmentLog& log,
                                           const JoinCircleSink& addJoinCircle);

// Draws the join circles as they are found and then the offset polyline. Returns false and
// draws no polyline when fewer than two vertices are left or a value is not a finite number.
bool DrawOffsetPolyline(CommandContext& ctx, const PickedOutline& outline, double distance);

}  // namespace zelm
