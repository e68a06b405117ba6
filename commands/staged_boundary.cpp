/*
 * Computes the frame, the typed LISP and command texts, and the frame-versus-outline test that
 * StagedBoundary::Run uses. Run drives the CAD in a fixed order. erased_ records that a fence
 * erase is waiting for its restore, and frame_ holds the frame polyline. On any exception from Run
 * or DeleteFrame, Recover undoes whichever of these is set and the error is rethrown. On success
 * Run leaves the frame in model space, so DeleteFrame must follow.
 */
#include "commands/staged_boundary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/automation_points.h"

namespace zelm {

// Worked case: a box 0..100 by 0..40 gives a frame -5..105 by -2..42; a box of zero width gets no
// margin in x.
std::vector<double> FrameCorners(const Box& box) {
  const double m = 0.05;
  const double dx = box.Width(), dy = box.Height();
  return {box.minX - m * dx, box.minY - m * dy, box.maxX + m * dx, box.minY - m * dy,
          box.maxX + m * dx, box.maxY + m * dy, box.minX - m * dx, box.maxY + m * dy};
}

// For that box the pick point is halfway between (0,0) and (-5,-2), which is (-2.5,-1): outside
// the box and inside the frame.
Variant BoundaryPickPoint(const Box& box, const std::vector<double>& frame) {
  return MidPoint(AutomationPoint(box.minX, box.minY, 0.0), AutomationPoint(frame[0], frame[1], 0.0));
}

std::string FenceText(const std::vector<double>& f) {
  std::string text = "(setq ssf (ssget \"_F\" (list ";
  // Corner 0 comes again at the end, so the fence runs along all four sides of the frame.
  for (int k : {0, 1, 2, 3, 0}) text += "(list " + NumberText(f[2 * k]) + " " + NumberText(f[2 * k + 1]) + ")";
  return text + ")))(princ)\r";
}

std::string BoundaryText(const Variant& point) {
  // The second empty return ends the point prompts of -BOUNDARY after the one point.
  return "-BOUNDARY\r" + NumberText(point[0].ToDouble()) + "," + NumberText(point[1].ToDouble()) + "\r\r";
}

bool IsFrameSized(double area, const Box& box) {
  const std::vector<double> f = FrameCorners(box);
  // Width times height of the frame is 1.21 times the box's area; for the 100 by 40 box that is
  // 110 × 44 = 4840.
  const double frameArea = (f[2] - f[0]) * (f[5] - f[1]);
  // Far from the origin the CAD's sum over the corners loses what its products round away
  // (a few units in the last place of coordinate squared); besides, a millionth of the frame.
  double reach = 0.0;
  for (const double c : f) reach = std::max(reach, std::fabs(c));
  // For that frame the tolerance is 0.00484 plus about 2e-11, so any area from 4839.99516 up
  // counts as frame-sized.
  const double rounding = 1e-6 * frameArea + 8 * std::numeric_limits<double>::epsilon() * reach * reach;
  return area >= frameArea - rounding;
}

// The strict > keeps the first of equal areas, and `frame` is overwritten, so it ends on the last
// frame-sized one. Because `largest` starts at 0, an area of zero or below is never kept.
BoundaryChoice ChooseBoundary(const std::vector<double>& areas, const Box& box) {
  BoundaryChoice choice;
  double largest = 0.0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (!IsFrameSized(areas[i], box)) {
      if (areas[i] > largest) {
        largest = areas[i];
        choice.keep = static_cast<int>(i);
      }
    } else {
      choice.frame = static_cast<int>(i);
    }
  }
  return choice;
}

void StagedBoundary::SingleCancel() { ctx_.cad.SendEscapes(ctx_.document, ctx_.cadWindow, 1, 0); }

// Two separate try blocks, so a failure while restoring the erased entities still lets the frame
// be deleted. frame_ is emptied before Delete, so a second call does not delete it again.
void StagedBoundary::Recover() noexcept {
  try {
    if (erased_) {
      // A command left running would take the restore text as its input.
      SingleCancel();
      ctx_.document.Call("SendCommand", kFenceRestoreText);
      erased_ = false;
    }
  } catch (const std::exception&) {
  }
  try {
    if (!frame_.IsEmpty()) {
      const Variant frame = std::move(frame_);
      frame_ = Variant();
      frame.Call("Delete");
    }
  } catch (const std::exception&) {
  }
}

BoundaryOutcome StagedBoundary::Run(const std::function<void(double)>& onArea) {
  const std::vector<double> frame = FrameCorners(box_);
  // The fence selection is made before the frame polyline exists, so the erase and the later
  // restore never touch the frame.
  ctx_.document.Call("SendCommand", FenceText(frame));
  try {
    ctx_.document.Call("SendCommand", std::string(kFenceEraseText));
    // Only now: the restore text brings back whatever the CAD erased last, which must be ours.
    erased_ = true;

    Variant vertices = Variant::DoubleArray(frame);
    frame_ = ctx_.document.Get("ModelSpace").Call("AddLightWeightPolyline", Ref(vertices));
    frame_.Put("Closed", true);

    Variant lower = AutomationPoint(frame[0], frame[1], 0.0);
    Variant upper = AutomationPoint(frame[4], frame[5], 0.0);
    ctx_.application.Call("zoomWindow", Ref(lower), Ref(upper));
    ctx_.document.Call("Regen", 0);

    // The new boundaries are read as the model-space items from index `before` up to `after` - 1.
    const std::int32_t before = ctx_.document.Get("ModelSpace").Get("Count").ToInt();
    const Variant pick = BoundaryPickPoint(box_, frame);
    // The cancel before the text keeps a running command from taking it as input; the cancel after
    // ends whatever -BOUNDARY left open.
    SingleCancel();
    ctx_.document.Call("SendCommand", BoundaryText(pick));
    SingleCancel();

    const std::int32_t after = ctx_.document.Get("ModelSpace").Get("Count").ToInt();
    std::vector<std::string> handles;
    for (std::int32_t i = 0; i < after - before; ++i)
      handles.push_back(ctx_.document.Get("ModelSpace").Call("Item", before + i).Get("Handle").ToString());

    ctx_.application.Call("ZoomPrevious");
    // erased_ is cleared only after the restore text has been sent, so an error before this point
    // still restores.
    ctx_.document.Call("SendCommand", std::string(kFenceRestoreText));
    erased_ = false;

    BoundaryOutcome outcome{after - before, false, Variant()};
    // When no boundary was added, the outcome is returned with outlined false and an empty
    // outline.
    if (handles.empty()) return outcome;
    std::vector<double> areas;
    std::vector<Variant> boundaries;
    for (const std::string& h : handles) {
      Variant handle = h;
      boundaries.push_back(ctx_.document.Call("HandleToObject", Ref(handle)));
      areas.push_back(boundaries.back().Get("Area").ToDouble());
      if (onArea) onArea(areas.back());
    }
    const BoundaryChoice choice = ChooseBoundary(areas, box_);
    outcome.outlined = choice.keep >= 0;
    if (outcome.outlined) outcome.outline = boundaries[static_cast<std::size_t>(choice.keep)];
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const int r = static_cast<int>(i);
      // Worked case: areas {4840, 900, 1200} for the 100 by 40 box give frame 0 and keep 2, so
      // items 0 and 1 are deleted. With no keep, only the frame-sized one goes.
      if ((choice.frame >= 0 && r == choice.frame) || (choice.keep >= 0 && r != choice.keep)) {
        Variant handle = handles[i];
        ctx_.document.Call("HandleToObject", Ref(handle)).Call("Delete");
      }
    }
    return outcome;
  } catch (...) {
    Recover();
    throw;
  }
}

// Deletes through frame_ without checking whether it is empty; after a failure, Recover restores
// the erased entities before the error goes on.
void StagedBoundary::DeleteFrame() {
  try {
    frame_.Call("Delete");
    frame_ = Variant();
  } catch (...) {
    Recover();
    throw;
  }
}

}  // namespace zelm
