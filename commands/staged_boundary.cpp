#include "commands/staged_boundary.h"

#include "geometry/automation_points.h"

namespace zelm {

std::vector<double> FrameCorners(const Box& box) {
  const double m = 0.05;
  const double dx = box.Width(), dy = box.Height();
  return {box.minX - m * dx, box.minY - m * dy, box.maxX + m * dx, box.minY - m * dy,
          box.maxX + m * dx, box.maxY + m * dy, box.minX - m * dx, box.maxY + m * dy};
}

Variant BoundaryPickPoint(const Box& box, const std::vector<double>& frame) {
  return MidPoint(AutomationPoint(box.minX, box.minY, 0.0), AutomationPoint(frame[0], frame[1], 0.0));
}

std::string FenceText(const std::vector<double>& f) {
  std::string text = "(setq ssf (ssget \"_F\" (list ";
  for (int k : {0, 1, 2, 3, 0}) text += "(list " + NumberText(f[2 * k]) + " " + NumberText(f[2 * k + 1]) + ")";
  return text + ")))(princ)\r";
}

std::string BoundaryText(const Variant& point) {
  return "-BOUNDARY\r" + NumberText(point[0].ToDouble()) + "," + NumberText(point[1].ToDouble()) + "\r\r";
}

BoundaryChoice ChooseBoundary(const std::vector<double>& areas, double boxArea) {
  BoundaryChoice choice;
  double largest = 0.0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (boxArea > areas[i]) {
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

    const std::int32_t before = ctx_.document.Get("ModelSpace").Get("Count").ToInt();
    const Variant pick = BoundaryPickPoint(box_, frame);
    SingleCancel();
    ctx_.document.Call("SendCommand", BoundaryText(pick));
    SingleCancel();

    const std::int32_t after = ctx_.document.Get("ModelSpace").Get("Count").ToInt();
    std::vector<std::string> handles;
    for (std::int32_t i = 0; i < after - before; ++i)
      handles.push_back(ctx_.document.Get("ModelSpace").Call("Item", before + i).Get("Handle").ToString());

    ctx_.application.Call("ZoomPrevious");
    ctx_.document.Call("SendCommand", std::string(kFenceRestoreText));
    erased_ = false;

    BoundaryOutcome outcome{after - before, 0};
    if (handles.empty()) return outcome;
    std::vector<double> areas;
    for (const std::string& h : handles) {
      Variant handle = h;
      areas.push_back(ctx_.document.Call("HandleToObject", Ref(handle)).Get("Area").ToDouble());
      if (onArea) onArea(areas.back());
    }
    const BoundaryChoice choice = ChooseBoundary(areas, box_.Area());
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const int r = static_cast<int>(i);
      if ((choice.frame >= 0 && r == choice.frame) || (choice.keep >= 0 && r != choice.keep)) {
        Variant handle = handles[i];
        ctx_.document.Call("HandleToObject", Ref(handle)).Call("Delete");
      } else {
        ++outcome.kept;
      }
    }
    return outcome;
  } catch (...) {
    Recover();
    throw;
  }
}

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
