#pragma once
// Turns the read entities into straight segments in LineEnts: polylines are split into
// their pieces, curves into chords of the division angle, thick entities get the edges of
// their extrusion. The command calls ExtrudeLines, ExplodePolylines, ArcsToLines,
// CirclesToLines, EllipsesToLines and ClearEntityLists, in this order.

#include "commands/outline/outline_records.h"

namespace zelm {

// Top, start and end edges of every line with a thickness; the line itself becomes flat.
void ExtrudeLines(OutlineLists& lists);

// Chords of `deg` degrees (the last one shorter) along every arc of ArcEnts.
void ArcsToLines(OutlineLists& lists, double deg);

// A closed chain through the points at deg, 2 deg, ... of every circle, in its own plane.
void CirclesToLines(OutlineLists& lists, double deg);

// Chords of `deg` degrees of parameter along every ellipse, counter-clockwise from the start
// parameter to the end one (through 0 when the end is the smaller); chords shorter than tol
// on every axis are left out.
void EllipsesToLines(OutlineLists& lists, double deg, double tol);

// Empties every entity list except LineEnts and LwpEles.
void ClearEntityLists(OutlineLists& lists);

// p given in the object coordinate system of normal n, in world coordinates.
TAcadPoint OcsToWcs(const TAcadPoint& p, const TAcadPoint& n);

// How many segments the tessellation would hold at the division angle `deg` (> 0), counted
// before any of it is done, so that an angle too small for memory can be refused.
double TessellationSize(const OutlineLists& lists, double deg);

// Straight polyline pieces into LineEnts (with their extrusion edges), bulged ones into
// ArcEnts. The literal form gathers each polyline's vertices by a scan of all vertices;
// the fast one groups them by handle once.
namespace literal {
void ExplodePolylines(OutlineLists& lists);
}
namespace fast {
void ExplodePolylines(OutlineLists& lists);
}

}  // namespace zelm
