/*
 * Implements the portable form's caption updates and command-strip click handlers. E_RECT, Z_ELMAR
 * and OUTLINE run their bodies through RunInCommandFrame with their own frame variant, which
 * records in lastError_ any error that ends a command. OUTLINE-2 and the panel handlers run
 * through helpers of their own.
 */
#include "app/zelm_form.h"

#include "cadlink/target_list.h"
#include "commands/command_frame.h"
#include "commands/offset/z_elmar.h"
#include "commands/outline/outline2_command.h"
#include "commands/outline/outline_command.h"
#include "commands/rectangle/enclosing_rectangle.h"
#include "devpanel/panel.h"

namespace zelm {

namespace {
// The target name is set between the frame_text brackets after the application title.
std::string CaptionWith(const std::string& name) {
  return std::string(kApplicationTitle) + frame_text::kTargetNameOpen + name + frame_text::kTargetNameClose;
}
}  // namespace

void TZELM_Form::ApplyStartCaption(const std::optional<std::vector<std::string>>& targetList) {
  if (!targetList) return;
  // The caption is left as designed when the list is missing or TargetNameFor finds no line naming
  // the target.
  if (const auto name = TargetNameFor(*targetList, cad_.TargetProgId)) Caption = CaptionWith(*name);
}

void TZELM_Form::ApplyTargetChoice(const std::string& name, const std::string& progId) {
  cad_.TargetProgId = progId;
  Caption = CaptionWith(name);
}

void TZELM_Form::Button30Click() {
  RunInCommandFrame(cad_, desktop_, *this, kEnclosingRectangleFrame, EnclosingRectangle, lastError_);
}

void TZELM_Form::Button23Click() {
  // Reset before the run so that a run ending in an error before ZElmar returns reports false.
  zElmarDrewOffsetPolyline_ = false;
  RunInCommandFrame(
      cad_, desktop_, *this, kZElmarFrame, [this](CommandContext& ctx) { zElmarDrewOffsetPolyline_ = ZElmar(ctx); },
      lastError_);
}

void TZELM_Form::Button28Click() {
  RunInCommandFrame(cad_, desktop_, *this, kOutlineFrame, OutlineCommand, lastError_);
}

void TZELM_Form::Button32Click() {
  RunShowingErrors(desktop_, lastError_,
                   [this] { Outline2(cad_, desktop_, *this, UnitLists(), kApplicationTitle, lastError_); });
}

bool TZELM_Form::PanelClick(std::string_view handler) {
  return RunPanelHandler(cad_, desktop_, *this, handler, lastError_);
}

}  // namespace zelm
