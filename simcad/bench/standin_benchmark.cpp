// Not a test: how the stand-in's selection and block extents grow with the drawing. Per item
// times should stay flat as the drawing grows (select all of N lines), and sizing a block
// reference should follow the number of blocks, not of the copies it stands for.
#include <benchmark/benchmark.h>

#include <string>

#include "simcad/application.h"
#include "simcad/shapes/extents.h"

namespace zelm::simcad {
namespace {

void SelectAllLines(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  HeadlessDesktop desktop;
  const std::shared_ptr<SimCadApplication> cad = SimCadApplication::Create(&desktop);
  SimDocument& doc = cad->ActiveDocument();
  for (int i = 0; i < count; ++i) {
    doc.Add(Line{{i % 1000 * 1.0, i / 1000 * 1.0, 0}, {i % 1000 + 0.5, i / 1000 + 0.5, 0}});
  }
  Variant app{DispatchPtr(cad)};
  Variant sets = app.Get("ActiveDocument").Get("SelectionSets");
  int n = 0;
  for (auto _ : state) {
    Variant set = sets.Call("Add", "s" + std::to_string(n++));
    set.Call("Select", 5);
    benchmark::DoNotOptimize(set.Get("Count").ToInt());
    set.Call("Delete");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(SelectAllLines)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

// Each level places the next one twice: 2^levels copies of a line and a circle.
void DoublingBlockExtents(benchmark::State& state) {
  const auto levels = static_cast<int>(state.range(0));
  Drawing drawing;
  const auto name = [](int i) { return "L" + std::to_string(i); };
  for (int i = 0; i < levels; ++i) {
    Entity a{0, "INSERT", "0", 256, 0.0, kWorldZ, Insert{name(i + 1), {0, 0, 0}}};
    Entity b{0, "INSERT", "0", 256, 0.0, kWorldZ, Insert{name(i + 1), {1, 0.5, 0}}};
    drawing.blocks[name(i)] = Block{name(i), {}, {a, b}};
  }
  drawing.blocks[name(levels)] = Block{name(levels),
                                       {},
                                       {Entity{0, "LINE", "0", 256, 0.0, kWorldZ, Line{{0, 0, 0}, {1, 0, 0}}},
                                        Entity{0, "CIRCLE", "0", 256, 0.0, kWorldZ, Circle{{0, 0, 0}, 0.25}}}};
  const Entity top{1, "INSERT", "0", 256, 0.0, kWorldZ, Insert{name(0), {0, 0, 0}}};
  for (auto _ : state) benchmark::DoNotOptimize(BoundingBox(top, drawing));
}
BENCHMARK(DoublingBlockExtents)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelm::simcad

BENCHMARK_MAIN();
