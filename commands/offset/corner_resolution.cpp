/*
 * Trims each pair of neighbouring offset segments at their crossing, with the last segment paired
 * with the first. Every trim reads the untrimmed offsets (stpt1, edpt1, stang1, edang1) and writes
 * only the working copies (stpt2, edpt2, stang2, edang2), which are then copied over the offset
 * fields. Which end of an arc gets moved depends on whether its radius grew and on which way the
 * outline turns. DrawOffsetSegments reads the offset fields, so it shows trimmed segments only
 * after ResolveCorners has run.
 */
#include "commands/offset/corner_resolution.h"

#include <charconv>
#include <cstring>
#include <string>

#include "commands/offset/offset_texts.h"
#include "commands/offset/offset_tolerances.h"
#include "geometry/arcs.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

// Equal radii count as grown, so an unchanged radius is treated like a grown one.
bool Grows(const FArcEnt& arc) { return arc.hankei0 <= arc.hankei1; }

// An arc runs with the outline when the polyline reaches it at its stored start.
bool RunsWithOutline(const FArcEnt& arc, bool counterClockwise) { return Grows(arc) == counterClockwise; }

// The entry end is where the outline reaches the arc: the stored start when the arc runs with the
// outline (for example, a grown arc on a counter-clockwise outline), otherwise the stored end. The
// angle is recomputed from the centre so the point and the angle stay consistent.
void MoveEntryEnd(FArcEnt& arc, bool counterClockwise, const FPoint2d& x) {
  if (RunsWithOutline(arc, counterClockwise)) {
    arc.stpt2 = x;
    arc.stang2 = DirectionAngle(arc.center, x);
  } else {
    arc.edpt2 = x;
    arc.edang2 = DirectionAngle(arc.center, x);
  }
}

// Mirror of MoveEntryEnd: this moves the end by which the outline leaves the arc.
void MoveExitEnd(FArcEnt& arc, bool counterClockwise, const FPoint2d& x) {
  if (RunsWithOutline(arc, counterClockwise)) {
    arc.edpt2 = x;
    arc.edang2 = DirectionAngle(arc.center, x);
  } else {
    arc.stpt2 = x;
    arc.stang2 = DirectionAngle(arc.center, x);
  }
}

// At a tangential joint both offsets end on the same point: nothing to trim.
bool EndsMeet(const FPoint2d& a1, const FPoint2d& a2, const FPoint2d& b1, const FPoint2d& b2) {
  constexpr double tol = offset_tolerance::kEndsMeet;
  return IsNear(a1, b1, tol) || IsNear(a1, b2, tol) || IsNear(a2, b1, tol) || IsNear(a2, b2, tol);
}

// The line ahead loses its end and the line after loses its start, both to the crossing. When
// LineIntersection finds no crossing, the corner stays open.
void LineLine(FLineEnt& a, FLineEnt& b) {
  FPoint2d x{};
  if (!LineIntersection(a.stpt1, a.edpt1, b.stpt1, b.edpt1, true, x)) return;
  a.edpt2 = x;
  b.stpt2 = x;
}

void LineArc(FLineEnt& a, FArcEnt& z, bool ccw) {
  if (EndsMeet(a.stpt1, a.edpt1, z.stpt1, z.edpt1)) return;
  FPoint2d x{};
  FPoint2d other{};
  // Only the first crossing found is used; the second one is ignored.
  if (SegmentArcIntersection(a.stpt1, a.edpt1, z.center, z.hankei1, z.stang1, z.edang1, x, other) == 0) return;
  a.edpt2 = x;
  MoveEntryEnd(z, ccw, x);
}

void ArcLine(FArcEnt& w, FLineEnt& b, bool ccw) {
  if (EndsMeet(w.stpt1, w.edpt1, b.stpt1, b.edpt1)) return;
  FPoint2d x{};
  FPoint2d other{};
  if (SegmentArcIntersection(b.stpt1, b.edpt1, w.center, w.hankei1, w.stang1, w.edang1, x, other) == 0) return;
  b.stpt2 = x;
  MoveExitEnd(w, ccw, x);
}

void ArcArc(FArcEnt& w, FArcEnt& z, bool ccw) {
  if (EndsMeet(w.stpt1, w.edpt1, z.stpt1, z.edpt1)) return;
  FPoint2d x{};
  FPoint2d other{};
  if (ArcIntersection(w.center, w.hankei1, w.stang1, w.edang1, z.center, z.hankei1, z.stang1, z.edang1, x, other) == 0)
    return;
  // Two arcs that both shrank keep their ends even when they cross.
  if (!Grows(w) && !Grows(z)) return;
  MoveExitEnd(w, ccw, x);
  MoveEntryEnd(z, ccw, x);
}

// "12:L-A": written in place, as a hundred thousand corners log one line each.
std::string PositionAndTag(std::size_t position, const char* tag) {
  // Up to 20 digits hold any 64-bit position, which leaves 12 bytes in the buffer, so every tag
  // must be 12 characters or fewer. No terminating zero is written, because the string length is
  // passed explicitly.
  char text[32];
  char* end = std::to_chars(text, text + 20, position).ptr;
  const std::size_t tagLength = std::strlen(tag);
  std::memcpy(end, tag, tagLength);
  return std::string(text, static_cast<std::size_t>(end - text) + tagLength);
}

}  // namespace

void ResolveCorners(PickedOutline& outline, DevelopmentLog& log) {
  const bool ccw = outline.counterClockwise;
  const std::size_t count = outline.segments.size();
  // Room for one entry per corner plus the closing entry.
  log.reserve(log.size() + count + 1);
  for (std::size_t d = 0; d < count; ++d) {
    const FLWPIndex& first = outline.segments[d];
    // The last segment pairs with the first to close the ring; a lone segment pairs with itself.
    const FLWPIndex& second = outline.segments[d + 1 < count ? d + 1 : 0];
    const bool firstIsArc = first.arcindex >= 0;
    const bool secondIsArc = second.arcindex >= 0;
    const char* tag = firstIsArc ? (secondIsArc ? offset_text::kArcArc : offset_text::kArcLine)
                                 : (secondIsArc ? offset_text::kLineArc : offset_text::kLineLine);
    log.push_back(PositionAndTag(d, tag));
    if (!firstIsArc && !secondIsArc) LineLine(outline.lines[first.lineindex], outline.lines[second.lineindex]);
    else if (!firstIsArc) LineArc(outline.lines[first.lineindex], outline.arcs[second.arcindex], ccw);
    else if (!secondIsArc) ArcLine(outline.arcs[first.arcindex], outline.lines[second.lineindex], ccw);
    else ArcArc(outline.arcs[first.arcindex], outline.arcs[second.arcindex], ccw);
  }

  // Segments that no corner trimmed take their working copies unchanged, so those copies must
  // already hold the untrimmed offsets.
  for (FLineEnt& line : outline.lines) {
    line.stpt1 = line.stpt2;
    line.edpt1 = line.edpt2;
  }
  for (FArcEnt& arc : outline.arcs) {
    arc.stpt1 = arc.stpt2;
    arc.edpt1 = arc.edpt2;
    arc.stang1 = arc.stang2;
    arc.edang1 = arc.edang2;
  }
  log.push_back(offset_text::kCornersDone);
}

void DrawOffsetSegments(CommandContext& ctx, const PickedOutline& outline) {
  for (const FLineEnt& line : outline.lines) {
    Variant start = AutomationPoint(line.stpt1[0], line.stpt1[1], 0);
    Variant end = AutomationPoint(line.edpt1[0], line.edpt1[1], 0);
    ctx.document.Get("ModelSpace").Call("AddLine", Ref(start), Ref(end));
  }
  for (const FArcEnt& arc : outline.arcs) {
    // Arcs whose radius is zero, negative or NaN are skipped, while every line is drawn, whatever
    // its length.
    if (!(arc.hankei1 > 0)) continue;
    Variant centre = AutomationPoint(arc.center[0], arc.center[1], 0);
    Variant radius = arc.hankei1;
    Variant start = arc.stang1;
    Variant end = arc.edang1;
    ctx.document.Get("ModelSpace").Call("AddArc", Ref(centre), Ref(radius), Ref(start), Ref(end));
  }
}

}  // namespace zelm
