// The AutoLISP evaluator on its own: what its functions ask of the host, and what they make of
// the answers.
#include "simcad/command_line/lisp_evaluator.h"

#include <gtest/gtest.h>

#include "cadlink/automation_error.h"

namespace zelm::simcad::lisp {
namespace {

// A drawing of entities 10, 11 and 12 with one variable, recording what it is asked.
struct RecordingHost : Host {
  std::vector<std::string> printed;
  std::vector<std::vector<Value>> commands;
  std::vector<SelectionQuery> queries;
  Variant cmdecho = Variant(std::int16_t{1});

  void Print(std::string line) override { printed.push_back(std::move(line)); }
  void Command(const std::vector<Value>& args) override { commands.push_back(args); }
  Variant GetVariable(const std::string& name) override {
    if (name != "CMDECHO") throw AutomationError(hresult::kInvalidArg, "Unknown system variable " + name);
    return cmdecho;
  }
  void SetVariable(const std::string& name, const Variant& value) override {
    if (name != "CMDECHO" || value.ToInt() > 1) throw AutomationError(hresult::kInvalidArg, "refused");
    cmdecho = Variant(static_cast<std::int16_t>(value.ToInt()));
  }
  bool HasEntity(std::uint64_t handle) override { return handle >= 10 && handle <= 12; }
  std::optional<std::uint64_t> LastEntity() override { return 12; }
  std::vector<std::uint64_t> Select(const SelectionQuery& query) override {
    queries.push_back(query);
    return query.mode == SelectionQuery::Mode::All ? std::vector<std::uint64_t>{10, 11, 12}
                                                   : std::vector<std::uint64_t>{};
  }
};

// The printed value of the last form, or "; error: " and the message.
std::string Evaluate(Evaluator& lisp, const std::string& text) {
  try {
    Value last;
    for (const Value& form : Read(text)) last = lisp.Eval(form);
    return Printed(last);
  } catch (const LispError& e) {
    return std::string("; error: ") + e.what();
  }
}

TEST(LispEvaluator, FunctionsReachTheDrawingOnlyThroughTheHost) {
  RecordingHost host;
  Evaluator lisp(host);
  EXPECT_EQ(Evaluate(lisp, "(setq ss (ssget \"_x\")) (sslength ss)"), "3");
  EXPECT_EQ(Evaluate(lisp, "(ssname ss 2)"), Printed(Value{EntityName{12}}));
  EXPECT_EQ(Evaluate(lisp, "(ssget \"C\" (list 0 0) (list 4 5 6))"), "nil");
  ASSERT_EQ(host.queries.size(), 2u);
  EXPECT_EQ(host.queries[1].mode, SelectionQuery::Mode::Crossing);
  EXPECT_EQ(host.queries[1].points, (std::vector<Vec3>{{0, 0, 0}, {4, 5, 6}}));

  // ssadd adds only what the drawing holds, once.
  EXPECT_EQ(Evaluate(lisp, "(setq s2 (ssadd (entlast))) (ssadd (entlast) s2) (sslength s2)"), "1");
  EXPECT_EQ(Evaluate(lisp, "(ssadd (ssname ss 0) s2) (sslength s2)"), "2");

  EXPECT_EQ(Evaluate(lisp, "(setvar \"CMDECHO\" 0) (getvar \"CMDECHO\")"), "0");
  EXPECT_EQ(Evaluate(lisp, "(setvar \"CMDECHO\" 5)"), "; error: AutoCAD variable setting rejected: \"CMDECHO\" 5");
  EXPECT_EQ(Evaluate(lisp, "(getvar \"NOSUCH\")"), "nil");

  EXPECT_EQ(Evaluate(lisp, "(command \"_line\" (list 1 2) \"\") (command)"), "nil");
  ASSERT_EQ(host.commands.size(), 2u);
  EXPECT_EQ(host.commands[0].size(), 3u);
  EXPECT_TRUE(host.commands[1].empty());  // cancels

  EXPECT_EQ(Evaluate(lisp, "(princ \"a b\") (prin1 \"a b\")"), "\"a b\"");
  EXPECT_EQ(host.printed, (std::vector<std::string>{"a b", "\"a b\""}));
}

// An unknown function is named only after its arguments ran, as the command line shows it.
TEST(LispEvaluator, ArgumentsRunBeforeAnUnknownFunctionIsRefused) {
  RecordingHost host;
  Evaluator lisp(host);
  EXPECT_EQ(Evaluate(lisp, "(nosuch (princ \"x\") (setq a 2))"), "; error: no function definition: NOSUCH");
  EXPECT_EQ(host.printed, (std::vector<std::string>{"x"}));
  EXPECT_EQ(Evaluate(lisp, "a"), "2");
}

}  // namespace
}  // namespace zelm::simcad::lisp
