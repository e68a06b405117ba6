#pragma once
// Polylines for the offset tests and the benchmark, and the pure stages run one after another.

#include <cstdint>
#include <random>
#include <vector>

#include "commands/offset/offset_records.h"
#include "commands/offset/polyline_acquisition.h"

namespace zelm::offset_shapes {

struct Vertex {
  double x = 0, y = 0, bulge = 0;
};

PolylineReading Polyline(const std::vector<Vertex>& vertices, bool closed = true);

// The same outline run the other way: vertices reversed, bulges moved and negated.
PolylineReading Reversed(const PolylineReading& polyline);

// Counter-clockwise unless reversed.
PolylineReading Rectangle20x10();
PolylineReading LShape();        // six lines, one inner corner at (10, 10)
PolylineReading Slot();          // line, half-circle, line, half-circle
PolylineReading NotchedBlock();  // a half-circle notch of radius 5 bitten into the top side
PolylineReading ArcPair(double firstBulge, double secondBulge);  // top side of two arcs meeting at (10, 10)

// A closed, star-shaped polyline of 3 to 12 segments whose arcs all bulge outward; its segments are
// long beside the offset distances the property test uses.
PolylineReading RandomOutwardPolyline(std::mt19937_64& rng, bool counterClockwise);

// A closed wavy ring of n segments, every other one an arc bulging out or in.
PolylineReading WavyRing(int segments);

// A closed band of n segments, all arcs with bulges +0.2 and -0.2 in turn: a shallow zigzag
// to the right and a lower one back. The arcs of each kind lie side by side at one height, so
// a ray from just beyond one of them runs right past all the others.
PolylineReading ZigzagBand(int segments);

// A closed polyline of n segments: a zigzag of arcs with bulges +0.3 and -0.3 in turn between
// the heights 0 and 1 (the widths 0 and 1 when along y), closed by a far edge 5 away. A ray from
// beside any of the arcs along the zigzag crosses nearly all the others.
PolylineReading ArcZigzag(int segments, bool alongY);

// A top side of half-circle bumps between teeth whose tips lie `lift` above the rays that the
// concavity test casts from the bumps, so that every such ray runs through (or just beside)
// every tip; closed below.
PolylineReading BumpsAndTeeth(int bumps, double lift);

// A star polygon that crosses itself everywhere, its sides arcs of random bulge.
PolylineReading CrossingStar(std::mt19937_64& rng, int points, int step);

PolylineReading Scaled(PolylineReading polyline, double factor);

// Random polylines for comparing the two forms of the concavity test: coordinates on a coarse
// grid (so that rays run exactly through vertices and along segments), lines and arcs of every
// bulge, both orientations, self-crossings allowed.
PolylineReading RandomGridPolyline(std::mt19937_64& rng);

// Distance from p to the picked outline, computed independently of the kernel.
double DistanceToOutline(const FPoint2d& p, const PolylineReading& polyline);

// Stages 1 to 3 on a polyline, as the command runs them.
PickedOutline OffsetAndResolve(const PolylineReading& polyline, double distance, DevelopmentLog& log);

}  // namespace zelm::offset_shapes
