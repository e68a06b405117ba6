#include "app/form_settings.h"

namespace zelm {
namespace {

int Centred(int screen, int window) { return (screen - window) / 2; }

// A stored edge that would push the window past the screen's far edge centres it; a
// negative one is kept.
int Corrected(int stored, int screen, int window) {
  return screen < stored + window ? Centred(screen, window) : stored;
}

}  // namespace

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
  std::filesystem::path path = executable;
  return path.replace_extension(".ini");
}

WindowPosition LoadFormSettings(const ProfileFile& ini, ScreenSize screen, ScreenSize windowSize, FormControls& form,
                                std::string& targetProgId) {
  WindowPosition position;
  position.left = Corrected(ini.ReadInteger("Form", "Left", Centred(screen.width, windowSize.width)), screen.width,
                            windowSize.width);
  position.top = Corrected(ini.ReadInteger("Form", "Top", Centred(screen.height, windowSize.height)), screen.height,
                           windowSize.height);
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
