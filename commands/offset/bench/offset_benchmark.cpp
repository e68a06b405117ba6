// Timings of Z_ELMAR's first three stages on wavy closed rings of many segments, every other
// one an arc, and of the two forms of the arc concavity test, also on a zigzag band of arcs
// whose rays run right beside rows of equal arcs and on zigzags of arcs whose rays cross nearly
// all the others. The batched form's growth is fitted over the sizes and printed (BigO) with
// the spread of the fit (RMS): N lgN, not N^2, whatever the shape.
#include <benchmark/benchmark.h>

#include "commands/offset/arc_concavity.h"
#include "commands/offset/batched_crossings.h"
#include "commands/offset/corner_resolution.h"
#include "commands/offset/polyline_acquisition.h"
#include "commands/offset/segment_offset.h"
#include "commands/offset/tests/offset_shapes.h"
#include "geometry/primitives.h"

namespace zelm {
namespace {

void AcquireOffsetResolve(benchmark::State& state) {
  const PolylineReading ring = offset_shapes::WavyRing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DevelopmentLog log;
    PickedOutline outline = BuildSegmentLists(ring);
    OffsetSegments(outline, 2, log);
    ResolveCorners(outline, log);
    benchmark::DoNotOptimize(outline);
  }
  state.counters["segments"] = static_cast<double>(state.range(0));
}

template <auto Count, auto Shape = offset_shapes::WavyRing>
void Concavity(benchmark::State& state) {
  const PickedOutline outline = BuildSegmentLists(Shape(static_cast<int>(state.range(0))));
  int inward = 0;
  for (auto _ : state) {
    const std::vector<RayCrossings> crossings = Count(outline.lines, outline.arcs, outline.diagonal);
    inward = 0;
    for (const RayCrossings& c : crossings) inward += BulgesInward(c) ? 1 : 0;
    benchmark::DoNotOptimize(inward);
  }
  state.counters["arcs"] = static_cast<double>(outline.arcs.size());
  state.counters["inward"] = inward;
  state.SetComplexityN(static_cast<benchmark::IterationCount>(outline.arcs.size()));
}

BENCHMARK(AcquireOffsetResolve)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
PolylineReading ZigzagAlongX(int segments) { return offset_shapes::ArcZigzag(segments, false); }
PolylineReading ZigzagAlongY(int segments) { return offset_shapes::ArcZigzag(segments, true); }

BENCHMARK(Concavity<CountRayCrossings>)
    ->Name("ConcavityBatched")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
// Quadratic: the largest ring would take minutes.
BENCHMARK(Concavity<CountRayCrossingsLiteral>)
    ->Name("ConcavityLiteral")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Concavity<CountRayCrossings, offset_shapes::ZigzagBand>)
    ->Name("ConcavityBatchedZigzagBand")
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Concavity<CountRayCrossings, ZigzagAlongX>)
    ->Name("ConcavityBatchedArcZigzagX")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Concavity<CountRayCrossings, ZigzagAlongY>)
    ->Name("ConcavityBatchedArcZigzagY")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
// Every ray crosses nearly every arc: the literal form at 1,000 already.
BENCHMARK(Concavity<CountRayCrossingsLiteral, ZigzagAlongX>)
    ->Name("ConcavityLiteralArcZigzagX")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// The development panel's earlier offset form casts four diagonal rays from the middle of each
// line and eight from the middle of each arc, on the zigzag of arcs closed by lines.
template <auto Count>
void PanelFans(benchmark::State& state) {
  const PickedOutline o = BuildSegmentLists(offset_shapes::ArcZigzag(static_cast<int>(state.range(0)), false));
  RayFan diagonals{{}, {}, 2 * o.diagonal};
  for (int k = 0; k < 4; ++k) diagonals.angles.push_back(kPi / 4 + k * kHalfPi);
  for (const FLineEnt& l : o.lines)
    diagonals.starts.push_back({(l.stpt0[0] + l.edpt0[0]) / 2, (l.stpt0[1] + l.edpt0[1]) / 2});
  RayFan eight{{}, {}, 2 * o.diagonal};
  for (int k = 0; k < 8; ++k) eight.angles.push_back(k * (kTwoPi / 8));
  for (const FArcEnt& a : o.arcs) {
    double sweep = a.edang0 - a.stang0;
    if (sweep < 0) sweep += kTwoPi;
    eight.starts.push_back(PolarPoint(a.center, a.stang0 + sweep / 2, a.hankei0 + 1));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(Count(o.lines, o.arcs, diagonals, LineTestOrder::RayFirst));
    benchmark::DoNotOptimize(Count(o.lines, o.arcs, eight, LineTestOrder::RayFirst));
  }
  state.counters["rays"] = static_cast<double>(4 * diagonals.starts.size() + 8 * eight.starts.size());
  state.SetComplexityN(static_cast<benchmark::IterationCount>(o.lines.size() + o.arcs.size()));
}
BENCHMARK(PanelFans<CountCrossingsBatched>)
    ->Name("PanelFansBatchedArcZigzag")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PanelFans<CountCrossingsOneByOne>)
    ->Name("PanelFansOneByOneArcZigzag")
    ->Arg(1000)
    ->Arg(4000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelm

BENCHMARK_MAIN();
