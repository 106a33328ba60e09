// Cost of the animation pass in a frame: walking characters among many other components.
#include <benchmark/benchmark.h>

#include "platform/anim/animator.h"
#include "platform/core/scene.h"

using namespace cb;

namespace {

// An empty component: 5000 of these fill the scene with entities the animation pass has nothing to
// do for.
struct Other : Component {};

void BM_AnimFrame(benchmark::State& state) {
  const int characters = int(state.range(0));
  Engine engine;
  engine.log().setQuiet(true);
  AnimSystem anims(engine);
  auto scene = std::make_unique<Scene>(engine, "Bench");
  std::vector<Animator*> as;
  for (int i = 0; i < 5000; ++i) scene->create("o" + std::to_string(i))->add<Other>();
  for (int i = 0; i < characters; ++i) {
    auto* a = scene->create("c" + std::to_string(i))->add<Animator>();
    a->controller = i % 2 ? "passenger" : "conductor";
    as.push_back(a);
  }
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  // Parity matches the loop above: odd characters run "passenger" and take "Walk", even ones run
  // "conductor" and take "walk". It comes after the first frame, once the scene is set.
  for (size_t i = 0; i < as.size(); ++i) as[i]->setBool(i % 2 ? "Walk" : "walk", true);
  // Calls the pass directly, so the rest of a frame stays out of the timing.
  for (auto _ : state) anims.afterFrame();
  state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_AnimFrame)->Arg(50)->Arg(500);

}  // namespace
