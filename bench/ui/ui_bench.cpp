// Layout and hit testing of a busy interface: 4 canvases of 250 nested elements each.
#include <benchmark/benchmark.h>

#include "platform/input/input.h"
#include "platform/ui/ui.h"

using namespace cb;

namespace {

// An engine with input and interface systems over a ready scene. Member order matters: input takes
// the engine's clock and ui takes both, so the engine is built first and destroyed last.
struct Busy {
  Engine engine;
  Input input{&engine.time()};
  UiSystem ui{engine, &input};
  Busy() {
    engine.addSystem(&input);
    engine.addSystem(&ui);
    auto scene = std::make_unique<Scene>(engine, "Bench");
    for (int c = 0; c < 4; ++c) {
      Entity* root = scene->create("canvas" + std::to_string(c));
      root->add<Canvas>()->sortOrder = c;
      for (int p = 0; p < 25; ++p) {
        Entity* panel = scene->create("panel" + std::to_string(p), root);
        auto* rt = panel->add<RectTransform>();
        rt->size = {300, 200};
        // Five columns 320 apart and five rows 210 apart, centred on the canvas: panel 7 is column
        // 2, row 1, at (0, -210).
        panel->setLocalPosition({float(p % 5) * 320 - 640, float(p / 5) * 210 - 420, 0});
        panel->add<Image>();
        for (int b = 0; b < 9; ++b) {
          Entity* btn = scene->create("b" + std::to_string(b), panel);
          btn->add<RectTransform>()->size = {90, 60};
          // A 3 by 3 grid centred in the panel. With the panel itself that makes 10 elements, and
          // 25 panels give the 250 of a canvas.
          btn->setLocalPosition({float(b % 3) * 95 - 95, float(b / 3) * 65 - 65, 0});
          btn->add<Image>();
          btn->add<Button>();
        }
      }
    }
    engine.setScene(std::move(scene));
    engine.frame(1.0 / 60);
  }
  ~Busy() {
    // The engine outlives both systems, so they are taken off its list before they are destroyed.
    engine.removeSystem(&ui);
    engine.removeSystem(&input);
  }
};

void BM_Layout(benchmark::State& state) {
  Busy b;
  for (auto _ : state) benchmark::DoNotOptimize(b.ui.layout().size());
}
BENCHMARK(BM_Layout);

void BM_FrameWithATap(benchmark::State& state) {
  Busy b;
  bool down = true;
  for (auto _ : state) {
    // Press and release alternate, so a whole tap takes two iterations and the reported time is
    // the average of the two kinds of frame.
    b.input.touch(0, down ? TouchPhase::Began : TouchPhase::Ended, {960, 540});
    down = !down;
    b.engine.frame(1.0 / 60);
  }
}
BENCHMARK(BM_FrameWithATap);

}  // namespace
