// Cost of one frame of the loop with many components and running sequences.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

using namespace cb;

namespace {

struct Busy : Component {
  int frames = 0;
  void onFrame() override { ++frames; }
  // Adds 1 while the entity and its parents are active, so the hierarchy check has a result that
  // is used.
  void onLateFrame() override { frames += entity().activeInHierarchy(); }
  Sequence loop() {
    // Waits between 0.25 and 0.256 s depending on the frame count, read anew on each pass.
    for (;;) co_await seconds(0.25 + 0.001 * (frames % 7));
  }
};

void BM_Frame(benchmark::State& state) {
  const int n = int(state.range(0));
  Engine engine;
  auto scene = std::make_unique<Scene>(engine, "Bench");
  std::vector<Busy*> comps;
  for (int i = 0; i < n; ++i) {
    // Every tenth entity is a root and the next nine are its children: 37 gets entity 30 as
    // parent. This relies on entities() keeping creation order.
    Entity* parent = i % 10 == 0 ? nullptr : scene->entities()[size_t(i - i % 10)].get();
    comps.push_back(scene->create("e" + std::to_string(i), parent)->add<Busy>());
  }
  engine.setScene(std::move(scene));
  for (auto* c : comps) c->start(c->loop());
  // One untimed frame takes the first-frame work out of the measurement.
  engine.frame(1.0 / 60);
  for (auto _ : state) engine.frame(1.0 / 60);
  state.counters["components"] = n;
  state.counters["sequences"] = double(engine.scheduler().sequenceCount());
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
