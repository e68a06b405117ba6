#pragma once
// The CAD's boundary command staged around a box of shapes, as OUTLINE and Z_ELMAR's outline
// stage use it: a frame 5 % larger than the box, a fence erase of what crosses the frame, the
// view zoomed to the frame, "-BOUNDARY" at a point between the frame and the box, the view
// and the erased entities restored, and of the new boundaries the largest one below the box's
// area kept.

#include <functional>
#include <string>
#include <vector>

#include "commands/command_context.h"
#include "commands/object_extents.h"
#include "geometry/box.h"

namespace zelm {

// x0, y0 to x3, y3: lower left, lower right, upper right, upper left of the box widened by
// 0.05 of its width and height on each side.
std::vector<double> FrameCorners(const Box& box);
// Halfway between the box's lower-left corner and the frame's.
Variant BoundaryPickPoint(const Box& box, const std::vector<double>& frame);

// The texts typed into the CAD, each with its closing carriage return.
std::string FenceText(const std::vector<double>& frame);
inline constexpr const char* kFenceEraseText =
    "(if (and ssf (> (sslength ssf) 0))(command \"_erase\" ssf \"\"))(princ)\r";
inline constexpr const char* kFenceRestoreText = "(if (and ssf (> (sslength ssf) 0))(command \"_oops\"))(princ)\r";
std::string BoundaryText(const Variant& point);

// The area the boundary traced along the frame has: the frame's, 1.21 times the box's, up to
// the rounding of the CAD's own area computation. An outline of shapes inside the box can be
// as large as the box itself (an axis-parallel rectangle), so only this tells the two apart.
bool IsFrameSized(double area, const Box& box);

// keep: the largest area that is not frame-sized (the first of equal ones); frame: the last
// frame-sized one. -1 where there is none. In a box of zero width or height the frame is a
// line, and every boundary counts as frame-sized.
struct BoundaryChoice {
  int keep = -1;
  int frame = -1;
};
BoundaryChoice ChooseBoundary(const std::vector<double>& areas, const Box& box);

// What the CAD's boundary command left: how many boundaries it added, and whether one of them
// stays as the outline of the shapes, and which.
struct BoundaryOutcome {
  int added = 0;
  bool outlined = false;
  Variant outline;  // the boundary kept; empty when none is
};

class StagedBoundary {
 public:
  StagedBoundary(CommandContext& ctx, const Box& box) : ctx_(ctx), box_(box) {}

  // From the fence selection to the deletion of the boundaries not kept; each boundary's area
  // goes to `onArea` as it is read. An error after the erase puts the erased entities back and
  // deletes the frame before it goes on.
  BoundaryOutcome Run(const std::function<void(double)>& onArea);
  // Deletes the frame polyline; on an error the erased entities come back first.
  void DeleteFrame();

 private:
  void SingleCancel();
  // Undoes the erase and the frame, whatever else fails meanwhile.
  void Recover() noexcept;

  CommandContext& ctx_;
  Box box_;
  bool erased_ = false;
  Variant frame_;
};

}  // namespace zelm
