#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace cb {

class Registry;
class AudioSystem;

// A sound clip: mono 16-bit samples at AudioSystem::kRate; kFullScale is 1.0.
struct SoundClip {
  static constexpr float kFullScale = 32767.f;
  std::string name;
  std::vector<int16_t> samples;
  bool loopable = false;  // made to loop without a click
  float at(size_t i) const { return float(samples[i]) * (1.f / kFullScale); }
  double seconds() const;
  float rms() const;
};

// The clips of the game, synthesised at start-up (no files):
//   "engine" (loop; pitch follows the bus), "horn" (loop while held), "door" (hiss + thunk),
//   "call" (the conductor's two-tone whistle), "crash", "coin", "typing", "click",
//   "parking" (reversing beeps, loop), "complain" (a grumbling voice), "footsteps" (loop),
//   "music" (the game scene's loop), "menu_music" (the start-up screen's and menus' loop).
std::map<std::string, std::shared_ptr<SoundClip>> synthesiseClips();

// Runs `f` on a thread of its own, or where its result is first asked for when no thread can
// be had.
template <class F>
std::future<std::invoke_result_t<F>> inBackground(F f) {
#ifdef __EMSCRIPTEN__
  return std::async(std::launch::deferred, f);  // the browser build has no threads (and would wait for ever)
#endif
  try {
    return std::async(std::launch::async, f);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, f);
  }
}

// A sound source on an entity. Switched on (component enabled, entity active) it plays when
// `playOnShown` is set; switched off it stops. Volumes are 0..1.
class SoundSource : public Component {
 public:
  std::string clip;           // authored: a clip name (see synthesiseClips)
  float volume = 1;           // authored
  float pitch = 1;            // authored; playback rate
  bool loop = false;          // authored
  bool playOnShown = true;    // authored
  bool music = false;         // authored: follows the music volume, not the sound-effects switch
  bool spatial = false;       // authored: attenuated by distance from the listener (the camera)
  bool holdsInPause = false;  // authored: a sound of the world (engine, doors, steps), held silent
                              // where it is while the game is paused; the menus' clicks play on
  float minDistance = 8;      // authored: full volume within this distance (m)
  float maxDistance = 120;    // authored: silent beyond this distance (m)

  void play();  // restarts from the beginning if already playing
  void stop();
  bool isPlaying() const;
  void setVolume(float v) { volume = v; }
  void setPitch(float p) { pitch = p; }

  void onShown() override;
  void onHidden() override;
  ~SoundSource() override;

 private:
  friend class AudioSystem;
  AudioSystem* audio() const;
  AudioSystem* playingOn_ = nullptr;  // the mixer holding this source's voice
};

// The mixer: a platform service and System. Opens an SDL2 audio device when asked to and one is
// available (falling back to the "dummy" driver), or none at all ("headless"). Voices advance
// by the unscaled frame time in every mode, so whether a sound is playing does not depend on
// the device and headless runs stay deterministic.
class AudioSystem : public System {
 public:
  // LaterDevice: a device as Device, opened at the end of the second frame, so a window shows
  // its first frame without waiting on the sound driver (a tenth of a second where there is no
  // sound card).
  enum class Mode { Device, Headless, LaterDevice };
  static constexpr int kRate = 44100;

  // Provides itself as engine.service<AudioSystem>() and adds itself to the frame.
  AudioSystem(Engine& engine, Mode mode);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  bool deviceOpen() const { return device_ != 0; }
  const std::string& driverName() const { return driver_; }  // "" without a device

  const SoundClip* clip(std::string_view name) const;
  std::vector<std::string> clipNames() const;

  // --- global settings
  void setEffectsOn(bool on) { effectsOn_ = on; }  // all non-music sources
  bool effectsOn() const { return effectsOn_; }
  void setMusicVolume(float v);
  float musicVolume() const { return musicVolume_; }
  void setMasterVolume(float v);
  float masterVolume() const { return master_; }
  // The device stops asking for samples (what plays holds where it is), as for a hidden page.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  // --- queries (tests, the bot)
  bool isPlaying(const SoundSource& s) const;
  int playingCount() const;
  // Gain the source gets now: volume, settings and distance from the listener.
  float effectiveGain(const SoundSource& s) const;
  // Peak of the last mixed block (0 when nothing was audible, and always 0 without samples).
  float lastPeak() const { return lastPeak_; }
  // Off: the voices advance exactly as before (what plays and when it ends are the same) but no
  // sample is worked out. For a headless game, where nobody hears them; a device wants samples.
  void setMixSamples(bool on) { mixSamples_ = on; }

  // Told of every sound that starts, heard or not (the captions, the vibration).
  std::function<void(const SoundSource&)> onPlay;

  // Used by SoundSource.
  void play(SoundSource& s);
  void stop(SoundSource& s);
  void forget(SoundSource& s);

  void sceneUnloading(Scene& scene) override;
  void frameEnd() override;

  // Mixes `frames` samples of what is playing into `out` (advances the voices).
  void mix(float* out, int frames);

 private:
  struct Voice {
    SoundSource* source = nullptr;
    std::shared_ptr<SoundClip> clip;
    double position = 0;  // in samples
    bool loop = false;
    int64_t age = 0;  // samples mixed so far
    bool stopping = false;
    int release = 0;  // samples of fade-out left once stopping
    bool done = false;
  };
  template <bool Samples>
  void advance(Voice& v, float* out, int frames, float gain, double rate);
  const Entity* listener() const;
  float gainFor(const SoundSource& s, const Entity* ear) const;

  Engine& engine_;
  // the clips, taken from the background synthesis on first use
  const std::map<std::string, std::shared_ptr<SoundClip>, std::less<>>& clips() const;
  mutable std::map<std::string, std::shared_ptr<SoundClip>, std::less<>> clips_;
  mutable const std::shared_future<std::map<std::string, std::shared_ptr<SoundClip>>>* made_ = nullptr;
  std::vector<Voice> voices_;
  uint32_t device_ = 0;
  std::string driver_;
  bool effectsOn_ = true;
  float musicVolume_ = 1, master_ = 1;
  double pendingFrames_ = 0;
  float lastPeak_ = 0;
  bool paused_ = false;
  bool mixSamples_ = true;
  std::vector<float> block_;
  bool sdlInit_ = false;
  int framesToDevice_ = -1;  // LaterDevice: frame ends left before the device opens
  std::vector<std::string> warnedClips_;
  void openDevice();
};

// The SoundSource component type for the content loader.
void registerAudioTypes(Registry& reg);

}  // namespace cb
