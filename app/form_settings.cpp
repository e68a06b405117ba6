/*
 * Loads and saves the main window's position, target ProgID, edit texts and check boxes through a
 * ProfileFile, and keeps a restored window on a monitor. LoadFormSettings clamps the stored corner
 * and builds a rectangle of the window's size. PlaceOnScreen moves that rectangle only when it
 * meets no work area, and only then are the other keys read. SaveFormSettings writes the same keys
 * in the same order, which on a first run sets the order of sections and keys in the new file.
 */
#include "app/form_settings.h"

#include <algorithm>
#include <cstdint>

namespace zelm {
namespace {

int Centred(int screen, int window) { return (screen - window) / 2; }

bool Meet(const ScreenRect& a, const ScreenRect& b) {
  // Strict comparisons with right and bottom excluded: rectangles that only share an edge, such as
  // a.right == b.left == 1280, do not meet.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The squared gap between two rectangles; 0 when they touch or meet.
std::int64_t GapSquared(const ScreenRect& a, const ScreenRect& b) {
  // Each axis gives zero when the ranges overlap or touch, else the distance between the facing
  // edges; the squares are summed in 64 bits.
  const std::int64_t dx = std::max({0, a.left - b.right, b.left - a.right});
  const std::int64_t dy = std::max({0, a.top - b.bottom, b.top - a.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

ScreenRect PlaceOnScreen(ScreenRect stored, std::span<const ScreenRect> workAreas) {
  if (workAreas.empty()) return stored;
  for (const ScreenRect& area : workAreas)
    if (Meet(stored, area)) return stored;
  // min_element keeps the first of equal gaps. Example: a 367 by 93 window at (1500, 60) beside
  // areas (0,40)-(1280,1024) and (1280,200)-(3200,1280) is 220 across from the first (48400) and
  // 47 above the second (2209). It is therefore centred on the second, at 1280 + 1553 / 2 = 2056,
  // 200 + 987 / 2 = 693.
  const ScreenRect& nearest = *std::min_element(workAreas.begin(), workAreas.end(), [&](const auto& a, const auto& b) {
    return GapSquared(stored, a) < GapSquared(stored, b);
  });
  const int width = stored.right - stored.left;
  const int height = stored.bottom - stored.top;
  const int left = nearest.left + Centred(nearest.right - nearest.left, width);
  const int top = nearest.top + Centred(nearest.bottom - nearest.top, height);
  return {left, top, left + width, top + height};
}

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
  std::filesystem::path path = executable;
  // "zelm3.exe" becomes "zelm3.ini"; a name without an extension gets ".ini" appended.
  return path.replace_extension(".ini");
}

WindowPosition LoadFormSettings(const ProfileFile& ini, ScreenSize screen, std::span<const ScreenRect> workAreas,
                                ScreenSize windowSize, FormControls& form, std::string& targetProgId) {
  // No monitor lies this far out; the bound keeps the window's far edges within an int.
  constexpr int kFar = 1 << 24;
  // The default centres on the whole screen, not the work area: (1280 - 367) / 2 = 456. A stored
  // 2147483647 is cut to 16777216 before PlaceOnScreen sees it.
  const int left = std::clamp(ini.ReadInteger("Form", "Left", Centred(screen.width, windowSize.width)), -kFar, kFar);
  const int top = std::clamp(ini.ReadInteger("Form", "Top", Centred(screen.height, windowSize.height)), -kFar, kFar);
  const ScreenRect placed = PlaceOnScreen({left, top, left + windowSize.width, top + windowSize.height}, workAreas);
  const WindowPosition position{placed.left, placed.top};
  // Each read opens the file again. The ProgID and check boxes fall back to their current values,
  // the edit texts to fixed ones.
  targetProgId = ini.ReadString("TargetCad", "ProgId", targetProgId);
  form.Edit1.Text = ini.ReadString("ZELM", "dist", "1");
  form.Edit2.Text = ini.ReadString("ZELM", "deg", "10");
  form.CheckBox3.Checked = ini.ReadBool("ZELM", "Check3", form.CheckBox3.Checked);
  form.CheckBox4.Checked = ini.ReadBool("ZELM", "Check4", form.CheckBox4.Checked);
  form.CheckBox5.Checked = ini.ReadBool("ZELM", "Check5", form.CheckBox5.Checked);
  return position;
}

void SaveFormSettings(ProfileFile& ini, WindowPosition position, const FormControls& form,
                      const std::string& targetProgId) {
  ini.WriteInteger("Form", "Left", position.left);
  ini.WriteInteger("Form", "Top", position.top);
  ini.WriteString("TargetCad", "ProgId", targetProgId);
  ini.WriteString("ZELM", "dist", form.Edit1.Text);
  ini.WriteString("ZELM", "deg", form.Edit2.Text);
  ini.WriteBool("ZELM", "Check3", form.CheckBox3.Checked);
  ini.WriteBool("ZELM", "Check4", form.CheckBox4.Checked);
  ini.WriteBool("ZELM", "Check5", form.CheckBox5.Checked);
}

}  // namespace zelm
