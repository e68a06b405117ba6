/*
 * Turns a B-spline into points and reaches. Curve checks the spline and evaluates it span by span,
 * using the spline's knots when there are points + degree + 1 of them and clamped uniform knots
 * otherwise. SplinePoints and SplineReach sample each span at 33 parameters, then add the exact
 * peaks along one or more directions, found by golden-section search around sampled local maxima.
 * FitSpline builds a cubic Bézier chain through fit points, and its knots are sized so that Curve
 * uses them as given. Curve keeps a reference to its BSpline, so the spline must outlive it.
 */
#include "simcad/shapes/spline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "simcad/shapes/vec_math.h"

namespace zelm::simcad {

using namespace shape_math;

namespace {

// Bounds the fixed arrays in Curve::At, which hold degree + 1 entries, so Valid rejects any degree
// above it.
constexpr int kMaxDegree = 25;
constexpr int kSamplesPerSpan = 32;
constexpr int kSearchSteps = 100;  // golden-section steps: far below rounding of t

constexpr double Vec3::*kAxes[] = {&Vec3::x, &Vec3::y, &Vec3::z};

bool Finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Makes count + degree + 1 knots: degree + 1 zeros, the interior values 1, 2, …, and degree + 1
// copies of count − degree. For count 4 and degree 2 this gives 0,0,0,1,2,2,2.
std::vector<double> ClampedUniform(std::size_t count, int degree) {
  std::vector<double> knots;
  const auto p = static_cast<std::size_t>(degree);
  for (std::size_t i = 0; i <= p; ++i) knots.push_back(0.0);
  for (std::size_t i = 1; i + p < count; ++i) knots.push_back(static_cast<double>(i));
  for (std::size_t i = 0; i <= p; ++i) knots.push_back(static_cast<double>(count - p));
  return knots;
}

class Curve {
 public:
  explicit Curve(const BSpline& spline) : spline_(spline), p_(spline.degree) {
    const std::size_t n = spline.points.size();
    knots_ = spline.knots.size() == n + static_cast<std::size_t>(p_) + 1 ? spline.knots : ClampedUniform(n, p_);
  }

  bool Valid() const {
    const std::size_t n = spline_.points.size();
    if (p_ < 1 || p_ > kMaxDegree || n < static_cast<std::size_t>(p_) + 1) return false;
    if (!std::is_sorted(knots_.begin(), knots_.end())) return false;
    if (!std::all_of(knots_.begin(), knots_.end(), [](double k) { return std::isfinite(k); })) {
      return false;
    }
    if (!std::all_of(spline_.points.begin(), spline_.points.end(), Finite)) return false;
    if (!spline_.weights.empty() &&
        (spline_.weights.size() != n || !std::all_of(spline_.weights.begin(), spline_.weights.end(),
                                                     [](double w) { return std::isfinite(w) && w > 0.0; }))) {
      return false;
    }
    // Requires a domain of nonzero length, so at least one span has knots[k] < knots[k + 1]. Spans
    // never returns empty after this.
    return knots_[static_cast<std::size_t>(p_)] < knots_[n];
  }

  // The spans with length: k with knots[k] < knots[k + 1], p <= k < n.
  std::vector<std::size_t> Spans() const {
    std::vector<std::size_t> spans;
    for (std::size_t k = static_cast<std::size_t>(p_); k < spline_.points.size(); ++k) {
      if (knots_[k] < knots_[k + 1]) spans.push_back(k);
    }
    return spans;
  }

  double Knot(std::size_t i) const { return knots_[i]; }

  // de Boor in homogeneous coordinates, within span k.
  Vec3 At(std::size_t k, double t) const {
    // k must satisfy p <= k < n, as Spans gives, so every index k − p + j falls on a control
    // point. Points are scaled by their weights and divided back at the end.
    const auto p = static_cast<std::size_t>(p_);
    std::array<Vec3, kMaxDegree + 1> d;
    std::array<double, kMaxDegree + 1> w;
    for (std::size_t j = 0; j <= p; ++j) {
      const std::size_t i = k - p + j;
      w[j] = spline_.weights.empty() ? 1.0 : spline_.weights[i];
      d[j] = spline_.points[i] * w[j];
    }
    for (std::size_t r = 1; r <= p; ++r) {
      for (std::size_t j = p; j >= r; --j) {
        const double left = knots_[j + k - p];
        // The denominator runs from knots[j + k − p] <= knots[k] to knots[j + 1 + k − r] >=
        // knots[k + 1], so within a span of nonzero length it is always positive.
        const double alpha = (t - left) / (knots_[j + 1 + k - r] - left);
        d[j] = d[j - 1] * (1.0 - alpha) + d[j] * alpha;
        w[j] = w[j - 1] * (1.0 - alpha) + w[j] * alpha;
      }
    }
    return d[p] * (1.0 / w[p]);
  }

 private:
  // A reference only: every Curve here lives inside a call that receives the spline.
  const BSpline& spline_;
  int p_;
  std::vector<double> knots_;
};

// The t in [a, b] where value is largest, for a value with one peak there.
template <typename Value>
double Peak(const Value& value, double a, double b) {
  constexpr double kRatio = 0.6180339887498949;
  double c = b - kRatio * (b - a);
  double d = a + kRatio * (b - a);
  double fc = value(c);
  double fd = value(d);
  // Stops after kSearchSteps or once c and d meet. Each step shrinks [a, b] by the ratio, about
  // 0.618.
  for (int i = 0; i < kSearchSteps && c < d; ++i) {
    if (fc >= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - kRatio * (b - a);
      fc = value(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + kRatio * (b - a);
      fd = value(d);
    }
  }
  // Picks the best of both bracket ends and their midpoint, so a peak pushed to an end of the
  // interval is still found.
  const double ends[] = {a, b, (a + b) / 2.0};
  return *std::max_element(std::begin(ends), std::end(ends), [&](double s, double t) { return value(s) < value(t); });
}

// Samples of one span, at its ends and evenly between.
struct SpanSamples {
  std::vector<double> ts;
  std::vector<Vec3> points;
};

SpanSamples Sample(const Curve& curve, std::size_t span) {
  const double a = curve.Knot(span);
  const double b = curve.Knot(span + 1);
  SpanSamples samples;
  for (int i = 0; i <= kSamplesPerSpan; ++i) {
    // The last sample is set to b itself, so rounding in a + (b − a)·i/32 cannot stop short of the
    // span's end.
    const double t = i == kSamplesPerSpan ? b : a + (b - a) * i / kSamplesPerSpan;
    samples.ts.push_back(t);
    samples.points.push_back(curve.At(span, t));
  }
  return samples;
}

// The parameters of the span where the curve reaches farthest along d, locally. Each such
// peak lies within a sample's neighbours; the first and the last interval may hold one that
// the samples beyond the span would have shown.
std::vector<double> Peaks(const Curve& curve, std::size_t span, const SpanSamples& samples, Vec3 d) {
  std::vector<double> peaks;
  const auto along = [&](Vec3 p) { return Dot(d, p); };
  for (int i = 0; i <= kSamplesPerSpan; ++i) {
    // A peak stands above a neighbour; where the value stays level (a plane curve's z) the
    // samples hold it already.
    const double here = along(samples.points[i]);
    const double before = i == 0 ? here : along(samples.points[i - 1]);
    const double after = i == kSamplesPerSpan ? here : along(samples.points[i + 1]);
    // Only a sample at least as high as both neighbours, and strictly higher than one, starts a
    // search. The search covers the interval between its neighbours, clipped to the span.
    if (here < before || here < after || (here == before && here == after)) continue;
    peaks.push_back(Peak([&](double t) { return along(curve.At(span, t)); }, samples.ts[std::max(i - 1, 0)],
                         samples.ts[std::min(i + 1, kSamplesPerSpan)]));
  }
  return peaks;
}

}  // namespace

std::vector<Vec3> SplinePoints(const BSpline& spline) {
  const Curve curve(spline);
  if (!curve.Valid()) return {};
  std::vector<std::pair<double, Vec3>> points;
  for (const std::size_t span : curve.Spans()) {
    const SpanSamples samples = Sample(curve, span);
    for (std::size_t i = 0; i < samples.ts.size(); ++i) points.emplace_back(samples.ts[i], samples.points[i]);
    for (const auto axis : kAxes) {
      for (const double sign : {1.0, -1.0}) {
        Vec3 d;
        d.*axis = sign;
        for (const double t : Peaks(curve, span, samples, d)) points.emplace_back(t, curve.At(span, t));
      }
    }
  }
  // Sorting by parameter interleaves the peaks with the samples. It is stable, so equal
  // parameters, such as a knot shared by two spans, keep their order.
  std::stable_sort(points.begin(), points.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  std::vector<Vec3> out;
  for (const auto& [t, p] : points) {
    // Drops only consecutive points that are exactly equal, such as a span's end and the next
    // span's start when both evaluate to the same point.
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  return out;
}

double SplineReach(const BSpline& spline, Vec3 direction) {
  const Curve curve(spline);
  // An invalid spline reaches nowhere: negative infinity.
  double reach = -std::numeric_limits<double>::infinity();
  if (!curve.Valid()) return reach;
  for (const std::size_t span : curve.Spans()) {
    const SpanSamples samples = Sample(curve, span);
    for (const Vec3& p : samples.points) reach = std::max(reach, Dot(direction, p));
    for (const double t : Peaks(curve, span, samples, direction)) {
      reach = std::max(reach, Dot(direction, curve.At(span, t)));
    }
  }
  return reach;
}

BSpline Mapped(const BSpline& spline, const Affine& map) {
  BSpline mapped = spline;
  // Only control points are mapped. Weights and knots stay, since a rational B-spline maps under
  // an affine map through its control points.
  for (Vec3& p : mapped.points) p = MapPoint(map, p);
  return mapped;
}

BSpline FitSpline(const std::vector<Vec3>& fitPoints, Vec3 startTangent, Vec3 endTangent) {
  std::vector<Vec3> points;
  for (const Vec3& p : fitPoints) {
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  }
  // With fewer than 3 distinct points the result is a degree-1 spline with no knots, which Curve
  // gives clamped uniform knots. A single point fails Valid, which needs at least two points.
  if (points.size() < 3) return BSpline{1, {}, points, {}};
  const std::size_t m = points.size();
  std::vector<double> chord(m - 1);
  for (std::size_t i = 0; i + 1 < m; ++i) chord[i] = Length(points[i + 1] - points[i]);
  std::vector<Vec3> tangent(m);
  for (std::size_t i = 1; i + 1 < m; ++i) {
    const double h0 = chord[i - 1];
    const double h1 = chord[i];
    // Blends the two chord directions, each weighted by the other chord's share. Chords are
    // nonzero because consecutive duplicates were removed. With h0 = h1 = 1 this is half of each
    // difference.
    tangent[i] = (points[i] - points[i - 1]) * (h1 / (h0 + h1) / h0) +
                 (points[i + 1] - points[i]) * (h0 / (h0 + h1) / h1);
  }
  // A given tangent is scaled to unit length. Otherwise the end tangent is twice the chord
  // direction minus the neighbouring tangent.
  tangent[0] = Length(startTangent) > 0.0 ? Normalized(startTangent)
                                          : (points[1] - points[0]) * (2.0 / chord[0]) - tangent[1];
  tangent[m - 1] = Length(endTangent) > 0.0 ? Normalized(endTangent)
                                            : (points[m - 1] - points[m - 2]) * (2.0 / chord[m - 2]) - tangent[m - 2];
  BSpline bezier;
  bezier.degree = 3;
  bezier.knots = {0.0, 0.0, 0.0, 0.0};
  for (std::size_t i = 0; i + 1 < m; ++i) {
    bezier.points.push_back(points[i]);
    // The inner control points sit a third of the chord along each end's tangent.
    bezier.points.push_back(points[i] + tangent[i] * (chord[i] / 3.0));
    bezier.points.push_back(points[i + 1] - tangent[i + 1] * (chord[i] / 3.0));
    const double end = static_cast<double>(i + 1);
    // Interior knots are tripled, so the curve passes through each fit point, and the last is
    // quadrupled to clamp the end. With m points that gives 3m + 2 knots for 3m − 2 points, which
    // is exactly points + 3 + 1.
    const int copies = i + 2 < m ? 3 : 4;
    for (int c = 0; c < copies; ++c) bezier.knots.push_back(end);
  }
  bezier.points.push_back(points[m - 1]);
  return bezier;
}

}  // namespace zelm::simcad
