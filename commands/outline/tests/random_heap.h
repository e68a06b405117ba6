/*
 * Fills an OutlineLists with a requested number of random shapes, every draw taken from one seeded
 * Mersenne Twister, so a seed always reproduces the same heap. Each Make call first fixes the
 * heap's mode (lattice or free placement, an offset and a scale), which Coord and Radius then read
 * for every shape. It then draws one of nine cases per shape; circles come from two of them and
 * touching circles from a third.
 */
#pragma once
// Random heaps of entities for the differential tests: circles, arcs, ellipses, polylines
// and lines that overlap, touch, nest and repeat, with dangling pieces and collinear
// overlaps, on a lattice (exact coincidences) or anywhere, near the origin or far from it.

#include <cmath>
#include <random>
#include <string>

#include "commands/outline/outline_records.h"

namespace zelm::outline_test {

class RandomHeap {
 public:
  explicit RandomHeap(std::uint32_t seed) : rng_(seed) {}

  OutlineLists Make(int shapes) {
    OutlineLists l;
    lattice_ = Chance(0.4);
    // One offset is added to both x and y, so a far heap sits on the diagonal.
    offset_ = Chance(0.2) ? Uniform(-1e5, 1e5) : 0;
    scale_ = Chance(0.2) ? 100 : 10;
    for (int i = 0; i < shapes; ++i) {
      switch (Pick(9)) {
        case 0:
        case 1: AddCircle(l); break;
        case 2: AddArc(l); break;
        case 3: AddEllipse(l); break;
        case 4: AddPolyline(l); break;
        case 5: AddLine(l); break;
        case 6: AddCollinearOverlaps(l); break;
        case 7: AddRepeat(l); break;
        default: AddTouchingCircles(l); break;
      }
    }
    return l;
  }

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  // On the lattice Pick(11) gives 0 to 10, so with scale 10 the coordinates are 0, 1, …, 10 and
  // with scale 100 they are 0, 10, …, 100; free coordinates fall in [0, scale).
  double Coord() { return offset_ + (lattice_ ? static_cast<double>(Pick(11)) * scale_ / 10 : Uniform(0, scale_)); }
  // Lattice radii are 1 to 4 tenths of the scale, e.g. 1 to 4 at scale 10.
  double Radius() { return lattice_ ? static_cast<double>(1 + Pick(4)) * scale_ / 10 : Uniform(0.05, 0.6) * scale_; }
  TAcadPoint Point() { return {Coord(), Coord(), 0}; }

  void AddCircle(OutlineLists& l) {
    const TAcadPoint c = Point();
    // One circle in ten gets its extrusion flipped to -z.
    l.CircleEnts.push_back({c, Radius(), 0, {0, 0, Chance(0.1) ? -1.0 : 1.0}});
    if (Chance(0.3)) l.CircleEnts.push_back({c, l.CircleEnts.back().hankei * 0.5, 0, {0, 0, 1}});  // nested
  }
  void AddTouchingCircles(OutlineLists& l) {
    const TAcadPoint c = Point();
    const double r = Radius();
    l.CircleEnts.push_back({c, r, 0, {0, 0, 1}});
    // The second centre lies 2r along x, so the two circles touch at one point.
    l.CircleEnts.push_back({{c.x + 2 * r, c.y, 0}, r, 0, {0, 0, 1}});
  }
  void AddArc(OutlineLists& l) {
    TArcEnt a;
    a.center = Point();
    a.hankei = Radius();
    // On the lattice the start may equal the end.
    a.stdeg = lattice_ ? 45.0 * Pick(8) : Uniform(0, 360);
    a.eddeg = lattice_ ? 45.0 * Pick(8) : Uniform(0, 360);
    a.code210 = {0, 0, 1};
    l.ArcEnts.push_back(a);
  }
  void AddEllipse(OutlineLists& l) {
    TEllipseEnt e;
    e.center = Point();
    const double angle = Uniform(0, 6.283185307179586);
    const double r = Radius();
    e.majorAxis = {r * std::cos(angle), r * std::sin(angle), 0};
    e.hankei = r;
    e.henpei = Uniform(0.2, 1);
    // The start stays below 3 and the end at least 3, so the start never exceeds the end.
    e.kaisi = Chance(0.5) ? 0 : Uniform(0, 3);
    e.owari = Chance(0.5) ? 6.283185307179586 : Uniform(3, 6.283185307179586);
    e.code210 = {0, 0, 1};
    l.EllipseEnts.push_back(e);
  }
  void AddPolyline(OutlineLists& l) {
    // The counter outlives Make, so handles stay distinct across heaps from one object.
    const std::string hand = std::to_string(++handles_);
    l.LwpEnts.push_back({hand, Chance(0.6) ? 1 : 0, 0, 0, 0, {0, 0, 1}});
    const int n = 2 + Pick(4);
    for (int k = 0; k < n; ++k) l.LwpEles.push_back({hand, Point(), Chance(0.3) ? Uniform(-1, 1) : 0});
  }
  void AddLine(OutlineLists& l) {
    TLineEnt s;
    s.st = Point();
    s.ed = Chance(0.1) ? s.st : Point();  // now and then of zero length
    s.code210 = {0, 0, 1};
    l.LineEnts.push_back(s);
  }
  // Pieces of one line that overlap each other, in both directions.
  void AddCollinearOverlaps(OutlineLists& l) {
    const TAcadPoint a = Point(), b = Point();
    const int n = 2 + Pick(3);
    for (int k = 0; k < n; ++k) {
      // The parameters run past both ends of a to b, so pieces can stick out beyond the segment.
      const double t0 = Uniform(-0.2, 1), t1 = Uniform(0, 1.2);
      TLineEnt s;
      s.st = {a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y), 0};
      s.ed = {a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y), 0};
      if (Chance(0.5)) std::swap(s.st, s.ed);
      s.code210 = {0, 0, 1};
      l.LineEnts.push_back(s);
    }
  }
  // The last shape of some kind once more: duplicates.
  void AddRepeat(OutlineLists& l) {
    // Circles are copied as they are; lines are repeated reversed. With neither available, a fresh
    // circle is added instead.
    if (!l.CircleEnts.empty() && Chance(0.5)) l.CircleEnts.push_back(l.CircleEnts.back());
    else if (!l.LineEnts.empty()) {
      TLineEnt s = l.LineEnts.back();
      std::swap(s.st, s.ed);
      l.LineEnts.push_back(s);
    } else {
      AddCircle(l);
    }
  }

  std::mt19937 rng_;
  bool lattice_ = false;
  double offset_ = 0, scale_ = 10;
  int handles_ = 0;
};

}  // namespace zelm::outline_test
