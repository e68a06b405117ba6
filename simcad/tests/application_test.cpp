#include "simcad/application.h"

#include <gtest/gtest.h>

#include <deque>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "simcad/dxf/utf8_path.h"
#include "simcad/user_input.h"
#include "simcad/wcmatch.h"

namespace zelm::simcad {
namespace {

constexpr double kPi = 3.141592653589793;

// Returns the code of a thrown AutomationError, or 0 when f returns normally; any other exception
// type passes through to the test.
std::int32_t ErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const AutomationError& e) {
    return e.code();
  }
  return 0;
}

// Only an AutomationError's IsCancel decides the result; a normal return counts as false.
bool RaisesCancel(const std::function<void()>& f) {
  try {
    f();
  } catch (const AutomationError& e) {
    return e.IsCancel();
  }
  return false;
}

// Each test gets a fresh headless desktop and application. Members are initialized in declaration
// order, so app, doc and ms are each built from the member before them.
struct StandIn : ::testing::Test {
  HeadlessDesktop desktop;
  std::shared_ptr<SimCadApplication> cad = SimCadApplication::Create(&desktop);
  Variant app{DispatchPtr(cad)};
  Variant doc = app.Get("ActiveDocument");
  Variant ms = doc.Get("ModelSpace");

  // xy holds flat x,y pairs, and they are passed by reference because the object model takes its
  // arrays that way.
  Variant AddPolyline(std::vector<double> xy, bool closed) {
    Variant v = Variant::DoubleArray(std::move(xy));
    Variant p = ms.Call("AddLightWeightPolyline", Ref(v));
    p.Put("Closed", closed);
    return p;
  }
  Variant AddLine(double x1, double y1, double x2, double y2) {
    Variant a = AutomationPoint(x1, y1, 0), b = AutomationPoint(x2, y2, 0);
    return ms.Call("AddLine", Ref(a), Ref(b));
  }
  Variant AddCircle(double x, double y, double r) {
    Variant c = AutomationPoint(x, y, 0);
    return ms.Call("AddCircle", Ref(c), r);
  }
  Variant NewSet(const char* name) { return doc.Get("SelectionSets").Call("Add", name); }
  // Reads Count and then Item by index, so the handles come back in the set's own order.
  static std::vector<std::string> Handles(const Variant& set) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < set.Get("Count").ToInt(); ++i)
      out.push_back(set.Call("Item", i).Get("Handle").ToString());
    return out;
  }
};

TEST_F(StandIn, NewEntitiesAppendWithUniqueHandlesAndClassNames) {
  const Variant pl = AddPolyline({0, 0, 10, 0, 10, 5}, true);
  const Variant line = AddLine(0, 0, 1, 1);
  const Variant circle = AddCircle(5, 5, 2);
  Variant c = AutomationPoint(0, 0, 0);
  // The arguments are centre, radius, start angle and end angle in radians, giving a quarter arc.
  const Variant arc = ms.Call("AddArc", Ref(c), 3.0, 0.0, kPi / 2);

  EXPECT_EQ(ms.Get("Count").ToInt(), 4);
  // Each entity must sit at its own insertion index in model space, and the set of four handles
  // proves that no handle repeats.
  const std::vector<std::pair<Variant, const char*>> expected = {
      {pl, "AcDbPolyline"}, {line, "AcDbLine"}, {circle, "AcDbCircle"}, {arc, "AcDbArc"}};
  std::set<std::string> handles;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].first.Get("EntityName").ToString(), expected[i].second);
    const std::string h = expected[i].first.Get("Handle").ToString();
    EXPECT_EQ(ms.Call("Item", static_cast<int>(i)).Get("Handle").ToString(), h);
    handles.insert(h);
  }
  EXPECT_EQ(handles.size(), 4u);
}

TEST_F(StandIn, PolylineMembersAnswerAsTheObjectModelDoes) {
  Variant pl = AddPolyline({0, 0, 10, 0, 10, 5, 0, 5}, false);
  const Variant coords = pl.Get("Coordinates");
  EXPECT_EQ(coords.LBound(), 0);
  // Four vertices hold 8 values, indexed 0 through 7.
  EXPECT_EQ(coords.UBound(), 7);  // two values per vertex
  // Index 2 names the third vertex, (10, 5).
  EXPECT_EQ(pl.Get("Coordinate", 2).ToDoubles(), (std::vector<double>{10, 5}));
  EXPECT_FALSE(pl.Get("Closed").ToBool());
  pl.Put("Closed", -1);  // any non-zero value closes
  EXPECT_TRUE(pl.Get("Closed").ToBool());
  // The closed 10×5 rectangle has an area of 50.
  EXPECT_EQ(pl.Get("Area").ToDouble(), 50.0);
  Variant bulge = 0.5;
  // The bulge belongs to segment 1, and segment 0 keeps the default of 0. Index 4 is past the four
  // vertices 0 to 3, so it is an invalid argument.
  pl.Call("SetBulge", 1, Ref(bulge));
  EXPECT_EQ(pl.Call("GetBulge", 1).ToDouble(), 0.5);
  EXPECT_EQ(pl.Call("GetBulge", 0).ToDouble(), 0.0);
  EXPECT_EQ(ErrorCode([&] { pl.Call("GetBulge", 4); }), hresult::kInvalidArg);
  EXPECT_EQ(pl.Get("Normal").ToDoubles(), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(pl.Get("Normal", 2).ToDouble(), 1.0);
  // Radius is not a polyline member, so looking it up fails as a member that is not found.
  EXPECT_EQ(ErrorCode([&] { pl.Get("Radius"); }), hresult::kMemberNotFound);
}

TEST_F(StandIn, BoundingBoxIsWrittenIntoTheReferenceArguments) {
  Variant circle = AddCircle(5, 5, 2);
  Variant lo = AutomationPoint(), hi = AutomationPoint();
  circle.Call("GetBoundingBox", Ref(lo), Ref(hi));
  // A circle at (5, 5) with radius 2 spans 3 to 7 on both axes, and z stays 0.
  EXPECT_EQ(lo.ToDoubles(), (std::vector<double>{3, 3, 0}));
  EXPECT_EQ(hi.ToDoubles(), (std::vector<double>{7, 7, 0}));
}

TEST_F(StandIn, ErasedEntitiesAndUnknownHandlesRaise) {
  Variant line = AddLine(0, 0, 1, 0);
  const std::string handle = line.Get("Handle").ToString();
  EXPECT_EQ(doc.Call("HandleToObject", handle).Get("EntityName").ToString(), "AcDbLine");
  // After Delete the Variant still holds the object, but reading it raises, and so does looking up
  // its handle.
  line.Call("Delete");
  EXPECT_EQ(ms.Get("Count").ToInt(), 0);
  EXPECT_NE(ErrorCode([&] { line.Get("StartPoint"); }), 0);
  EXPECT_NE(ErrorCode([&] { doc.Call("HandleToObject", handle); }), 0);
  EXPECT_NE(ErrorCode([&] { doc.Call("HandleToObject", "ZZZ"); }), 0);
}

TEST_F(StandIn, InvalidGeometryIsRefused) {
  // An odd count of values, a NaN coordinate and a zero radius are each refused, and nothing is
  // added.
  EXPECT_NE(ErrorCode([&] { AddPolyline({0, 0, 1}, false); }), 0);
  EXPECT_NE(ErrorCode([&] { AddPolyline({0, 0, std::nan(""), 1}, false); }), 0);
  EXPECT_NE(ErrorCode([&] { AddCircle(0, 0, 0); }), 0);
  EXPECT_EQ(ms.Get("Count").ToInt(), 0);
}

TEST_F(StandIn, SelectionSetNamesAreUniqueAndFoundByNameOrIndex) {
  Variant sets = doc.Get("SelectionSets");
  sets.Call("Add", "ssKage");
  // Set names are compared without regard to case, so this name collides with the first.
  EXPECT_EQ(ErrorCode([&] { sets.Call("Add", "SSKAGE"); }), hresult::kInvalidArg);
  EXPECT_EQ(sets.Get("Count").ToInt(), 1);
  EXPECT_EQ(sets.Call("Item", 0).Get("Name").ToString(), "ssKage");
  // Item also finds a set by name, without regard to case.
  sets.Call("Item", "sskage").Call("Delete");
  EXPECT_EQ(sets.Get("Count").ToInt(), 0);
}

TEST_F(StandIn, SelectModesAndFilters) {
  const std::string inner = AddCircle(5, 5, 1).Get("Handle").ToString();       // inside 0,0-10,10
  const std::string crossing = AddLine(8, 5, 20, 5).Get("Handle").ToString();  // half inside
  const std::string far = AddPolyline({30, 30, 40, 30, 40, 40}, true).Get("Handle").ToString();
  const Variant none = Variant::Missing();

  struct Case {
    int mode;
    std::vector<double> p1, p2;
    const char* typeFilter;  // nullptr: no filter
    std::vector<std::string> expected;
  };
  // From the expectations: mode 5 takes everything, 0 takes only what lies inside the window, 1
  // also takes what crosses it, and 2 takes what the fence through p1's triples touches.
  const Case cases[] = {
      {5, {}, {}, nullptr, {inner, crossing, far}},
      {5, {}, {}, "LINE,LWPOLYLINE", {crossing, far}},
      {5, {}, {}, "*LINE", {crossing, far}},
      {5, {}, {}, "~CIRCLE", {crossing, far}},
      {0, {0, 0, 0}, {10, 10, 0}, nullptr, {inner}},
      {1, {0, 0, 0}, {10, 10, 0}, nullptr, {inner, crossing}},
      {1, {10, 10, 0}, {0, 0, 0}, "circle", {inner}},  // corners in any order, names in any case
      {2, {15, 0, 0, 15, 50, 0, 35, 35, 0}, {}, nullptr, {crossing, far}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own set, because set names must be unique.
    Variant set = NewSet(("s" + std::to_string(n++)).c_str());
    Variant p1 = c.p1.empty() ? none : Variant::DoubleArray(c.p1);
    Variant p2 = c.p2.empty() ? none : Variant::DoubleArray(c.p2);
    // Filter group code 0 matches the entity type name against the wildcard pattern in data.
    Variant types = c.typeFilter ? Variant::Int16Array({0}) : none;
    Variant data = c.typeFilter ? Variant::VariantArrayOf({Variant(c.typeFilter)}) : none;
    set.Call("Select", c.mode, Ref(p1), Ref(p2), Ref(types), Ref(data));
    EXPECT_EQ(Handles(set), c.expected) << "case " << n - 1;
  }
}

TEST_F(StandIn, SetsHoldEachEntityOnceInTheOrderAdded) {
  const std::string a = AddLine(0, 0, 1, 0).Get("Handle").ToString();
  const Variant b = AddCircle(5, 5, 1);
  const std::string c = AddLine(0, 1, 1, 1).Get("Handle").ToString();
  const std::string bh = b.Get("Handle").ToString();
  Variant set = NewSet("members");
  Variant items = Variant::VariantArrayOf({b, b});
  // Adding b twice keeps one copy, and the two Select calls add a and c once each after it.
  set.Call("AddItems", Ref(items));
  set.Call("Select", 5);
  set.Call("Select", 5);
  EXPECT_EQ(Handles(set), (std::vector<std::string>{bh, a, c}));

  set.Call("Clear");  // a cleared set takes the same entities again
  set.Call("AddItems", Ref(items));
  EXPECT_EQ(Handles(set), (std::vector<std::string>{bh}));

  set.Call("Select", 5);
  // Erase removes the set's entities from the drawing and also empties the set.
  set.Call("Erase");
  EXPECT_EQ(set.Get("Count").ToInt(), 0);
  EXPECT_EQ(ms.Get("Count").ToInt(), 0);
  const std::string d = AddLine(2, 2, 3, 3).Get("Handle").ToString();
  // The set is empty again after Erase, so selecting takes only the new line.
  set.Call("Select", 5);
  EXPECT_EQ(Handles(set), (std::vector<std::string>{d}));
  EXPECT_EQ(doc.Call("HandleToObject", d).Get("EntityName").ToString(), "AcDbLine");
}

// A drawing whose blocks nest `levels` deep: each block holds a line and the next block. Its
// name is drawn at random: other runs of the suite may share the temporary directory.
std::filesystem::path WriteNestedBlocks(int levels) {
  // The name includes the level count and a random number, so concurrent runs do not overwrite
  // each other's file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zelm_simcad_nested_" + std::to_string(levels) + "_" +
                                      std::to_string(std::random_device{}()) + ".dxf");
  std::ofstream out(path);
  const auto insert = [&](int i, double x) {
    // Writes an INSERT of block N<i> at (x, 0, 0) on layer 0 in DXF group-code form.
    out << "0\nINSERT\n8\n0\n2\nN" << i << "\n10\n" << x << "\n20\n0\n30\n0\n";
  };
  out << "0\nSECTION\n2\nBLOCKS\n";
  for (int i = 0; i < levels; ++i) {
    out << "0\nBLOCK\n2\nN" << i << "\n70\n0\n10\n0\n20\n0\n30\n0\n";
    out << "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n";
    // Every block except the last inserts the next one at x = 1, so each level adds one unit of
    // line, and L levels reach from 0 to L along x.
    if (i + 1 < levels) insert(i + 1, 1);
    out << "0\nENDBLK\n";
  }
  out << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  insert(0, 0);
  out << "0\nENDSEC\n0\nEOF\n";
  return path;
}

TEST(SimDocumentOpen, RefusesBlocksNestedDeeperThanAnyRealDrawing) {
  SimDocument doc;
  const std::filesystem::path deepest = WriteNestedBlocks(static_cast<int>(SimDocument::kMaxBlockNesting));
  doc.Open(deepest);
  // The extents prove that every allowed level was expanded: L lines end at x = L.
  EXPECT_EQ(doc.Extents(), (ViewBox{0, 0, static_cast<double>(SimDocument::kMaxBlockNesting), 0}));

  const std::filesystem::path tooDeep = WriteNestedBlocks(20000);
  try {
    doc.Open(tooDeep);
    // Reaching this line means the over-deep file was accepted.
    ADD_FAILURE() << "a drawing nested 20000 deep was read";
  } catch (const AutomationError& e) {
    EXPECT_NE(std::string(e.what()).find("nested more than 1000 levels deep"), std::string::npos) << e.what();
  }
  // A failed Open leaves the drawing that was open before in place.
  EXPECT_EQ(doc.Name(), deepest.filename().string());  // the drawing open before stays
  std::filesystem::remove(deepest);
  std::filesystem::remove(tooDeep);
}

// Reinterprets a u8 literal's bytes as a plain std::string for comparison with object-model
// strings.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The object model's file names are UTF-8, whatever code page the machine runs in: a drawing
// in a Japanese-named folder opens, names itself and saves there.
TEST_F(StandIn, DrawingsOpenAndSaveUnderJapaneseNames) {
  // Its own folder: other runs of the suite may share the temporary directory.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / u8"zelm 図面 ";
  folder += std::to_string(std::random_device{}());
  std::filesystem::create_directories(folder);
  const std::filesystem::path plan = folder / u8"平面図.dxf";
  // The file is written in binary so the \n line ends stay exactly as they are written.
  std::ofstream(plan, std::ios::binary)
      << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n";

  doc.Call("Open", Utf8Of(plan));
  EXPECT_EQ(doc.Get("Name").ToString(), Utf8(u8"平面図.dxf"));
  EXPECT_EQ(doc.Get("FullName").ToString(), Utf8Of(plan));
  EXPECT_EQ(doc.Get("ModelSpace").Get("Count").ToInt(), 1);

  const std::filesystem::path elevation = folder / u8"立面図.dxf";
  doc.Call("SaveAs", Utf8Of(elevation));
  EXPECT_EQ(doc.Get("Name").ToString(), Utf8(u8"立面図.dxf"));
  // The new file is removed before Save, so its reappearance proves that Save writes to the path
  // SaveAs set.
  std::filesystem::remove(elevation);
  doc.Call("Save");
  EXPECT_TRUE(std::filesystem::exists(elevation));
  std::filesystem::remove_all(folder);
}

TEST_F(StandIn, LayerFilterAndBadFilters) {
  Variant a = AddLine(0, 0, 1, 0);
  a.Put("Layer", "WALLS");
  AddLine(0, 1, 1, 1);
  Variant set = NewSet("layers");
  // Filter code 8 matches the layer name, and the lowercase pattern still matches WALLS.
  Variant types = Variant::Int16Array({8});
  Variant data = Variant::VariantArrayOf({Variant("wall*")});
  set.Call("Select", 5, Variant::Missing(), Variant::Missing(), Ref(types), Ref(data));
  EXPECT_EQ(Handles(set), (std::vector<std::string>{a.Get("Handle").ToString()}));

  // Code 62 is not accepted as a filter code, and two codes with one value do not match up; both
  // are invalid arguments.
  Variant badCode = Variant::Int16Array({62});
  Variant one = Variant::VariantArrayOf({Variant(1)});
  EXPECT_EQ(ErrorCode([&] { set.Call("Select", 5, Variant::Missing(), Variant::Missing(), Ref(badCode), Ref(one)); }),
            hresult::kInvalidArg);
  Variant twoCodes = Variant::Int16Array({0, 8});
  EXPECT_EQ(ErrorCode([&] { set.Call("Select", 5, Variant::Missing(), Variant::Missing(), Ref(twoCodes), Ref(one)); }),
            hresult::kInvalidArg);
}

TEST_F(StandIn, ScriptedUserAnswersPromptsInOrder) {
  const std::string line = AddLine(0, 0, 100, 0).Get("Handle").ToString();
  const std::string circle = AddCircle(50, 50, 10).Get("Handle").ToString();
  app.Call("ZoomExtents");  // the pick box is a few pixels of the view
  // Each prompt consumes the next queued answer in push order.
  cad->Script().Push("pick 50,0.1");
  cad->Script().Push("pick 50,25");  // on nothing
  cad->Script().Push("point 3,4");
  cad->Script().Push("select handles " + circle + " FFFF");
  cad->Script().Push("cancel");

  Variant utility = doc.Get("Utility");
  Variant ent, pt = AutomationPoint();
  utility.Call("GetEntity", Ref(ent), Ref(pt), u8"閉じたポリラインを指示 : ");
  EXPECT_EQ(ent.Get("Handle").ToString(), line);
  // The picked point is returned as given, along with the entity near it.
  EXPECT_EQ(pt.ToDoubles(), (std::vector<double>{50, 0.1, 0}));

  // A pick that hits nothing raises an error that is not a cancel.
  try {
    utility.Call("GetEntity", Ref(ent), Ref(pt), "again");
    FAIL() << "a pick on nothing must raise";
  } catch (const AutomationError& e) {
    EXPECT_FALSE(e.IsCancel());
  }
  EXPECT_EQ(utility.Call("GetPoint", Variant::Missing(), "where").ToDoubles(), (std::vector<double>{3, 4, 0}));

  Variant set = doc.Get("ActiveSelectionSet");
  set.Call("SelectOnScreen");
  EXPECT_EQ(Handles(set), (std::vector<std::string>{circle}));  // unknown handles are ignored
  // The queued "cancel" answer raises a cancel, and so does a prompt that meets an empty queue.
  EXPECT_TRUE(RaisesCancel([&] { set.Call("SelectOnScreen"); }));
  EXPECT_TRUE(RaisesCancel([&] { utility.Call("GetPoint", Variant::Missing(), "empty queue"); }));

  utility.Call("Prompt", "done");
  // Prompts records every prompt's text in order, including the text sent to Prompt itself.
  EXPECT_EQ(cad->Prompts(),
            (std::vector<std::string>{"閉じたポリラインを指示 : ", "again", "where", "empty queue", "done"}));
}

// A person at the window answers once the script has run out; what each prompt asks reaches
// them with its prompt, base point and filter, and their picks name the entity they saw.
TEST_F(StandIn, LiveUserAnswersAfterTheScriptWithWhatEachPromptAsks) {
  // Records each question it is asked and answers from the front of its queue.
  struct Recorder : User {
    std::vector<Question> asked;
    std::deque<UserAnswer> answers;
    UserAnswer Ask(const Question& q) override {
      asked.push_back(q);
      UserAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
  } person;
  const auto answer = [](UserAnswer::Kind kind, std::vector<Vec3> points, std::vector<std::uint64_t> handles) {
    UserAnswer a;
    a.kind = kind;
    a.points = std::move(points);
    a.handles = std::move(handles);
    return a;
  };
  Variant line = AddLine(0, 0, 100, 0);
  Variant circle = AddCircle(50, 50, 10);
  const std::uint64_t lineHandle = *ParseHandleText(line.Get("Handle").ToString());
  const std::uint64_t circleHandle = *ParseHandleText(circle.Get("Handle").ToString());
  cad->Script().Push("point 1,2");
  // The script answers first, and the person is asked only once the script's queue is empty.
  cad->AnswerThenBy(&person);
  // Far from the line: the entity the window highlighted counts, not the nearest to the point.
  person.answers = {answer(UserAnswer::Kind::Pick, {{40, 40, 0}}, {lineHandle}),
                    answer(UserAnswer::Kind::Point, {{5, 6, 0}}, {}),
                    answer(UserAnswer::Kind::SelectHandles, {}, {lineHandle, circleHandle}),
                    answer(UserAnswer::Kind::Cancel, {}, {})};

  Variant utility = doc.Get("Utility");
  EXPECT_EQ(utility.Call("GetPoint", Variant::Missing(), "scripted").ToDoubles(), (std::vector<double>{1, 2, 0}));
  // The scripted point was enough, so nobody was asked.
  EXPECT_TRUE(person.asked.empty());
  Variant ent, pt = AutomationPoint();
  utility.Call("GetEntity", Ref(ent), Ref(pt), "Pick: ");
  EXPECT_EQ(ent.Get("Handle"), line.Get("Handle"));
  EXPECT_EQ(pt.ToDoubles(), (std::vector<double>{40, 40, 0}));
  // GetCorner passes its base point along with the question, as the recorded question shows below.
  EXPECT_EQ(utility.Call("GetCorner", AutomationPoint(1, 1, 0), "Corner: ").ToDoubles(),
            (std::vector<double>{5, 6, 0}));
  Variant set = doc.Get("ActiveSelectionSet");
  Variant types = Variant::Int16Array({0});
  Variant data = Variant::VariantArrayOf({Variant("CIRCLE")});
  // The person picks both entities, but the CIRCLE filter keeps only the circle.
  set.Call("SelectOnScreen", Ref(types), Ref(data));
  EXPECT_EQ(Handles(set), (std::vector<std::string>{circle.Get("Handle").ToString()}));  // the filter holds
  EXPECT_TRUE(RaisesCancel([&] { utility.Call("GetPoint", AutomationPoint(3, 4, 0), "Next: "); }));

  ASSERT_EQ(person.asked.size(), 4u);
  EXPECT_EQ(person.asked[0].kind, Question::Kind::Entity);
  EXPECT_EQ(person.asked[0].prompt, "Pick: ");
  EXPECT_EQ(person.asked[1].kind, Question::Kind::Corner);
  EXPECT_EQ(person.asked[1].base, (Vec3{1, 1, 0}));
  EXPECT_EQ(person.asked[2].kind, Question::Kind::Selection);
  ASSERT_TRUE(person.asked[2].accepts);
  // The question carries the filter as a predicate, so the window can tell which entities it would
  // accept.
  EXPECT_FALSE(person.asked[2].accepts(cad->ActiveDocument().Get(lineHandle)));
  EXPECT_TRUE(person.asked[2].accepts(cad->ActiveDocument().Get(circleHandle)));
  EXPECT_EQ(person.asked[3].kind, Question::Kind::Point);
  EXPECT_EQ(person.asked[3].base, (Vec3{3, 4, 0}));
  // With no person and an empty script, a prompt raises a cancel.
  cad->AnswerThenBy(nullptr);
  EXPECT_TRUE(RaisesCancel([&] { utility.Call("GetPoint", Variant::Missing(), "nobody"); }));
}

TEST_F(StandIn, AnswerOfTheWrongKindIsAClearError) {
  AddLine(0, 0, 1, 0);
  cad->Script().Push("select all");
  Variant ent, pt = AutomationPoint();
  try {
    doc.Get("Utility").Call("GetEntity", Ref(ent), Ref(pt), "pick");
    FAIL();
  } catch (const AutomationError& e) {
    // The error message quotes the answer that did not fit, here "select all".
    EXPECT_NE(std::string(e.what()).find("select all"), std::string::npos);
  }
}

TEST_F(StandIn, EscapeCancelsTheCommandLineFromTextOrKeyboard) {
  doc.Call("SendCommand", "-BOUNDARY\r");
  EXPECT_EQ(cad->ActiveDocument().CommandLine(), "-BOUNDARY\r");
  // Two escape characters sent as text clear the command line.
  doc.Call("SendCommand", "\x1b\x1b");
  EXPECT_EQ(cad->ActiveDocument().CommandLine(), "");
  doc.Call("SendCommand", "(princ)");
  desktop.PressEscape();  // the strip is in front: the CAD does not hear it
  EXPECT_EQ(cad->ActiveDocument().CommandLine(), "(princ)");
  // Once the application's window is in front, the Escape key reaches it and clears the line.
  desktop.SetForegroundWindow(app.Get("HWND").ToInt64());
  desktop.PressEscape();
  EXPECT_EQ(cad->ActiveDocument().CommandLine(), "");
  // SentCommands keeps everything that was sent, including the escapes, even after the line has
  // been cleared.
  EXPECT_EQ(cad->ActiveDocument().SentCommands(), (std::vector<std::string>{"-BOUNDARY\r", "\x1b\x1b", "(princ)"}));
}

TEST_F(StandIn, ZoomHistoryVariablesAndState) {
  AddLine(0, 0, 10, 10);
  Variant a = AutomationPoint(1, 1, 0), b = AutomationPoint(2, 2, 0);
  const ViewBox before = cad->ActiveDocument().View();
  app.Call("ZoomWindow", Ref(a), Ref(b));
  // ZoomWindow takes the two corners as the new view.
  EXPECT_EQ(cad->ActiveDocument().View(), (ViewBox{1, 1, 2, 2}));
  app.Call("ZoomPrevious");
  EXPECT_EQ(cad->ActiveDocument().View(), before);
  app.Call("ZoomExtents");
  EXPECT_EQ(cad->ActiveDocument().View(), (ViewBox{0, 0, 10, 10}));
  // A window's pan or resize shows another view without a step back to the one before.
  const std::size_t depth = cad->ActiveDocument().ZoomDepth();
  cad->ActiveDocument().ShowView(ViewBox{-5, -5, 15, 15});
  EXPECT_EQ(cad->ActiveDocument().View(), (ViewBox{-5, -5, 15, 15}));
  EXPECT_EQ(cad->ActiveDocument().ZoomDepth(), depth);
  // The view runs from -5 to 15 in height, so VIEWSIZE is 20.
  EXPECT_EQ(doc.Call("GetVariable", "VIEWSIZE").ToDouble(), 20.0);

  // Variable names are matched without regard to case, and CMDECHO starts at 1.
  EXPECT_EQ(doc.Call("GetVariable", "cmdecho").ToInt(), 1);
  doc.Call("SetVariable", "CMDECHO", 0);
  EXPECT_EQ(doc.Call("GetVariable", "CMDECHO").ToInt(), 0);
  EXPECT_NE(ErrorCode([&] { doc.Call("GetVariable", "NOSUCHVAR"); }), 0);
  EXPECT_TRUE(app.Call("GetAcadState").Get("IsQuiescent").ToBool());
}

// Whether the drawing has changes to save: entities added, erased or put back count; opening
// and saving leave none.
TEST(SimDocumentChanges, AddEraseAndUneraseMarkTheDrawingOpenAndSaveClearIt) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "zelm_simcad_changes.dxf";
  SimDocument doc;
  EXPECT_FALSE(doc.Modified());
  // Add returns the new entity's handle.
  const std::uint64_t line = doc.Add(Line{{0, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(doc.Modified());
  doc.SaveAs(path);
  EXPECT_FALSE(doc.Modified());
  doc.Get(line);
  EXPECT_FALSE(doc.Modified());  // looking changes nothing
  const Entity kept = doc.Get(line);
  doc.Erase(line);
  EXPECT_TRUE(doc.Modified());
  doc.Open(path);
  EXPECT_FALSE(doc.Modified());
  doc.EraseAll({0xFFFF});  // names nothing
  EXPECT_FALSE(doc.Modified());
  // Erasing and then saving leaves no changes, so the next line is the only thing that can mark
  // the drawing as changed.
  doc.EraseAll({line});
  doc.SaveAs(path);
  doc.Unerase(kept, 0);
  EXPECT_TRUE(doc.Modified());
  std::filesystem::remove(path);
}

TEST(Registry, TheStandInAnswersUnderEveryProgIdItIsRegisteredAs) {
  InProcessRegistry registry;
  const auto cad = SimCadApplication::Create();
  // A ProgID that has not been registered raises instead of reporting false.
  EXPECT_THROW(registry.IsRunning("AutoCAD.Application"), AutomationError);
  cad->RegisterIn(registry);
  cad->RegisterIn(registry, "AutoCAD.Application");
  EXPECT_TRUE(registry.IsRunning("SimCad.Application"));
  // The lookup ignores case, and the same dispatch object answers under both names.
  EXPECT_TRUE(registry.GetActiveObject("autocad.application") == Variant(DispatchPtr(cad)));
}

TEST(UserAnswers, ParsedFormsAndClearErrors) {
  using Kind = UserAnswer::Kind;
  const UserAnswer fence = ParseUserAnswer("select fence 0,0 10,0 10,10.5");
  EXPECT_EQ(fence.kind, Kind::SelectFence);
  ASSERT_EQ(fence.points.size(), 3u);
  EXPECT_EQ(fence.points[2], (Vec3{10, 10.5, 0}));
  // Handles are read as hexadecimal and without regard to case.
  EXPECT_EQ(ParseUserAnswer("select handles 1F a0").handles, (std::vector<std::uint64_t>{0x1F, 0xA0}));
  EXPECT_EQ(ParseUserAnswer("pick -1.5,2e3").points[0], (Vec3{-1.5, 2000, 0}));
  EXPECT_EQ(ParseUserAnswer("cancel").kind, Kind::Cancel);

  // Each input must raise invalid_argument with "bad input" in the message; accepting any one of
  // them fails the test.
  for (const char* bad : {"", "pick", "pick 1", "pick 1,2,3,4", "pick x,y", "select window 0,0", "select handles zz",
                          "select sideways", "point nan,1", "click 1,2"}) {
    try {
      ParseUserAnswer(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("bad input"), std::string::npos);
    }
  }
}

// The cases show the rules: commas separate alternatives, * matches any run, ? matches one
// character, # a digit, @ a letter and . here matches '-'. Brackets hold a set, with ranges and ~
// negation, a backquote escapes, a leading ~ negates the whole pattern, case is ignored, and an
// empty pattern matches nothing.
TEST(WcMatch, AutoLispWildcards) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // clang-format off
  const Case cases[] = {
      {"LINE", "CIRCLE,LINE,LWPOLYLINE", true}, {"LWPOLYLINE", "*LINE", true},
      {"ARC", "*LINE", false},                   {"line", "LINE", true},
      {"ARC", "~LINE", true},                    {"LINE", "~LINE", false},
      {"A1", "@#", true},                        {"AB", "@#", false},
      {"A-", "@.", true},                        {"CIRCLE", "C?RCLE", true},
      {"ARC", "[AB]RC", true},                   {"CRC", "[~AB]RC", true},
      {"BRC", "[A-C]RC", true},                  {"A,B", "A`,B", true},
      {"", "*", true},                           {"X", "", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(WcMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

}  // namespace
}  // namespace zelm::simcad
