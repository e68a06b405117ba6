#pragma once
// The records of the outline commands and the lists that hold them while OUTLINE-2 runs.
// Field names follow the drawing-exchange vocabulary the records were modelled on:
// hankei radius, atumi thickness, henpei axis ratio, kaisi/owari start/end parameter,
// stdeg/eddeg start/end angle in degrees, hand entity handle, code10 vertex, code38
// elevation, code39 thickness, code42 bulge, code70 flags, code210 extrusion direction.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/points.h"

namespace zelm {

struct TLineEnt {
  std::int32_t id = 0;  // a mark of the graph steps
  TAcadPoint st;
  TAcadPoint ed;
  double atumi = 0;
  TAcadPoint code210;
  friend bool operator==(const TLineEnt&, const TLineEnt&) = default;
};

// A segment's two ends alone, where nothing else of a TLineEnt is needed.
struct SegmentEnds {
  TAcadPoint st;
  TAcadPoint ed;
};

struct TCircleEnt {
  TAcadPoint center;
  double hankei = 0;
  double atumi = 0;
  TAcadPoint code210;
  friend bool operator==(const TCircleEnt&, const TCircleEnt&) = default;
};

struct TEllipseEnt {
  TAcadPoint center;
  double henpei = 0;
  double kaisi = 0;  // radians
  double owari = 0;  // radians
  TAcadPoint code210;
  TAcadPoint majorAxis;  // from the centre to the end of the major axis
  double hankei = 0;     // major radius
  friend bool operator==(const TEllipseEnt&, const TEllipseEnt&) = default;
};

// Counter-clockwise from stdeg to eddeg; eddeg may be the smaller one.
struct TArcEnt {
  TAcadPoint center;
  double hankei = 0;
  double stdeg = 0;
  double eddeg = 0;
  double atumi = 0;
  TAcadPoint code210;
  friend bool operator==(const TArcEnt&, const TArcEnt&) = default;
};

struct TLwpEnt {
  std::string hand;
  std::int32_t code70 = 0;  // 1 when closed
  double code38 = 0;
  double code39 = 0;
  double atumi = 0;
  TAcadPoint code210;
  friend bool operator==(const TLwpEnt&, const TLwpEnt&) = default;
};

// A polyline vertex; it belongs to the TLwpEnt with the same hand.
struct TLwpEle {
  std::string hand;
  TAcadPoint code10;
  double code42 = 0;  // bulge of the piece that starts here
  friend bool operator==(const TLwpEle&, const TLwpEle&) = default;
};

struct TFaceEnt {
  std::string hand;
  TAcadPoint p1, p2, p3, p4;
  TAcadPoint code210;
};

struct TTempPoint {
  std::int32_t id = 0;
  TAcadPoint pt;
  std::string Name;
  friend bool operator==(const TTempPoint&, const TTempPoint&) = default;
};

struct TTextEnt {
  std::string id;
  std::string str;
  std::int32_t no = 0;
  std::int32_t code72 = 0, code73 = 0;
  TAcadPoint pt10, pt11;
  double code40 = 0;
  double code50 = 0;
};

struct TInsertEnt {
  TAcadPoint base;
};

struct TPointEnt {
  TAcadPoint pt;
};

// Everything OUTLINE-2 works on. The command keeps one instance for the whole process and
// refills it on every run; the operations take it by reference, so that two instances can
// run side by side.
struct OutlineLists {
  std::vector<TLineEnt> LineEnts;
  std::vector<TArcEnt> ArcEnts;
  std::vector<TCircleEnt> CircleEnts;
  std::vector<TEllipseEnt> EllipseEnts;
  std::vector<TLwpEnt> LwpEnts;
  std::vector<TLwpEle> LwpEles;
  std::vector<TLineEnt> WorkLines;
  std::vector<TTempPoint> TempPoints;
  std::vector<TFaceEnt> FaceEnts;
  std::vector<TTextEnt> TextEnts;
  std::vector<TInsertEnt> InsertEnts;
  std::vector<TPointEnt> PointEnts;
  TAcadPoint CornerPt;  // lower-left corner of the graph's box
  TAcadPoint SeedPt;    // plays the previous vertex for the first tracing step
  TAcadPoint StartPt;   // where tracing starts
};

}  // namespace zelm
