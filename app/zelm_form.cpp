#include "app/zelm_form.h"

#include <exception>

#include "cadlink/target_list.h"
#include "commands/offset/z_elmar.h"
#include "commands/outline/outline2_command.h"
#include "commands/outline/outline_command.h"
#include "commands/rectangle/enclosing_rectangle.h"
#include "devpanel/panel.h"

namespace zelm {

namespace {
std::string CaptionWith(const std::string& name) {
  return std::string(kApplicationTitle) + frame_text::kTargetNameOpen + name + frame_text::kTargetNameClose;
}
}  // namespace

void TZELM_Form::ApplyStartCaption(const std::optional<std::vector<std::string>>& targetList) {
  if (!targetList) return;
  if (const auto name = TargetNameFor(*targetList, cad_.TargetProgId)) Caption = CaptionWith(*name);
}

void TZELM_Form::ApplyTargetChoice(const std::string& name, const std::string& progId) {
  cad_.TargetProgId = progId;
  Caption = CaptionWith(name);
}

void TZELM_Form::RunInCommandFrame(const FrameVariant& variant,
                                   const std::function<void(CommandContext&)>& body) {
  lastError_.reset();
  try {
    if (cad_.IsTargetRunning()) {
      if (variant.clearLogAfterRunningCheck) Memo1.Lines.clear();
      CommandContext ctx{cad_, desktop_, *this, cad_.AttachTarget(), {}, 0};
      desktop_.SetMainWindowState(WindowState::Minimized);
      ctx.cadWindow = cad_.ActivateCadWindow(ctx.application);
      ctx.document = ctx.application.Get("ActiveDocument");
      cad_.CancelPrefix(ctx.document, ctx.cadWindow, variant.cancelPrefixWaitMs);
      body(ctx);
    }
  } catch (const std::exception& e) {
    lastError_ = e.what();
  } catch (...) {
    lastError_ = frame_text::kUnknownError;
  }
  desktop_.SetMainWindowState(WindowState::Normal);
}

void TZELM_Form::Button30Click() { RunInCommandFrame(FrameVariant{}, EnclosingRectangle); }

void TZELM_Form::Button23Click() {
  zElmarDrewOffsetPolyline_ = false;
  RunInCommandFrame(FrameVariant{500, true}, [this](CommandContext& ctx) { zElmarDrewOffsetPolyline_ = ZElmar(ctx); });
}

// The two ESC keys before OUTLINE are followed by a shorter wait.
void TZELM_Form::Button28Click() { RunInCommandFrame(FrameVariant{200, false}, OutlineCommand); }

void TZELM_Form::Button32Click() {
  lastError_.reset();
  try {
    Outline2(cad_, desktop_, *this, UnitLists(), kApplicationTitle, lastError_);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    desktop_.ShowMessage(e.what(), kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
  }
}

bool TZELM_Form::PanelClick(std::string_view handler) {
  const PanelHandler* panel = FindPanelHandler(handler);
  if (!panel) return false;
  lastError_.reset();
  try {
    RunProbe(cad_, desktop_, *this, kApplicationTitle, panel->steps, panel->body);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    desktop_.ShowMessage(e.what(), kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
  }
  return true;
}

}  // namespace zelm
