#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/audio/sound.h"
#include "platform/core/camera.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace cb {

namespace {
constexpr int kAttack = 64;         // samples of fade-in at a voice's start (no click)
constexpr int kRelease = 256;       // samples of fade-out after stop()
constexpr double kQueueMax = 0.20;  // s of audio queued before blocks are dropped
constexpr double kQueueLow = 0.03;  // s; below it, silence is queued first to ride out a hitch
}  // namespace

// --- SoundSource

AudioSystem* SoundSource::audio() const { return engine().service<AudioSystem>(); }

void SoundSource::play() {
  if (auto* a = audio()) a->play(*this);
}

void SoundSource::stop() {
  if (playingOn_) playingOn_->stop(*this);
}

bool SoundSource::isPlaying() const { return playingOn_ && playingOn_->isPlaying(*this); }

void SoundSource::onShown() {
  if (playOnShown) play();
}

void SoundSource::onHidden() { stop(); }

SoundSource::~SoundSource() {
  if (playingOn_) playingOn_->forget(*this);
}

// --- AudioSystem

AudioSystem::AudioSystem(Engine& engine, Mode mode) : engine_(engine) {
  // Made once per run, in the background: the clips never change, and making them takes a
  // tenth of a second the window can spend opening. The first sound waits for them.
  static std::shared_future<std::map<std::string, std::shared_ptr<SoundClip>>> made =
      inBackground(synthesiseClips).share();
  made_ = &made;
  if (mode == Mode::Device) openDevice();
  if (mode == Mode::LaterDevice) framesToDevice_ = 2;
  engine_.provide<AudioSystem>(this);
  engine_.addSystem(this);
}

void AudioSystem::openDevice() {
  auto open = [this]() -> bool {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sdlInit_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      sdlInit_ = false;
      return false;
    }
    return true;
  };
  bool ok = open();
  if (!ok) {
    // No sound card here (CI, a container): the dummy driver keeps the same code path.
    // Straight to stderr, not the log: the trace must not depend on the machine's sound card.
    std::fprintf(stderr, "audio: no sound device (%s), using the dummy driver\n", SDL_GetError());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ok = open();
  }
  if (ok) {
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
  } else {
    std::fprintf(stderr, "audio: no audio device at all (%s), running silent\n", SDL_GetError());
  }
}

AudioSystem::~AudioSystem() {
  for (auto& v : voices_)
    if (v.source && v.source->playingOn_ == this) v.source->playingOn_ = nullptr;
  voices_.clear();
  engine_.removeSystem(this);
  if (engine_.service<AudioSystem>() == this) engine_.provide<AudioSystem>(nullptr);
  if (device_) SDL_CloseAudioDevice(device_);
  if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const std::map<std::string, std::shared_ptr<SoundClip>, std::less<>>& AudioSystem::clips() const {
  if (made_) {
    for (auto& [n, c] : made_->get()) clips_[n] = c;
    made_ = nullptr;
  }
  return clips_;
}

const SoundClip* AudioSystem::clip(std::string_view name) const {
  clips();
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AudioSystem::clipNames() const {
  std::vector<std::string> out;
  for (auto& [n, c] : clips()) out.push_back(n);
  return out;
}

void AudioSystem::setMusicVolume(float v) { musicVolume_ = std::clamp(v, 0.f, 1.f); }
void AudioSystem::setMasterVolume(float v) { master_ = std::clamp(v, 0.f, 1.f); }

void AudioSystem::setPaused(bool paused) {
  paused_ = paused;
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioSystem::play(SoundSource& s) {
  if (onPlay) onPlay(s);
  auto it = clips().find(s.clip);
  if (it == clips_.end()) {
    std::string key = s.entity().path() + "|" + s.clip;
    if (std::find(warnedClips_.begin(), warnedClips_.end(), key) == warnedClips_.end()) {
      warnedClips_.push_back(key);
      std::string known;
      for (auto& [n, c] : clips_) known += (known.empty() ? "" : ", ") + n;
      engine_.log().warn("SoundSource " + s.entity().path() + ": no sound clip \"" + s.clip +
                         "\" (clips: " + known + ")");
    }
    return;
  }
  // Playing again restarts: the old voice fades out and a new one begins.
  for (auto& v : voices_)
    if (v.source == &s && !v.stopping) v.stopping = true, v.release = kRelease;
  Voice v;
  v.source = &s;
  v.clip = it->second;
  v.loop = s.loop;
  voices_.push_back(std::move(v));
  s.playingOn_ = this;
}

void AudioSystem::stop(SoundSource& s) {
  for (auto& v : voices_)
    if (v.source == &s && !v.stopping) v.stopping = true, v.release = kRelease;
}

void AudioSystem::forget(SoundSource& s) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == &s; });
  if (s.playingOn_ == this) s.playingOn_ = nullptr;
}

bool AudioSystem::isPlaying(const SoundSource& s) const {
  for (auto& v : voices_)
    if (v.source == &s && !v.stopping) return true;
  return false;
}

int AudioSystem::playingCount() const {
  int n = 0;
  for (auto& v : voices_) n += v.stopping ? 0 : 1;
  return n;
}

const Entity* AudioSystem::listener() const {
  // The view shown is the enabled camera of highest depth.
  const Camera* best = nullptr;
  for (Scene* sc : {engine_.scene(), &engine_.keptScene()}) {
    if (!sc) continue;
    for (const Camera* cam : sc->all<Camera>())
      if (cam->activeAndEnabled() && (!best || cam->depth > best->depth)) best = cam;
  }
  return best ? &best->entity() : nullptr;
}

float AudioSystem::gainFor(const SoundSource& s, const Entity* ear) const {
  float g = s.volume * master_;
  g *= s.music ? musicVolume_ : (effectsOn_ ? 1.f : 0.f);
  if (s.spatial && ear) {
    float d = glm::distance(ear->worldPosition(), s.entity().worldPosition());
    if (d >= s.maxDistance) return 0;
    if (d > s.minDistance) g *= s.minDistance / d;
  }
  return std::max(0.f, g);
}

float AudioSystem::effectiveGain(const SoundSource& s) const { return gainFor(s, listener()); }

// One voice's next `frames` samples: the same steps with or without the samples themselves, so
// position, fade and end never depend on whether anyone listens.
template <bool Samples>
void AudioSystem::advance(Voice& v, float* out, int frames, float gain, double rate) {
  const auto& data = v.clip->samples;
  const double n = double(data.size());
  for (int i = 0; i < frames; ++i) {
    if (v.position >= n) {
      if (!v.loop) {
        v.done = true;
        break;
      }
      v.position = std::fmod(v.position, n);
    }
    float ramp = 1.f;
    if constexpr (Samples) ramp = v.age < kAttack ? float(v.age) / kAttack : 1.f;
    if (v.stopping) {
      if (v.release <= 0) {
        v.done = true;
        break;
      }
      if constexpr (Samples) ramp *= float(v.release) / kRelease;
      --v.release;
    }
    if constexpr (Samples) {
      size_t a = size_t(v.position);
      size_t b = a + 1 < data.size() ? a + 1 : (v.loop ? 0 : a);
      float f = float(v.position - double(a));
      float sa = float(data[a]), sample = (sa + (float(data[b]) - sa) * f) * (1.f / SoundClip::kFullScale);
      out[i] += sample * gain * ramp;
    }
    v.position += rate;
    ++v.age;
  }
}

void AudioSystem::mix(float* out, int frames) {
  if (out) std::fill(out, out + frames, 0.f);  // silent too: a caller's buffer never holds garbage
  const Entity* ear = mixSamples_ ? listener() : nullptr;
  const bool paused = engine_.time().timeScale < 1;
  for (auto& v : voices_) {
    if (v.clip->samples.empty()) {
      v.done = true;
      continue;
    }
    if (paused && v.source && v.source->holdsInPause && !v.stopping) {
      v.age = 0;  // fades in again from where it was held
      continue;
    }
    double rate = v.source ? std::max(0.01f, v.source->pitch) : 1.0;
    if (mixSamples_)
      advance<true>(v, out, frames, v.source ? gainFor(*v.source, ear) : 0.f, rate);
    else
      advance<false>(v, out, frames, 0.f, rate);
  }
  // A source is linked to the mixer while any voice of it remains.
  for (auto& v : voices_)
    if (v.done && v.source && v.source->playingOn_ == this) v.source->playingOn_ = nullptr;
  for (auto& v : voices_)
    if (!v.done && v.source) v.source->playingOn_ = this;
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
  float peak = 0;
  for (int i = 0; mixSamples_ && i < frames; ++i) {
    out[i] = std::clamp(out[i], -1.f, 1.f);
    peak = std::max(peak, std::fabs(out[i]));
  }
  lastPeak_ = peak;
}

void AudioSystem::frameEnd() {
  if (framesToDevice_ > 0 && --framesToDevice_ == 0) openDevice();
  // Voices run on the unscaled frame time in every mode, so what plays is deterministic.
  pendingFrames_ += engine_.time().unscaledDeltaTime * kRate;
  int frames = int(pendingFrames_);
  if (frames <= 0) return;
  pendingFrames_ -= frames;
  if (!mixSamples_ && !device_) {
    mix(nullptr, frames);
    return;
  }
  block_.resize(size_t(frames));
  mix(block_.data(), frames);
  if (!device_) return;
  double queued = double(SDL_GetQueuedAudioSize(device_)) / sizeof(float) / kRate;
  if (queued > kQueueMax) return;  // running ahead of the device: drop this block
  if (queued < kQueueLow) {
    std::vector<float> pad(size_t(kRate * 0.05), 0.f);
    SDL_QueueAudio(device_, pad.data(), Uint32(pad.size() * sizeof(float)));
  }
  SDL_QueueAudio(device_, block_.data(), Uint32(block_.size() * sizeof(float)));
}

void AudioSystem::sceneUnloading(Scene& scene) {
  std::erase_if(voices_, [&](const Voice& v) {
    if (!v.source || &v.source->entity().scene() != &scene) return false;
    if (v.source->playingOn_ == this) v.source->playingOn_ = nullptr;
    return true;
  });
}

void registerAudioTypes(Registry& reg) {
  reg.type<SoundSource>("SoundSource")
      .field("clip", &SoundSource::clip)
      .field("volume", &SoundSource::volume)
      .field("pitch", &SoundSource::pitch)
      .field("loop", &SoundSource::loop)
      .field("playOnShown", &SoundSource::playOnShown)
      .field("music", &SoundSource::music)
      .field("spatial", &SoundSource::spatial)
      .field("holdsInPause", &SoundSource::holdsInPause)
      .field("minDistance", &SoundSource::minDistance)
      .field("maxDistance", &SoundSource::maxDistance)
      .action("Play", &SoundSource::play)
      .action("Stop", &SoundSource::stop);
}

}  // namespace cb
