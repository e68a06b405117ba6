/*
 * Tests DrawSvg and EscapeXml: the picture is well-formed XML for the sample drawing and for an
 * empty one, its view box fits the extents with Y flipped, highlighted entities are drawn last in
 * their own group and colour, and circles, arcs, ellipses and texts become the expected SVG.
 * XmlProblem is a small well-formedness check, Between pulls out the text after a marker, and
 * DrawingOf numbers entities in order. Expected strings are built by hand from the extents, so a
 * change in margin, width or number formatting shows up in several tests at once.
 */
#include "simcad/shapes/svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "simcad/shapes/tests/entities.h"
#include "simcad/shapes/tests/sample_drawing.h"

namespace zelm::simcad {
namespace {

using testing::MakeEntity;

// Enough of XML to catch a broken picture where no XML parser runs (the Windows build): tags
// balance, attribute values are quoted, '<' never appears inside them, and '&' starts one of
// the predefined entities. Returns what is wrong, or nothing.
std::string XmlProblem(const std::string& xml) {
  static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
  // True when one of the five predefined entities begins at the given position.
  const auto entityAt = [&](std::size_t at) {
    for (const char* entity : kEntities) {
      if (xml.compare(at, std::strlen(entity), entity) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> open;
  std::size_t at = 0;
  // A leading XML declaration is skipped up to just past its "?>".
  if (xml.rfind("<?xml", 0) == 0) at = xml.find("?>") + 2;
  // Each pass consumes either one text character or one whole tag.
  while (at < xml.size()) {
    if (xml[at] == '&' && !entityAt(at)) return "bad entity at " + std::to_string(at);
    if (xml[at] != '<') {
      // Only newlines may stand outside the root element.
      if (open.empty() && xml[at] != '\n') return "text outside the root at " + std::to_string(at);
      ++at;
      continue;
    }
    const bool closing = xml[at + 1] == '/';
    const std::size_t nameStart = at + (closing ? 2 : 1);
    // The tag name runs up to the first space, slash or '>'.
    const std::size_t nameEnd = xml.find_first_of(" />", nameStart);
    const std::string name = xml.substr(nameStart, nameEnd - nameStart);
    at = nameEnd;
    if (closing) {
      if (open.empty() || open.back() != name) return "unbalanced </" + name + ">";
      open.pop_back();
      // A closing tag is matched against the innermost open name and then skipped up to its '>'.
      at = xml.find('>', at) + 1;
      continue;
    }
    // Each attribute starts with a space, and its value runs from the next =" to the next quote;
    // that value is scanned for '<' and for any '&' that starts no entity.
    while (xml[at] == ' ') {
      const std::size_t equals = xml.find("=\"", at);
      if (equals == std::string::npos) return "unquoted attribute in <" + name;
      const std::size_t valueEnd = xml.find('"', equals + 2);
      if (valueEnd == std::string::npos) return "unterminated attribute in <" + name;
      for (std::size_t i = equals + 2; i < valueEnd; ++i) {
        if (xml[i] == '<' || (xml[i] == '&' && !entityAt(i))) {
          return "bad attribute value in <" + name;
        }
      }
      at = valueEnd + 1;
    }
    // "/>" closes the tag without opening an element; '>' leaves the name open until its closing
    // tag.
    if (xml.compare(at, 2, "/>") == 0) {
      at += 2;
    } else if (xml[at] == '>') {
      open.push_back(name);
      ++at;
    } else {
      return "bad tag <" + name;
    }
  }
  // Any name left open is an unclosed element, and the innermost one is reported.
  return open.empty() ? std::string() : "unclosed <" + open.back() + ">";
}

// Returns the text after the first `from`, up to the next `to` or the end; empty when `from` is
// absent. For example, Between(svg, " width=\"", "\"") gives "800".
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::size_t valueStart = start + from.size();
  return text.substr(valueStart, text.find(to, valueStart) - valueStart);
}

// Handles come from NewHandle in model-space order; the tests below expect 0x100, 0x101 and so on.
Drawing DrawingOf(std::vector<Entity> entities) {
  Drawing drawing;
  for (Entity& entity : entities) {
    entity.handle = drawing.NewHandle();
    drawing.modelSpace.push_back(entity);
  }
  return drawing;
}

// An empty drawing must still yield a view box and no entity elements, which are marked by
// data-handle.
TEST(ShapeSvg, WellFormedForEveryKind) {
  const std::string svg = DrawSvg(testing::SampleDrawing(), {testing::kSampleHighlight});
  EXPECT_EQ(XmlProblem(svg), "");
  // rfind from position 0 is a prefix check.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  const std::string empty = DrawSvg(Drawing{}, {});
  EXPECT_EQ(XmlProblem(empty), "");
  EXPECT_NE(empty.find(" viewBox=\""), std::string::npos);
  EXPECT_EQ(empty.find("data-handle"), std::string::npos);
}

TEST(ShapeSvg, FitsTheExtentsWithYUp) {
  // Extents (0,0)-(10,5) with a margin of 5 % of 10 on every side, 800 px across.
  const std::string svg = DrawSvg(DrawingOf({MakeEntity(Line{{0, 0, 0}, {10, 5, 0}})}), {});
  // x: -0.5 with width 10 + 2 × 0.5 = 11; y is negated, so the top 5 becomes -5, minus the margin
  // gives -5.5, and the height is 5 + 1 = 6.
  EXPECT_EQ(Between(svg, " viewBox=\"", "\""), "-0.5 -5.5 11 6");
  EXPECT_EQ(Between(svg, " width=\"", "\""), "800");
  // 800 × 6 / 11 = 436.4, shown as 436.
  EXPECT_EQ(Between(svg, " height=\"", "\""), "436");
  // The line's end (10, 5) is drawn at (10, -5) because y is flipped.
  EXPECT_EQ(Between(svg, " d=\"", "\""), "M0 0L10 -5");
  EXPECT_NE(svg.find("<rect x=\"-0.5\" y=\"-5.5\" width=\"11\" height=\"6\" fill=\"#ffffff\"/>"), std::string::npos);
}

TEST(ShapeSvg, HighlightedEntitiesComeLastInTheirColour) {
  SvgOptions options;
  options.highlightColor = "#ff00aa";
  const Drawing drawing = DrawingOf(
      {MakeEntity(Line{{0, 0, 0}, {10, 0, 0}}), MakeEntity(Circle{{5, 5, 0}, 2}), MakeEntity(Point{{1, 1, 0}})});
  const std::string svg = DrawSvg(drawing, {0x100}, options);
  // The first entity's handle 0x100 is the only highlighted one, so only its element follows this
  // group's start.
  const std::size_t highlightGroup = svg.find("<g class=\"highlighted\" color=\"#ff00aa\"");
  ASSERT_NE(highlightGroup, std::string::npos);
  // 2.5 px of a picture 800 px across showing 11 units (the line's extents and margins).
  EXPECT_NE(svg.find("stroke-width=\"0.034375\"", highlightGroup), std::string::npos);
  EXPECT_GT(svg.find("data-handle=\"100\""), highlightGroup);
  EXPECT_LT(svg.find("data-handle=\"101\""), highlightGroup);
  EXPECT_LT(svg.find("data-handle=\"102\""), highlightGroup);
  EXPECT_NE(svg.find("<g class=\"entities\" color=\"#404040\""), std::string::npos);
}

TEST(ShapeSvg, CurvesAsArcsWhileTheirAxesStayPerpendicular) {
  const std::string circle = DrawSvg(DrawingOf({MakeEntity(Circle{{5, 5, 0}, 2})}), {});
  // A circle is two half-circle arc commands: from (5 + 2, -5) to (3, -5) and back.
  EXPECT_EQ(Between(circle, " d=\"", "\""), "M7 -5A2 2 0 0 0 3 -5A2 2 0 0 0 7 -5");
  // Counter-clockwise about -Z: clockwise from above, from west to north of (-10, 10).
  const std::string arc = DrawSvg(DrawingOf({MakeEntity(Arc{{10, 10, 0}, 1, 0, std::numbers::pi / 2}, {0, 0, -1})}),
                                  {});
  // In the flipped picture, start angle 0 lands at (-11, -10) and π/2 at (-10, -11).
  EXPECT_EQ(Between(arc, " d=\"", "\""), "M-11 -10A1 1 -180 0 1 -10 -11");
  // From above a tilted circle is an ellipse on its own axes, still an SVG arc.
  const std::string tiltedCircle = Between(DrawSvg(DrawingOf({MakeEntity(Circle{{0, 0, 0}, 2}, {1, 1, 1})}), {}),
                                           " d=\"", "\"");
  // Two arc commands, as for the untilted circle, rather than chords.
  EXPECT_EQ(std::count(tiltedCircle.begin(), tiltedCircle.end(), 'A'), 2);
  // This ellipse's axes do not stay perpendicular from above: chords.
  const std::string tiltedEllipse =
      DrawSvg(DrawingOf({MakeEntity(Ellipse{{0, 1, 2}, {2, -1, -1}, 0.5, 0, 2 * std::numbers::pi}, {1, 1, 1})}), {});
  const std::string data = Between(tiltedEllipse, " d=\"", "\"");
  EXPECT_EQ(data.find('A'), std::string::npos);
  // With no arc commands the ellipse is drawn as more than 16 straight segments.
  EXPECT_GT(std::count(data.begin(), data.end(), 'L'), 16);
}

TEST(ShapeSvg, TextsUprightAndEscaped) {
  const Drawing drawing = DrawingOf(
      {MakeEntity(Text{{1, 2, 0}, 2, 0, "a<b & c"}), MakeEntity(Text{{1, 2, 0}, 2, 0, "edge-on"}, {1, 0, 0})});
  const std::string svg = DrawSvg(drawing, {});
  // The matrix only translates the text to (1, -2), which is y flipped, so the text stays upright;
  // font-size equals the text height.
  EXPECT_NE(svg.find("<text transform=\"matrix(1 0 0 1 1 -2)\" font-size=\"2\""), std::string::npos);
  EXPECT_NE(svg.find(">a&lt;b &amp; c</text>"), std::string::npos);
  EXPECT_EQ(svg.find("edge-on"), std::string::npos);  // seen edge-on: its outline instead
  // The edge-on text, handle 0x101, is drawn as path data.
  EXPECT_NE(Between(svg, "data-handle=\"101\"><path d=\"", "\""), "");
}

// The five XML specials become entities; tab, newline and return are kept; NUL and BEL are
// dropped; valid UTF-8 passes unchanged. Each byte of a broken sequence becomes its own U+FFFD (EF
// BF BD), while a well-formed noncharacter becomes a single one.
TEST(ShapeSvg, EscapeXml) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"<a href=\"x\">&'</a>", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {std::string("nul\0bell\x07", 9), "nulbell"},
      {"\xE5\x9B\xB3\xE9\x9D\xA2", "\xE5\x9B\xB3\xE9\x9D\xA2"},
      {"stray\xFF", "stray\xEF\xBF\xBD"},
      {"cut \xE5\x9B", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"not a character \xEF\xBF\xBF", "not a character \xEF\xBF\xBD"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeXml(text), escaped) << text;
}

}  // namespace
}  // namespace zelm::simcad
