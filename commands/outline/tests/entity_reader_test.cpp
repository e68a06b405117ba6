/*
 * Tests ReadEntities against a test host: entities are added to its document, a selection set
 * takes them all, and the lists the reader fills are checked field by field. A Recorder wraps the
 * selection set and every object it hands out, so the order of the reader's member calls can be
 * compared with a fixed list. ReadAll creates the set, reads it and deletes it again.
 */
#include "commands/outline/entity_reader.h"

#include <gtest/gtest.h>

#include "commands/testing/command_host.h"

namespace zelm {
namespace {

using namespace zelm::simcad;

// Passes every call on and writes down its member name (with an index argument if any),
// so that the order of the reader's calls can be checked.
class Recorder : public Dispatch {
 public:
  Recorder(DispatchPtr inner, std::vector<std::string>& log) : inner_(std::move(inner)), log_(log) {}
  // An object result is wrapped in a new Recorder that shares the same log, so calls on items and
  // on what they return are logged too; any other result passes through unchanged.
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override {
    // Only the first argument is logged, as in "Item(0)"; a call without arguments logs the bare
    // name.
    log_.push_back(std::string(member) + (args.empty() ? "" : "(" + args[0].ToString() + ")"));
    Variant result = inner_->Invoke(member, kind, args);
    if (result.IsObject()) return Variant(DispatchPtr(std::make_shared<Recorder>(result.ToObject(), log_)));
    return result;
  }

 private:
  DispatchPtr inner_;
  // A reference to the fixture's log, so no Recorder may outlive the fixture.
  std::vector<std::string>& log_;
};

struct OutlineReader : ::testing::Test {
  testing::CommandHost host;
  std::vector<std::string> log;

  OutlineLists ReadAll() {
    // The answer is set before SelectOnScreen runs, so the selection takes every entity added so
    // far.
    host.Answer("select all");
    Variant set = host.app().Get("ActiveDocument").Get("SelectionSets").Call("Add", "test");
    set.Call("SelectOnScreen");
    OutlineLists lists;
    lists.WorkLines.push_back({});  // not the reader's business
    ReadEntities(Variant(DispatchPtr(std::make_shared<Recorder>(set.ToObject(), log))), lists);
    set.Call("Delete");
    return lists;
  }
};

TEST_F(OutlineReader, ReadsEveryKindIntoItsRecords) {
  const std::uint64_t line = host.Add(Line{{1, 2, 3}, {4, 5, 6}});
  // Thickness is set on the stored record after the line is added, and must come back in atumi.
  host.doc().Get(line).thickness = 2.5;
  host.Add(Circle{{7, 8, 0}, 3});
  host.Add(Arc{{0, 0, 0}, 4, 0, kHalfPi});
  host.Add(Ellipse{{1, 1, 0}, {5, 0, 0}, 0.5, 0.25, 3.0});
  host.Add(LwPolyline{{{0, 0, 0.5}, {10, 0}, {10, 10}, {0, 10}}, true, 1.5});
  host.Add(Polyline{true, {{{0, 0, 1}, 0}, {{5, 5, 2}, 0}}, false, 0});
  host.Add(Text{{0, 0, 0}, 1, 0, "skipped"});
  host.Add(Point{{3, 3, 0}});
  const OutlineLists l = ReadAll();

  ASSERT_EQ(l.LineEnts.size(), 1u);
  EXPECT_EQ(l.LineEnts[0].st, (TAcadPoint{1, 2, 3}));
  EXPECT_EQ(l.LineEnts[0].ed, (TAcadPoint{4, 5, 6}));
  EXPECT_EQ(l.LineEnts[0].atumi, 2.5);
  EXPECT_EQ(l.LineEnts[0].code210, (TAcadPoint{0, 0, 1}));
  EXPECT_EQ(l.LineEnts[0].id, 0);
  ASSERT_EQ(l.CircleEnts.size(), 1u);
  EXPECT_EQ(l.CircleEnts[0].hankei, 3.0);
  // The arc goes in with 0 and kHalfPi radians and comes back with 0 and 90 in stdeg and eddeg.
  ASSERT_EQ(l.ArcEnts.size(), 1u);
  EXPECT_EQ(l.ArcEnts[0].stdeg, 0.0);
  EXPECT_EQ(l.ArcEnts[0].eddeg, 90.0);
  ASSERT_EQ(l.EllipseEnts.size(), 1u);
  EXPECT_EQ(l.EllipseEnts[0].henpei, 0.5);
  EXPECT_EQ(l.EllipseEnts[0].kaisi, 0.25);
  EXPECT_EQ(l.EllipseEnts[0].owari, 3.0);
  EXPECT_EQ(l.EllipseEnts[0].majorAxis, (TAcadPoint{5, 0, 0}));
  // For an ellipse, hankei is expected to be the length of the major axis vector: 5 for (5, 0, 0).
  EXPECT_EQ(l.EllipseEnts[0].hankei, 5.0);
  ASSERT_EQ(l.LwpEnts.size(), 2u);
  EXPECT_EQ(l.LwpEnts[0].code70, 1);
  EXPECT_EQ(l.LwpEnts[0].code38, 1.5);
  // The 3-D polyline's header: world normal, no elevation, no thickness; its vertices keep
  // their own z and have no bulge.
  EXPECT_EQ(l.LwpEnts[1].code210, (TAcadPoint{0, 0, 1}));
  EXPECT_EQ(l.LwpEnts[1].code70, 0);
  // Four vertices come from the lightweight polyline and two from the 3-D one, each tagged with
  // its own polyline's handle.
  ASSERT_EQ(l.LwpEles.size(), 6u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(l.LwpEles[k].hand, l.LwpEnts[0].hand);
  EXPECT_EQ(l.LwpEles[0].code10, (TAcadPoint{0, 0, 1.5}));  // z from the elevation
  EXPECT_EQ(l.LwpEles[0].code42, 0.5);
  EXPECT_EQ(l.LwpEles[5].code10, (TAcadPoint{5, 5, 2}));
  EXPECT_EQ(l.LwpEles[5].hand, l.LwpEnts[1].hand);
  EXPECT_NE(l.LwpEnts[0].hand, l.LwpEnts[1].hand);
  // The placeholder pushed in ReadAll survives: the reader leaves WorkLines alone.
  EXPECT_EQ(l.WorkLines.size(), 1u);
}

// Polylines read Handle before each vertex and Coordinate more than once per vertex; the last
// polyline, with one vertex, reads Coordinate three times and neither Elevation nor GetBulge.
TEST_F(OutlineReader, CallsTheMembersInTheirOrder) {
  host.Add(Line{{0, 0, 0}, {1, 0, 0}});
  host.Add(Arc{{0, 0, 0}, 1, 0, 1});
  host.Add(LwPolyline{{{0, 0}, {1, 0}}, false, 0});
  host.Add(Polyline{false, {{{0, 0, 0}, 0}, {{1, 1, 0}, 0}}, true, 0});
  host.Add(Polyline{true, {{{0, 0, 0}, 0}}, false, 0});
  ReadAll();
  // clang-format off
  const std::vector<std::string> expected = {
      "Count", "Item(0)", "EntityName", "StartPoint", "EndPoint", "Thickness", "Normal",
      "Item(1)", "EntityName", "Center", "Radius", "Thickness", "StartAngle", "EndAngle", "Normal",
      "Item(2)", "EntityName", "Coordinates", "Normal", "Handle", "Elevation", "Thickness", "Thickness", "Closed",
      "Handle", "Coordinate(0)", "Coordinate(0)", "Elevation", "GetBulge(0)",
      "Handle", "Coordinate(1)", "Coordinate(1)", "Elevation", "GetBulge(1)",
      "Item(3)", "EntityName", "Coordinates", "Handle", "Normal(0)", "Normal(1)", "Normal(2)", "Closed", "Elevation",
      "Thickness", "Thickness",
      "Handle", "Coordinate(0)", "Coordinate(0)", "Elevation", "GetBulge(0)",
      "Handle", "Coordinate(1)", "Coordinate(1)", "Elevation", "GetBulge(1)",
      "Item(4)", "EntityName", "Coordinates", "Handle", "Closed",
      "Handle", "Coordinate(0)", "Coordinate(0)", "Coordinate(0)",
  };
  // clang-format on
  EXPECT_EQ(log, expected);
}

// The records pushed beforehand are gone after reading, and text and point entities add nothing;
// this set is read directly, without a Recorder.
TEST_F(OutlineReader, EmptiesTheListsAndSkipsOtherKinds) {
  host.Add(Text{{0, 0, 0}, 1, 0, "a"});
  host.Add(Point{{1, 1, 0}});
  OutlineLists lists;
  lists.LineEnts.push_back({});
  lists.CircleEnts.push_back({});
  lists.LwpEles.push_back({});
  host.Answer("select all");
  Variant set = host.app().Get("ActiveDocument").Get("SelectionSets").Call("Add", "t");
  set.Call("SelectOnScreen");
  ReadEntities(set, lists);
  set.Call("Delete");
  EXPECT_TRUE(lists.LineEnts.empty());
  EXPECT_TRUE(lists.CircleEnts.empty());
  EXPECT_TRUE(lists.LwpEles.empty());
  EXPECT_TRUE(lists.TextEnts.empty());
}

}  // namespace
}  // namespace zelm
