#include "devpanel/panel.h"

#include <iterator>

namespace zelm {
namespace {

constexpr ProbeSteps kAll{true, true, true, false};
constexpr ProbeSteps kLogOnly{true, false, false, false};
constexpr ProbeSteps kLogFront{true, false, true, false};
constexpr ProbeSteps kNone{false, false, false, false};

const PanelHandler kHandlers[] = {
    {"Button2Click", "Caption", kLogOnly, ShowApplicationNames},
    {"Button3Click", "ZOOM ALL", kLogFront, ZoomAllByCommand},
    {"Button4Click", "IDコマンド", kAll, IdentifyPoint},
    {"Button5Click", "GetPoint", kAll, PickPoint},
    {"Button6Click", "GetEntity", kAll, PickEntity},
    {"Button7Click", "SelectOnScreen", kAll, SelectOnScreenProbe},
    {"Button8Click", "SelectAll", kLogOnly, SelectAllProbe},
    {"Button9Click", "AddCircle", kLogFront, ViewCircle},
    {"Button10Click", "開いて閉じる", kLogFront, OpenAndClose},
    {"Button11Click", "SelectFence", kLogFront, FenceSelection},
    {"Button12Click", "SelectCross", kLogFront, CrossingSelection},
    {"Button13Click", "GetBoundingBox", kAll, RectangleAround},
    {"Button14Click", "ZOOM ALL", kLogFront, ZoomAllByMethod},
    {"Button15Click", "２点間の角度、距離", kAll, AngleAndDistance},
    {"Button16Click", "閉領域内の座標", kAll, PointInRegion},
    {"Button17Click", "Z_ELMAR", kAll, StraightOffset},
    {"Button18Click", "LWP-ZELM", kAll, ChordOffset},
    {"Button19Click", "2円、円弧の交点", kAll, CrossingMarkers},
    {"Button20Click", "取得確認", kAll, ReadingCheck},
    {"Button21Click", "円弧の周長", kAll, ArcPerimeter},
    {"Button22Click", "OUTLINE", kAll, PolylineContour},
    {"Button24Click", "3.オフセット２", kAll, OffsetTwo},
    {"Button25Click", "Z-ELMAR-2A", kAll, OffsetTwoA},
    {"Button26Click", "OUTLINE-2", kAll, SelectionContour},
    {"Button27Click", "OUTLINE", {false, true, true, true}, EarlyBoundaryOutline},
    {"button100Click", "button100", kNone, NamedSelectionSet},
    {"button101Click", "button101", kNone, LispCallWithHandle},
    {"Button31Click", "Angle3P", kAll, AngleOfThreePoints},
};

}  // namespace

std::span<const PanelHandler> PanelHandlers() { return kHandlers; }

const PanelHandler* FindPanelHandler(std::string_view name) {
  for (const PanelHandler& h : kHandlers)
    if (name == h.name) return &h;
  return nullptr;
}

}  // namespace zelm
