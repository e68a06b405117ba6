/*
 * Checks the simulated desktop in three ways. An Escape press runs only the handler of the window
 * holding the foreground. A foreground lock makes later foreground requests fail. State changes,
 * sleeps and message boxes are logged as events in call order, and only added windows can take the
 * foreground.
 */
#include "cadlink/headless_desktop.h"

#include <gtest/gtest.h>

namespace zelm {
namespace {

using Kind = DesktopEvent::Kind;
constexpr WindowHandle kCad = 0x2000;

TEST(HeadlessDesktop, EscapeReachesOnlyTheForegroundWindow) {
  HeadlessDesktop desktop;
  int cadEscapes = 0;
  desktop.AddWindow(kCad, [&] { ++cadEscapes; });

  desktop.PressEscape();  // the strip has the foreground
  EXPECT_EQ(cadEscapes, 0);

  desktop.SetForegroundWindow(kCad);
  desktop.PressEscape();
  desktop.PressEscape();
  EXPECT_EQ(cadEscapes, 2);

  desktop.SetForegroundLocked(true);
  desktop.SetForegroundWindow(HeadlessDesktop::kMainWindow);
  EXPECT_EQ(desktop.ForegroundWindow(), kCad);  // the request was refused
}

TEST(HeadlessDesktop, RecordsSleepsStatesAndMessagesInOrder) {
  HeadlessDesktop desktop;
  desktop.AddWindow(kCad);
  // SetIconic is not among the expected events: only SetMainWindowState, Restore, Sleep and the
  // two ShowMessage calls are logged.
  desktop.SetIconic(kCad, true);
  desktop.SetMainWindowState(WindowState::Minimized);
  EXPECT_TRUE(desktop.IsIconic(HeadlessDesktop::kMainWindow));
  EXPECT_TRUE(desktop.IsIconic(kCad));
  desktop.Restore(kCad);
  EXPECT_FALSE(desktop.IsIconic(kCad));
  desktop.Sleep(500);
  desktop.QueueMessageAnswer(MessageResult::Cancel);
  EXPECT_EQ(desktop.ShowMessage("t", "c", MessageIcon::Warning, MessageButtons::OkCancel), MessageResult::Cancel);
  // The single queued answer was used by the first box, so this box, with nothing queued, is
  // expected to return Ok.
  EXPECT_EQ(desktop.ShowMessage("t2", "c", MessageIcon::Warning, MessageButtons::Ok), MessageResult::Ok);

  const std::vector<DesktopEvent> expected = {
      {Kind::MainWindowState, HeadlessDesktop::kMainWindow, static_cast<int>(WindowState::Minimized), "", ""},
      {Kind::Restore, kCad, 0, "", ""},
      {Kind::Sleep, 0, 500, "", ""},
      {Kind::Message, HeadlessDesktop::kMainWindow, static_cast<int>(MessageIcon::Warning), "t", "c"},
      {Kind::Message, HeadlessDesktop::kMainWindow, static_cast<int>(MessageIcon::Warning), "t2", "c"},
  };
  EXPECT_EQ(desktop.events(), expected);
}

TEST(HeadlessDesktop, ForegroundOnlyForKnownWindows) {
  HeadlessDesktop desktop;
  // 0x9999 was never added, so the request is ignored and the main window keeps the foreground.
  desktop.SetForegroundWindow(0x9999);
  EXPECT_EQ(desktop.ForegroundWindow(), HeadlessDesktop::kMainWindow);
  desktop.AddWindow(kCad);
  desktop.SetForegroundWindow(kCad);
  // Removing the window in front leaves no foreground at all: ForegroundWindow is expected to give
  // 0, not fall back to the main window.
  desktop.RemoveWindow(kCad);
  EXPECT_EQ(desktop.ForegroundWindow(), 0);
  EXPECT_FALSE(desktop.HasWindow(kCad));
}

}  // namespace
}  // namespace zelm
