// The command frame around every visible command, seen through E_RECT, the simplest body.
#include <gtest/gtest.h>

#include "app/zelm_form.h"
#include "simcad/host/stand_in_cad.h"

namespace zelm {
namespace {

using Kind = DesktopEvent::Kind;
// The main window in front of the stand-in CAD.
struct StandInHost : simcad::StandInCad {
  // Declared in the derived struct, the form is built after the base members, the connection and
  // desktop, that it takes.
  TZELM_Form form{connection, desktop};
};

struct CommandFrame : ::testing::Test {
  // host is declared first so that cad and strip, initialised in declaration order, can read from
  // it.
  StandInHost host;
  WindowHandle cad = host.cad->Window();
  WindowHandle strip = HeadlessDesktop::kMainWindow;

  // Builds the event logged for a change of the main window's state, with the state cast to int as
  // DesktopEvent holds it.
  static DesktopEvent State(WindowState s) {
    return {Kind::MainWindowState, HeadlessDesktop::kMainWindow, static_cast<int>(s), "", ""};
  }
  static DesktopEvent Foreground(WindowHandle w) { return {Kind::Foreground, w, 0, "", ""}; }
};

TEST_F(CommandFrame, RunsTheStepsInOrderAndRestoresTheStrip) {
  host.Add(simcad::Circle{{5, 5, 0}, 2});
  // With the CAD window iconic, a Restore event is expected before it comes to the front.
  host.desktop.SetIconic(cad, true);
  host.Answer("select all");
  host.form.Button30Click();

  // The strip is minimised first and set back to normal last, with the body's steps between.
  const std::vector<DesktopEvent> expected = {
      State(WindowState::Minimized),
      {Kind::Restore, cad, 0, "", ""},  // the CAD window was iconic
      Foreground(cad),
      Foreground(cad),  // E_RECT's closing step
      State(WindowState::Normal),
  };
  EXPECT_EQ(host.desktop.events(), expected);
  // Not an AutoCAD target: the cancel goes as two ESC characters, before the prompt.
  EXPECT_EQ(host.doc().SentCommands(), (std::vector<std::string>{"\x1b\x1b"}));
  EXPECT_FALSE(host.form.LastDiscardedError());
}

TEST_F(CommandFrame, AutoCadTargetGetsKeystrokesAndWaits) {
  host.cad->RegisterIn(host.registry, "AutoCAD.Application");
  host.connection.TargetProgId = "AutoCAD.Application";
  host.Add(simcad::Circle{{5, 5, 0}, 2});
  host.Answer("select all");
  host.form.Button30Click();

  // clang-format off
  const std::vector<DesktopEvent> expected = {
      State(WindowState::Minimized), Foreground(cad),
      {Kind::Escape, cad, 0, "", ""}, {Kind::Sleep, 0, 5, "", ""},
      {Kind::Escape, cad, 0, "", ""}, {Kind::Sleep, 0, 500, "", ""},
      Foreground(cad),                State(WindowState::Normal),
  };
  // clang-format on
  EXPECT_EQ(host.desktop.events(), expected);
  // For this target no command text goes to the document; the cancel arrives only through the two
  // Escape keystrokes, each followed by a Sleep event.
  EXPECT_TRUE(host.doc().SentCommands().empty());
  EXPECT_EQ(host.doc().Cancels(), 2);  // the keystrokes reached the command line
}

TEST_F(CommandFrame, AutoCadWindowThatStaysBehindGetsNoEscapeAtAll) {
  host.cad->RegisterIn(host.registry, "AutoCAD.Application");
  host.connection.TargetProgId = "AutoCAD.Application";
  // With the foreground locked, the CAD window stays behind; the checks below require that no
  // Escape is logged and no cancel reaches the document.
  host.desktop.SetForegroundLocked(true);
  host.Answer("select none");
  host.form.Button30Click();
  EXPECT_EQ(host.doc().Cancels(), 0);
  EXPECT_TRUE(host.doc().SentCommands().empty());
  for (const DesktopEvent& e : host.desktop.events()) EXPECT_NE(e.kind, Kind::Escape);
}

TEST_F(CommandFrame, TargetNotRunningOrNotRegisteredDoesNothingSilently) {
  for (const char* target : {"AutoCAD.Application", "Nobody.Application", ""}) {
    // A fresh host per target, so the events, handles and script of one case do not carry into the
    // next.
    StandInHost fresh;
    // The AutoCAD ProgID is registered but nothing runs under it, so the targets are in turn not
    // running, not registered and empty.
    fresh.registry.RegisterProgId("AutoCAD.Application", "{not-running}");
    fresh.connection.TargetProgId = target;
    fresh.Add(simcad::Circle{{5, 5, 0}, 2});
    fresh.Answer("select all");
    const std::set<std::uint64_t> before = fresh.Handles();
    fresh.form.Button30Click();
    EXPECT_EQ(fresh.Handles(), before) << target;
    // Only the strip's return to normal is logged: no minimise and no foreground.
    EXPECT_EQ(fresh.desktop.events(), (std::vector<DesktopEvent>{State(WindowState::Normal)})) << target;
    // The one scripted answer is still unused.
    EXPECT_EQ(fresh.cad->Script().Remaining(), 1u) << target;  // nobody was prompted
    EXPECT_TRUE(fresh.doc().SentCommands().empty()) << target;
  }
}

TEST_F(CommandFrame, AnErrorInTheBodyEndsTheCommandQuietly) {
  // This answer makes the body fail.
  host.Answer("cancel");
  host.form.Button30Click();
  ASSERT_TRUE(host.form.LastDiscardedError());
  // The strip is still set back to normal after the error, and no Message event is logged.
  EXPECT_TRUE(host.desktop.events().back() == State(WindowState::Normal));
  for (const DesktopEvent& e : host.desktop.events()) EXPECT_NE(e.kind, Kind::Message);
  EXPECT_EQ(host.desktop.MainWindowState(), WindowState::Normal);
}

}  // namespace
}  // namespace zelm
