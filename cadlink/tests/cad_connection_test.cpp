/*
 * Tests CadConnection against a HeadlessDesktop and an InProcessRegistry, with FakeCad answering
 * as the CAD application and document through a MemberTable. The fixture registers four ProgIDs to
 * one class id, so whichever target a test names reaches the same object. Results are read from
 * what is left behind: command texts and state calls kept by FakeCad, and the desktop's ordered
 * events.
 */
#include "cadlink/cad_connection.h"

#include <gtest/gtest.h>

#include "cadlink/headless_desktop.h"
#include "cadlink/member_table.h"

namespace zelm {
namespace {

using Kind = DesktopEvent::Kind;
// What the fake's HWND property returns; SetUp registers it on the desktop so activation can
// restore it and bring it forward.
constexpr WindowHandle kCadWindow = 0x4242;

// A CAD application and document reduced to what the connection touches.
class FakeCad : public Dispatch {
 public:
  std::vector<std::string> sent;        // SendCommand texts
  std::vector<std::string> stateCalls;  // which state object was asked
  // Post-decremented in IsQuiescent: with 2 the answers are false, false, then true.
  int busyPolls = 0;                    // IsQuiescent answers false this many times
  // Cleared to make GetAcadState raise member-not-found, as the GstarCAD cases need.
  bool hasAcadState = true;
  bool hasGcadState = true;

  FakeCad() {
    table_.Property("HWND", &FakeCad::Hwnd)
        .Method("SendCommand", &FakeCad::SendCommand)
        .Method("GetAcadState", &FakeCad::GetAcadState)
        .Method("GetZcadState", &FakeCad::GetZcadState)
        .Method("GetGcadState", &FakeCad::GetGcadState)
        .Property("IsQuiescent", &FakeCad::IsQuiescent);
  }
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    return table_.Invoke(*this, member, kind, args);
  }

 private:
  Variant Hwnd(std::span<Variant>) { return Variant(static_cast<long long>(kCadWindow)); }
  Variant SendCommand(std::span<Variant> args) {
    sent.push_back(args[0].ToString());
    return {};
  }
  Variant State(const char* name, bool exists) {
    stateCalls.push_back(name);
    if (!exists) RaiseMemberNotFound(name);
    // Each state getter returns the fake itself, so the following IsQuiescent is asked of the same
    // object.
    return Variant(self_.lock());
  }
  Variant GetAcadState(std::span<Variant>) { return State("GetAcadState", hasAcadState); }
  Variant GetZcadState(std::span<Variant>) { return State("GetZcadState", true); }
  Variant GetGcadState(std::span<Variant>) { return State("GetGcadState", hasGcadState); }
  Variant IsQuiescent(std::span<Variant>) { return busyPolls-- <= 0; }

  MemberTable<FakeCad> table_;

 public:
  // Weak, so the fake does not keep itself alive; SetUp points it at the shared pointer before any
  // call.
  std::weak_ptr<FakeCad> self_;
};

struct CadConnectionTest : ::testing::Test {
  HeadlessDesktop desktop;
  InProcessRegistry registry;
  // Declared after desktop and registry, so both exist when the connection is built from them.
  CadConnection cad{registry, desktop};
  std::shared_ptr<FakeCad> fake = std::make_shared<FakeCad>();
  Variant app;

  void SetUp() override {
    fake->self_ = fake;
    // app wraps the same object the test reads through fake, so calls made through the connection
    // show up in its fields.
    app = Variant(DispatchPtr(fake));
    registry.RegisterProgId("Test.Application", "{test}");
    registry.RegisterProgId("AutoCAD.Application", "{test}");
    registry.RegisterProgId("ZWCAD.Application", "{test}");
    registry.RegisterProgId("GstarCAD.Application", "{test}");
    desktop.AddWindow(kCadWindow);
  }
  int EscapesTo(WindowHandle w) const {
    int n = 0;
    // Adds 1 for each Escape event aimed at w and 0 for any other event.
    for (const DesktopEvent& e : desktop.events()) n += e.kind == Kind::Escape && e.window == w;
    return n;
  }
};

TEST(TargetBrand, FirstSubstringOfTheUpperCasedProgIdWins) {
  struct Case {
    const char* progId;
    TargetBrand brand;
  };
  // "AutoCAD-on-BricsCAD" names two brands and gives AutoCad; the lower-case ProgID matches only
  // after upper-casing.
  const Case cases[] = {
      {"AutoCAD.Application", TargetBrand::AutoCad},
      {"autocad.application.24", TargetBrand::AutoCad},
      {"BricscadApp.AcadApplication", TargetBrand::BricsCad},  // "ACAD", never "AUTOCAD"
      {"ZWCAD.Application", TargetBrand::ZwCad},
      {"PCAD.Application", TargetBrand::PCad},
      {"AutoCAD-on-BricsCAD", TargetBrand::AutoCad},
      {"GstarCAD.Application", TargetBrand::Other},
      {"", TargetBrand::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(BrandOf(c.progId), c.brand) << c.progId;
}

TEST_F(CadConnectionTest, RunningCheckAndAttach) {
  cad.TargetProgId = "Nobody.Application";
  try {
    cad.IsTargetRunning();
    FAIL() << "an unregistered ProgID must raise";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.code(), hresult::kInvalidClassString);
  }
  cad.TargetProgId = "test.application";  // ProgIDs ignore letter case
  // Registered but not yet running: the check answers false, while attaching raises.
  EXPECT_FALSE(cad.IsTargetRunning());
  EXPECT_THROW(cad.AttachTarget(), AutomationError);
  registry.RegisterRunning("{test}", app);
  EXPECT_TRUE(cad.IsTargetRunning());
  EXPECT_TRUE(cad.AttachTarget() == app);
}

TEST_F(CadConnectionTest, ActivateRestoresAnIconicWindowAndBringsItForward) {
  desktop.SetIconic(kCadWindow, true);
  EXPECT_EQ(cad.ActivateCadWindow(app), kCadWindow);
  EXPECT_FALSE(desktop.IsIconic(kCadWindow));
  EXPECT_EQ(desktop.ForegroundWindow(), kCadWindow);
  // Restore comes before Foreground, and activation records no Sleep or Escape.
  const std::vector<DesktopEvent> expected = {{Kind::Restore, kCadWindow, 0, "", ""},
                                              {Kind::Foreground, kCadWindow, 0, "", ""}};
  EXPECT_EQ(desktop.events(), expected);
}

TEST_F(CadConnectionTest, OtherTargetsGetEscapeCharactersThroughSendCommand) {
  // The default target is handled as a non-AutoCAD brand: the prefix sends two ESC characters and
  // the suffix four, each as one command text.
  cad.TargetProgId = kDefaultTargetProgId;
  cad.CancelPrefix(app, kCadWindow);
  cad.CancelSuffix(app, kCadWindow);
  EXPECT_EQ(fake->sent, (std::vector<std::string>{"\x1b\x1b", "\x1b\x1b\x1b\x1b"}));
  EXPECT_TRUE(desktop.events().empty());  // no keystroke, no wait
}

TEST_F(CadConnectionTest, AutoCadGetsKeystrokesPacedOnlyWhenItsWindowIsInFront) {
  cad.TargetProgId = "AutoCAD.Application";
  desktop.SetForegroundWindow(kCadWindow);
  // Clearing drops the setup's own Foreground event from the comparison.
  desktop.ClearEvents();
  // The third argument sets the final wait: two Escapes 5 ms apart, then a 500 ms Sleep.
  cad.CancelPrefix(app, kCadWindow, 500);
  const std::vector<DesktopEvent> expected = {{Kind::Escape, kCadWindow, 0, "", ""},
                                              {Kind::Sleep, 0, 5, "", ""},
                                              {Kind::Escape, kCadWindow, 0, "", ""},
                                              {Kind::Sleep, 0, 500, "", ""}};
  EXPECT_EQ(desktop.events(), expected);
  EXPECT_TRUE(fake->sent.empty());

  // With the main window in front, the AutoCAD path sends nothing at all, neither keys nor
  // commands.
  desktop.SetForegroundWindow(HeadlessDesktop::kMainWindow);
  desktop.ClearEvents();
  cad.CancelSuffix(app, kCadWindow);
  EXPECT_EQ(EscapesTo(kCadWindow), 0);
  EXPECT_TRUE(desktop.events().empty());
  EXPECT_TRUE(fake->sent.empty());  // nothing by SendCommand either
}

TEST_F(CadConnectionTest, QuiescenceWaitAsksTheBrandsStateObject) {
  struct Case {
    const char* progId;
    bool hasAcad;
    bool hasGcad;
    std::vector<std::string> calls;
  };
  // With busyPolls at 2 there are three polls. GstarCAD tries GetAcadState once, which raises
  // here, and then asks GetGcadState on every poll; with both missing only the two failed calls
  // remain.
  const Case cases[] = {
      {"AutoCAD.Application", true, true, {"GetAcadState", "GetAcadState", "GetAcadState"}},
      {"ZWCAD.Application", true, true, {"GetZcadState", "GetZcadState", "GetZcadState"}},
      {"GstarCAD.Application", false, true, {"GetAcadState", "GetGcadState", "GetGcadState", "GetGcadState"}},
      {"GstarCAD.Application", false, false, {"GetAcadState", "GetGcadState"}},
  };
  for (const Case& c : cases) {
    cad.TargetProgId = c.progId;
    fake->stateCalls.clear();
    fake->hasAcadState = c.hasAcad;
    fake->hasGcadState = c.hasGcad;
    fake->busyPolls = 2;
    desktop.ClearEvents();
    cad.WaitUntilQuiescent(app, 100);
    EXPECT_EQ(fake->stateCalls, c.calls) << c.progId;
  }
  // The last case: both members missing, the wait ends at once without sleeping.
  EXPECT_TRUE(desktop.events().empty());
}

TEST(MessageFilter, Answers) {
  // RetryRejectedCall answers 1000 for status 2 and -1 for status 1; under IMessageFilter's rules,
  // -1 cancels the call and a value of 0 or more retries after that many milliseconds.
  EXPECT_EQ(message_filter::HandleInComingCall(), 0u);
  EXPECT_EQ(message_filter::RetryRejectedCall(2), 1000);
  EXPECT_EQ(message_filter::RetryRejectedCall(1), -1);
  EXPECT_EQ(message_filter::MessagePending(), 1u);
}

}  // namespace
}  // namespace zelm
