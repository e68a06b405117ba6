// Takes the user guide's pictures from the real windows: the stand-in CAD (simcad.exe) with a
// small drawing per command and the strip (zelm3.exe) beside it; each command's button is
// pressed with the CAD answering its prompt from a script, and the CAD's window is captured
// before and after. Then the strip itself, the target dialog, and the message boxes a user
// can meet. Fails when a command leaves the drawing unchanged or a window does not appear, so
// that a picture never shows a command that did not run.
//
//   guide_pictures.exe HOST_PICTURE_FOLDER HOST_WORK_FOLDER
//
// Run in a Wine virtual desktop, so that the windows have their frames and captions; the
// desktop does not pass the exit code on, so the outcome also goes to HOST_WORK_FOLDER/result.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/strip_ids.h"
#include "app/win32/tests/desktop_driver.h"
#include "cadlink/win32/com_variant.h"
#include "cadlink/win32/running_object.h"
#include "packaging/desktop_shots.h"

namespace {

using namespace zelm;
using namespace zelm::test;

constexpr const char* kProgId = "SimCad.Application";
// The CAD's window in the pictures: small enough for two pictures side by side in the guide.
constexpr int kCadWidth = 520, kCadHeight = 440;

// The part of the drawing a picture shows, with room around the command's result.
struct View {
  double minX, minY, maxX, maxY;
};

std::string Utf8(const fs::path& path) { return Utf8FromWide(path.wstring()); }

// A window as the screen shows it, frame and caption included, or only its client area.
void Capture(HWND window, const fs::path& png, bool clientOnly = false) {
  if (clientOnly) {
    CaptureClient(window, png);
  } else {
    CaptureWindows({window}, png);
  }
  std::printf("%s\n", Utf8(png.filename()).c_str());
}

// The stand-in CAD with a drawing and scripted answers, and the strip to the right of it.
class Session {
 public:
  Session(const fs::path& work, const std::string& drawing, const std::vector<std::string>& answers,
          const std::string& settings, const std::string& target = kProgId, const View* view = nullptr) {
    const fs::path simcad = work / "simcad.exe";
    std::vector<std::string> args = {"--drawing", Utf8(FromHostPath(ZELM_PICTURE_DRAWINGS) / drawing)};
    for (const std::string& answer : answers) args.insert(args.end(), {"--input", answer});
    cad_ = std::make_unique<Program>(simcad, args, work);
    if (!WaitFor([] { return IsObjectRunning(kProgId); }, 30s)) throw std::runtime_error("simcad.exe did not start");
    cadWindow_ = FindWindowOf(cad_->Id(), L"", 10s);
    if (!cadWindow_) throw std::runtime_error("simcad.exe shows no window");
    SetWindowPos(cadWindow_, nullptr, 0, 0, kCadWidth, kCadHeight, SWP_NOZORDER);
    if (view)
      GetActiveObjectByProgId(kProgId).Call("ZoomWindow", Variant::DoubleArray({view->minX, view->minY, 0.0}),
                                            Variant::DoubleArray({view->maxX, view->maxY, 0.0}));
    RECT cadRect{};
    GetWindowRect(cadWindow_, &cadRect);
    WriteFile(work / "zelm3.ini", "[Form]\r\nLeft=" + std::to_string(cadRect.right + 8) +
                                      "\r\nTop=" + std::to_string(cadRect.top) + "\r\n[TargetCad]\r\nProgId=" + target +
                                      "\r\n[ZELM]\r\n" + settings);
    strip_ = std::make_unique<Program>(work / "zelm3.exe", std::vector<std::string>{}, work);
    stripWindow_ = FindWindowOf(strip_->Id(), L"TZELM_Form", 30s);
    if (!stripWindow_) throw std::runtime_error("zelm3.exe shows no window");
    Sleep(500);
  }
  ~Session() {
    PostMessageW(stripWindow_, WM_CLOSE, 0, 0);
    strip_->Exited(30s);
    PostMessageW(cadWindow_, WM_CLOSE, 0, 0);
    cad_->Exited(30s);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  HWND cad() const { return cadWindow_; }
  HWND strip() const { return stripWindow_; }
  DWORD stripProcess() const { return strip_->Id(); }
  HWND Control(int id) const { return GetDlgItem(stripWindow_, id); }

  // Presses a command button; the number of entities it created and deleted.
  std::pair<int, int> Run(int button) {
    const std::set<std::string> before = ModelSpaceHandles(kProgId);
    if (!ClickAndWaitForCommand(stripWindow_, Control(button), 10s, 60s))
      throw std::runtime_error("the command did not run");
    const std::set<std::string> after = SettledHandles(kProgId);
    const auto notIn = [](const std::set<std::string>& a, const std::set<std::string>& b) {
      return static_cast<int>(std::count_if(a.begin(), a.end(), [&](const std::string& h) { return !b.count(h); }));
    };
    return {notIn(after, before), notIn(before, after)};
  }

 private:
  std::unique_ptr<Program> cad_, strip_;
  HWND cadWindow_ = nullptr, stripWindow_ = nullptr;
};

struct CommandPicture {
  const char* name;  // the pictures' base name
  int button;
  const char* drawing;
  std::vector<std::string> answers;
  View view;
  const char* settings = "dist=5\r\ndeg=10\r\n";
  bool before = true;  // a picture before the command too
};

HWND WaitForMessageBox(const Session& session) {
  HWND box = FindMessageBox(session.stripProcess(), 30s);
  if (!box) throw std::runtime_error("no message box appeared");
  return box;
}

void CloseMessageBox(HWND box) {
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !IsWindow(box); }, 10s);
}

int Take(const fs::path& pictures, const fs::path& work) {
  fs::create_directories(pictures);
  fs::create_directories(work);
  // The programs as the download lays them out: beside each other and the target list.
  for (const auto& [from, name] : {std::pair{ZELM_ZELM3_EXE, "zelm3.exe"}, std::pair{ZELM_SIMCAD_EXE, "simcad.exe"},
                                   std::pair{ZELM_TARGET_LIST, "TargetCAD_APIVersion.txt"}}) {
    fs::remove(work / name);  // copy_file's overwrite fails under Wine
    fs::copy_file(FromHostPath(from), work / name);
  }
  if (RunHostProgram("\"" + Utf8(work / "simcad.exe") + "\" /RegServer") != 0)
    throw std::runtime_error("simcad.exe /RegServer failed");

  const std::vector<CommandPicture> commands = {
      {"erect", strip::kButton30, "erect.dxf", {"select all"}, {5, -2, 102, 55}},
      {"zelmar", strip::kButton23, "zelmar.dxf", {"pick 30,0"}, {-12, -12, 72, 57}},
      {"outline", strip::kButton28, "outline.dxf", {"select all"}, {-16, -6, 58, 43}},
      {"outline2", strip::kButton32, "outline2.dxf", {"select all"}, {-36, -34, 43, 26}},
      // A larger division angle: coarser chords.
      {"outline2-30deg",
       strip::kButton32,
       "outline2.dxf",
       {"select all"},
       {-36, -34, 43, 26},
       "dist=5\r\ndeg=30\r\n",
       false},
  };
  for (const CommandPicture& c : commands) {
    Session session(work, c.drawing, c.answers, c.settings, kProgId, &c.view);
    if (c.button == strip::kButton30) {
      Capture(session.strip(), pictures / "strip.png");
      CaptureWindows({session.cad(), session.strip()}, pictures / "both-windows.png");
    }
    if (c.before) Capture(session.cad(), pictures / (std::string(c.name) + "-before.png"), true);
    const auto [created, deleted] = session.Run(c.button);
    std::printf("  %s: %d created, %d deleted\n", c.name, created, deleted);
    if (created == 0) throw std::runtime_error(std::string(c.name) + " created nothing");
    Capture(session.cad(), pictures / (std::string(c.name) + "-after.png"), true);
  }

  {  // The CAD button's dialog, with the list that comes with the download.
    Session session(work, "erect.dxf", {}, "");
    Click(session.Control(strip::kButton1));
    HWND dialog = FindWindowOf(session.stripProcess(), L"TTargetCADForm", 10s);
    if (!dialog) throw std::runtime_error("the target dialog did not open");
    Capture(dialog, pictures / "target-dialog.png");
    Click(GetDlgItem(dialog, strip::kTargetButton2));
    WaitFor([&] { return !IsWindowVisible(dialog); }, 10s);
  }
  {  // Z_ELMAR on a polyline that is not closed.
    Session session(work, "erect.dxf", {"pick 75,30"}, "");
    Click(session.Control(strip::kButton23));
    HWND box = WaitForMessageBox(session);
    Capture(box, pictures / "message-not-closed.png");
    CloseMessageBox(box);
  }
  {  // A target CAD that is not installed: OUTLINE-2 says so.
    Session session(work, "erect.dxf", {}, "", "Nobody.Application");
    Click(session.Control(strip::kButton32));
    HWND box = WaitForMessageBox(session);
    Capture(box, pictures / "message-not-installed.png");
    CloseMessageBox(box);
  }
  {  // OUTLINE-2 when the selection is cancelled.
    Session session(work, "erect.dxf", {"cancel"}, "");
    Click(session.Control(strip::kButton32));
    HWND box = WaitForMessageBox(session);
    Capture(box, pictures / "message-selection-failed.png");
    CloseMessageBox(box);
  }
  RunHostProgram("\"" + Utf8(work / "simcad.exe") + "\" /UnregServer");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: guide_pictures HOST_PICTURE_FOLDER HOST_WORK_FOLDER\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  int result = 1;
  std::string outcome;
  try {
    result = Take(FromHostPath(argv[1]), FromHostPath(argv[2]));
    outcome = "ok";
  } catch (const std::exception& e) {
    outcome = std::string("guide_pictures: ") + e.what();
    std::fprintf(stderr, "%s\n", outcome.c_str());
  }
  WriteFile(FromHostPath(argv[2]) / "result", outcome + "\n");
  CoUninitialize();
  return result;
}
