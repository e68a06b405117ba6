/*
 * Keeps windows other than the main window as a map from handle to an entry holding an iconic flag
 * and an ESC handler, while the main window's state lives in mainState_. Each request a real
 * desktop would act on first appends a DesktopEvent and then changes the table, so events() lists
 * requests even when they had no effect. Message boxes take queued answers first.
 */
#include "cadlink/headless_desktop.h"

namespace zelm {

using Kind = DesktopEvent::Kind;

// The main window sits in the table so that SetForegroundWindow and PressEscape accept it; it has
// no ESC handler.
HeadlessDesktop::HeadlessDesktop() { windows_[kMainWindow] = Window{}; }

void HeadlessDesktop::AddWindow(WindowHandle window, std::function<void()> onEscape) {
  windows_[window] = Window{false, std::move(onEscape)};
}

void HeadlessDesktop::RemoveWindow(WindowHandle window) {
  if (window == kMainWindow) return;
  windows_.erase(window);
  // Foreground falls to handle 0, which no entry has, so a later PressEscape reaches no handler.
  if (foreground_ == window) foreground_ = 0;
}

bool HeadlessDesktop::HasWindow(WindowHandle window) const { return windows_.count(window) != 0; }

void HeadlessDesktop::SetIconic(WindowHandle window, bool iconic) {
  // For the main window the iconic flag is mainState_, and setting it here records no event,
  // unlike SetMainWindowState.
  if (window == kMainWindow) {
    mainState_ = iconic ? WindowState::Minimized : WindowState::Normal;
    return;
  }
  const auto it = windows_.find(window);
  if (it != windows_.end()) it->second.iconic = iconic;
}

void HeadlessDesktop::QueueMessageAnswer(MessageResult answer) { answers_.push_back(answer); }

void HeadlessDesktop::SetMainWindowState(WindowState state) {
  mainState_ = state;
  events_.push_back({Kind::MainWindowState, kMainWindow, static_cast<int>(state), {}, {}});
  // A minimised window gives up the foreground; a restored stay-on-top strip does not take it.
  if (state == WindowState::Minimized && foreground_ == kMainWindow) foreground_ = 0;
}

bool HeadlessDesktop::IsIconic(WindowHandle window) const {
  if (window == kMainWindow) return mainState_ == WindowState::Minimized;
  const auto it = windows_.find(window);
  return it != windows_.end() && it->second.iconic;
}

void HeadlessDesktop::Restore(WindowHandle window) {
  events_.push_back({Kind::Restore, window, 0, {}, {}});
  SetIconic(window, false);
}

void HeadlessDesktop::SetForegroundWindow(WindowHandle window) {
  events_.push_back({Kind::Foreground, window, 0, {}, {}});
  // The request is recorded even when it is ignored, whether because the foreground is locked or
  // because the handle is unregistered.
  if (!foregroundLocked_ && windows_.count(window) != 0) foreground_ = window;
}

void HeadlessDesktop::PressEscape() {
  // The event names whatever window is in front, possibly 0; the handler runs afterwards, so
  // anything it records follows this event.
  events_.push_back({Kind::Escape, foreground_, 0, {}, {}});
  const auto it = windows_.find(foreground_);
  if (it != windows_.end() && it->second.onEscape) it->second.onEscape();
}

void HeadlessDesktop::Sleep(int milliseconds) { events_.push_back({Kind::Sleep, 0, milliseconds, {}, {}}); }

MessageResult HeadlessDesktop::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                           MessageButtons buttons) {
  events_.push_back({Kind::Message, kMainWindow, static_cast<int>(icon), std::string(text), std::string(caption)});
  if (!answers_.empty()) {
    const MessageResult answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
}

}  // namespace zelm
