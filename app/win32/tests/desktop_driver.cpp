/*
 * Helpers for end-to-end tests that drive the program from another process. They start and kill
 * programs, find visible top-level windows by class and title, read and set window text, post
 * clicks, keys and commands, move the real pointer, and capture a window's client area to a PNG.
 * Waiting is done by polling in WaitFor, which FindWindowOf and ClickAndWaitForCommand build on.
 * Host paths are mapped to and from Windows paths under Wine. IconicWatch samples a window's
 * minimised state on its own thread, so a short minimisation between two of the caller's polls is
 * not missed.
 */
#include "app/win32/tests/desktop_driver.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/win32/tests/png_writer.h"
#include "cadlink/win32/com_variant.h"

namespace zelm::test {

// The folder of the running executable.
fs::path HereFolder() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, n)).parent_path();
}

fs::path FromHostPath(const std::string& hostPath) {
  // Prefixes the drive and turns slashes round: "/tmp/a" becomes "Z:\tmp\a".
  std::wstring path = L"Z:" + WideFromUtf8(hostPath);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return fs::path(path);
}

std::string HostPathOf(const fs::path& path) {
  using Convert = char*(CDECL*)(const wchar_t*);
  // Looked up once per process. The export is absent outside Wine, and then every call throws.
  static const auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) throw std::runtime_error("not running under Wine");
  char* host = convert(fs::absolute(path).wstring().c_str());
  if (!host) throw std::runtime_error("no host path for " + path.string());
  std::string out(host);
  // The returned string is copied, then freed on the process heap.
  HeapFree(GetProcessHeap(), 0, host);
  return out;
}

int RunHostProgram(const std::string& commandLine) {
  std::wstring line = WideFromUtf8(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Returns -1 if the program cannot start. A program still running after the 60-second wait
  // reports STILL_ACTIVE as its code.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Polls every 20 ms and checks at least once, even with a zero timeout; returns whether the
// condition became true before the deadline.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

namespace {
std::wstring Quote(const std::wstring& arg) {
  std::wstring out = L"\"";
  for (const wchar_t c : arg) {
    // Embedded quotes are escaped with a backslash; other characters are copied as they are.
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}
}  // namespace

Program::Program(const fs::path& executable, const std::vector<std::string>& args, const fs::path& folder) {
  std::wstring line = Quote(executable.wstring());
  for (const std::string& arg : args) line += L" " + Quote(WideFromUtf8(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The executable is passed both as the module and, quoted, as the command line's first word;
  // `folder` becomes the working directory. Only the process handle is kept.
  if (!CreateProcessW(executable.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.wstring().c_str(), &startup, &process))
    throw std::runtime_error("cannot start " + executable.string() + ", error " + std::to_string(GetLastError()));
  CloseHandle(process.hThread);
  process_ = process.hProcess;
  id_ = process.dwProcessId;
}

Program::~Program() {
  // A program still running when the object goes is killed, so no test leaves one behind.
  if (!Exited(0ms)) Kill();
  CloseHandle(process_);
}

bool Program::Exited(std::chrono::milliseconds wait) const {
  return WaitForSingleObject(process_, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
}

DWORD Program::ExitCode() const {
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

void Program::Kill() {
  TerminateProcess(process_, 9);
  // Waits up to 10 s for the process to be gone.
  WaitForSingleObject(process_, 10000);
}

namespace {
struct Search {
  DWORD processId;
  const std::wstring* className;
  const std::wstring* title;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Only visible windows of the given process count. An empty class or title matches any; the
  // first match stops the enumeration by returning FALSE.
  if (pid != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t cls[256];
  GetClassNameW(window, cls, 256);
  if (!search->className->empty() && *search->className != cls) return TRUE;
  if (!search->title->empty()) {
    wchar_t title[512];
    GetWindowTextW(window, title, 512);
    if (*search->title != title) return TRUE;
  }
  search->found = window;
  return FALSE;
}
}  // namespace

HWND FindWindowOf(DWORD processId, const std::wstring& className, std::chrono::milliseconds timeout,
                  const std::wstring& title) {
  Search search{processId, &className, &title};
  WaitFor(
      [&] {
        // Each poll walks the top-level windows again; null if none matched before the timeout.
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout);
  return search.found;
}

std::string TextOf(HWND window) {
  wchar_t text[4096];
  DWORD_PTR copied = 0;
  // Gives up after 5 s, or at once if the window is hung, and then returns an empty string.
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied))
    return {};
  // The count is capped below the buffer size, so the terminator slot is never read as text.
  return Utf8FromWide(std::wstring_view(text, std::min<std::size_t>(copied, 4095)));
}

void SetTextOf(HWND window, const std::string& text) {
  const std::wstring wide = WideFromUtf8(text);
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// Posted, so it returns before the click has been handled.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void MouseClick(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  // The centre of the client area, in client coordinates, as mouse messages expect.
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
}

void MovePointer(int x, int y) {
  INPUT move{};
  move.type = INPUT_MOUSE;
  // Absolute input runs from 0 to 65535 across the screen: x = 960 on a 1920-wide screen gives
  // 32768 + 1.
  move.mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
  move.mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &move, sizeof move);
}

// The bottom-right corner, away from the program's controls.
void ParkPointer() { MovePointer(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1); }

void PressKey(HWND window, WPARAM virtualKey) {
  PostMessageW(window, WM_KEYDOWN, virtualKey, 1);
  // In the key-up lParam, bits 30 and 31 mark a released key, with a repeat count of 1.
  PostMessageW(window, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001));
}

void SendCommand(HWND window, int id) {
  // Looks to the window like a button's own BN_CLICKED notification.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

HWND FindMessageBox(DWORD processId, std::chrono::milliseconds timeout) {
  // #32770 is the standard dialog class that message boxes use.
  return FindWindowOf(processId, L"#32770", timeout);
}

std::string MessageBoxText(HWND box) { return TextOf(GetDlgItem(box, 0xFFFF)); }

IconicWatch::IconicWatch(HWND window) : window_(window) { thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr); }

IconicWatch::~IconicWatch() {
  // Stops the sampling thread and waits for it to end before its handle is closed.
  InterlockedExchange(&stop_, 1);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

bool IconicWatch::SeenIconic() const { return seen_ != 0; }

DWORD WINAPI IconicWatch::Run(void* param) {
  auto* self = static_cast<IconicWatch*>(param);
  while (!self->stop_) {
    // Once set, seen_ stays set; the flag records any minimisation during the watch.
    if (IsIconic(self->window_)) InterlockedExchange(&self->seen_, 1);
    Sleep(1);
  }
  return 0;
}

// True only if the strip was minimised within `start` and then restored within `finish`.
bool ClickAndWaitForCommand(HWND strip, HWND button, std::chrono::milliseconds start,
                            std::chrono::milliseconds finish) {
  IconicWatch watch(strip);
  Click(button);
  if (!WaitFor([&] { return watch.SeenIconic(); }, start)) return false;
  return WaitFor([&] { return !IsIconic(strip); }, finish);
}

Screenshot CaptureScreen(const RECT& area) {
  Screenshot shot;
  shot.width = area.right - area.left;
  shot.height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shot.width;
  info.bmiHeader.biHeight = -shot.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // CAPTUREBLT includes layered windows in the copy.
  BitBlt(memory, 0, 0, shot.width, shot.height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
  // Finishes pending GDI drawing before the DIB's bits are read directly.
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  shot.pixels.assign(p, p + static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  // The 32-bit pixels read as 0x00RRGGBB once the unused top byte is cleared.
  for (std::uint32_t& px : shot.pixels) px &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shot;
}

Screenshot CaptureClient(HWND window, const fs::path& png) {
  // The pointer is parked out of the way so no hover face shows. The full redraw and the 700 ms
  // pause let the window finish painting before the capture.
  ParkPointer();
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(700);
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The client area in screen coordinates.
  const RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  Screenshot shot = CaptureScreen(area);
  fs::create_directories(png.parent_path());
  WritePng(png, shot.width, shot.height, shot.pixels);
  return shot;
}

}  // namespace zelm::test
