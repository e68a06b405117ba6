// Timings of Z_ELMAR's first three stages (acquisition, segment offset, corner resolution) on
// wavy closed rings of many segments, every other one an arc, and on the shapes that are hard
// for the concavity test: a zigzag band of arcs whose rays run right beside rows of equal arcs,
// and zigzags of arcs along x and along y whose rays cross nearly all the others. Then the two
// forms of the concavity test alone, the batched one on one thread and on every core, with its
// growth fitted over the sizes (BigO, and the spread of the fit as RMS): N lgN, not N^2,
// whatever the shape. Times are wall time ("Time") and the CPU time of the whole process,
// every thread's ("CPU").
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

PolylineReading ZigzagAlongX(int segments) { return offset_shapes::ArcZigzag(segments, false); }
PolylineReading ZigzagAlongY(int segments) { return offset_shapes::ArcZigzag(segments, true); }

// 1,000, 10,000 and 100,000 segments, in milliseconds of wall time and of the whole process's
// CPU time.
void ThreeSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

template <auto Shape>
void AcquireOffsetResolve(benchmark::State& state) {
  const PolylineReading polyline = Shape(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DevelopmentLog log;
    PickedOutline outline = BuildSegmentLists(polyline);
    OffsetSegments(outline, 2, log);
    ResolveCorners(outline, log);
    benchmark::DoNotOptimize(outline);
  }
  state.counters["segments"] = static_cast<double>(state.range(0));
}

BENCHMARK(AcquireOffsetResolve<offset_shapes::WavyRing>)->Name("AcquireOffsetResolve")->Apply(ThreeSizes);
BENCHMARK(AcquireOffsetResolve<offset_shapes::ZigzagBand>)
    ->Name("AcquireOffsetResolveZigzagBand")
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AcquireOffsetResolve<ZigzagAlongX>)
    ->Name("AcquireOffsetResolveArcZigzagX")
    ->Arg(10000)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AcquireOffsetResolve<ZigzagAlongY>)
    ->Name("AcquireOffsetResolveArcZigzagY")
    ->Arg(10000)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// threads: 1 on the calling thread alone, 0 as the command runs it.
template <auto Shape, int Threads>
void ConcavityBatched(benchmark::State& state) {
  const PickedOutline outline = BuildSegmentLists(Shape(static_cast<int>(state.range(0))));
  int inward = 0;
  for (auto _ : state) {
    const std::vector<RayCrossings> crossings = CountRayCrossings(outline.lines, outline.arcs, outline.diagonal,
                                                                  Threads);
    inward = 0;
    for (const RayCrossings& c : crossings) inward += BulgesInward(c) ? 1 : 0;
    benchmark::DoNotOptimize(inward);
  }
  state.counters["arcs"] = static_cast<double>(outline.arcs.size());
  state.counters["inward"] = inward;
  state.SetComplexityN(static_cast<benchmark::IterationCount>(outline.arcs.size()));
}

template <auto Shape>
void ConcavityLiteral(benchmark::State& state) {
  const PickedOutline outline = BuildSegmentLists(Shape(static_cast<int>(state.range(0))));
  for (auto _ : state)
    benchmark::DoNotOptimize(CountRayCrossingsLiteral(outline.lines, outline.arcs, outline.diagonal));
  state.counters["arcs"] = static_cast<double>(outline.arcs.size());
}

BENCHMARK(ConcavityBatched<offset_shapes::WavyRing, 1>)
    ->Name("ConcavityBatchedOneThread")
    ->Apply(ThreeSizes)
    ->Complexity();
BENCHMARK(ConcavityBatched<offset_shapes::WavyRing, 0>)->Name("ConcavityBatched")->Apply(ThreeSizes)->Complexity();
// Quadratic: the largest ring would take minutes.
BENCHMARK(ConcavityLiteral<offset_shapes::WavyRing>)
    ->Name("ConcavityLiteral")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ConcavityBatched<offset_shapes::ZigzagBand, 0>)
    ->Name("ConcavityBatchedZigzagBand")
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ConcavityBatched<ZigzagAlongX, 0>)->Name("ConcavityBatchedArcZigzagX")->Apply(ThreeSizes)->Complexity();
BENCHMARK(ConcavityBatched<ZigzagAlongY, 0>)->Name("ConcavityBatchedArcZigzagY")->Apply(ThreeSizes)->Complexity();
// Every ray crosses nearly every arc: the literal form at 1,000 already.
BENCHMARK(ConcavityLiteral<ZigzagAlongX>)->Name("ConcavityLiteralArcZigzagX")->Arg(1000)->Unit(benchmark::kMillisecond);

// The development panel's earlier offset form casts four diagonal rays from the middle of each
// line and eight from the middle of each arc, on the zigzag of arcs closed by lines.
template <bool Batched>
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
  const auto count = [&](const RayFan& fan) {
    return Batched ? CountCrossingsBatched(o.lines, o.arcs, fan, LineTestOrder::RayFirst)
                   : CountCrossingsOneByOne(o.lines, o.arcs, fan, LineTestOrder::RayFirst);
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(count(diagonals));
    benchmark::DoNotOptimize(count(eight));
  }
  state.counters["rays"] = static_cast<double>(4 * diagonals.starts.size() + 8 * eight.starts.size());
  state.SetComplexityN(static_cast<benchmark::IterationCount>(o.lines.size() + o.arcs.size()));
}
BENCHMARK(PanelFans<true>)->Name("PanelFansBatchedArcZigzag")->Apply(ThreeSizes)->Complexity();
BENCHMARK(PanelFans<false>)
    ->Name("PanelFansOneByOneArcZigzag")
    ->Arg(1000)
    ->Arg(4000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelm

BENCHMARK_MAIN();
