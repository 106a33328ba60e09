// Cost of mixing one 60 fps frame of audio, and of making the clips at start-up.
#include <benchmark/benchmark.h>

#include "platform/audio/sound.h"
#include "platform/core/scene.h"

using namespace cb;

namespace {

void BM_MixFrame(benchmark::State& state) {
  const int voices = int(state.range(0));
  Engine engine;
  AudioSystem audio(engine, AudioSystem::Mode::Headless);
  auto scene = std::make_unique<Scene>(engine, "Bench");
  const char* clips[] = {"engine", "horn", "music", "parking", "footsteps"};
  for (int i = 0; i < voices; ++i) {
    auto* s = scene->create("s" + std::to_string(i))->add<SoundSource>();
    s->clip = clips[i % 5];
    // The number of timed iterations is not known ahead, so looping keeps a voice from running out
    // partway through.
    s->loop = true;
    // Pitch runs from 0.8 to 1.1 in seven steps. As 5 clips and 7 pitches share no factor, the
    // pairs repeat only after 35 voices, so all 32 voices of the larger run differ.
    s->pitch = 0.8f + 0.05f * float(i % 7);
  }
  engine.setScene(std::move(scene));
  std::vector<float> out(AudioSystem::kRate / 60);
  for (auto _ : state) {
    audio.mix(out.data(), int(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixFrame)->Arg(4)->Arg(32);

void BM_SynthesiseClips(benchmark::State& state) {
  // DoNotOptimize keeps the unused result from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(synthesiseClips());
}
BENCHMARK(BM_SynthesiseClips)->Unit(benchmark::kMillisecond);

}  // namespace
