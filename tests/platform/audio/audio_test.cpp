// The mixer headless: sources switched on play and switched off stop, the settings and the
// listener's distance shape what is heard, and every synthesised clip is audible and the
// right length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/sound.h"
#include "platform/content/content.h"
#include "platform/core/camera.h"
#include "platform/core/scene.h"

using namespace cb;

namespace {

// Drives the mixer through engine frames and judges it by what can be read back: which sources
// count as playing, the gain worked out for each, and the peak of the samples last mixed. Sources
// are components in a scene, so enabling one, switching its entity off or replacing the scene
// reaches the mixer without a direct call. Most tests build their sources first, call start() to
// give the scene to the engine, then step fixed 1/60 s frames. The device tests use SDL's dummy
// driver and need no sound card.
constexpr double kFrame = 1.0 / 60;

// The audio system and the scene both refer to engine, so it is declared before them and destroyed
// after them.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.log().setQuiet(true); }

  // Must be called before start(), which empties the scene member. A source left enabled begins to
  // play when the scene is shown; pass false to switch it on later.
  SoundSource* source(const std::string& name, const std::string& clip, bool enabled = true) {
    auto* s = scene->create(name)->add<SoundSource>();
    s->clip = clip;
    s->setEnabled(enabled);
    return s;
  }
  void start() {
    engine.setScene(std::move(scene));
    engine.frame(kFrame);
  }
  void run(double seconds) {
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) engine.frame(kFrame);
  }
  // Takes the highest peak over all the frames, because a single frame may fall in a quiet part of
  // a clip. A result of exactly 0 therefore means silence throughout.
  float peakOver(double seconds) {
    float p = 0;
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) {
      engine.frame(kFrame);
      p = std::max(p, audio.lastPeak());
    }
    return p;
  }

  Engine engine;
  AudioSystem audio{engine, AudioSystem::Mode::Headless};
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(engine, "Fixture");
};

// The size check makes a clip added without a row here fail. Lengths may be off by one sample at
// most; menu_music comes to about 8.57 s.
TEST(ClipTest, EverySynthesisedClipIsAudibleAndTheRightLength) {
  struct Case {
    const char* name;
    double seconds;
    bool loopable;
  };
  const Case cases[] = {
      {"engine", 1.0, true},    {"horn", 1.0, true},
      {"door", 2.0, false},     {"call", 1.15, false},
      {"crash", 1.2, false},    {"kerb", 0.45, false},
      {"coin", 0.4, false},     {"typing", 0.05, false},
      {"click", 0.06, false},   {"parking", 1.0, true},
      {"complain", 1.0, false}, {"footsteps", 1.0, true},
      {"music", 8.0, true},     {"menu_music", 4 * 4 * 60.0 / 112, true},
  };
  auto clips = synthesiseClips();
  EXPECT_EQ(clips.size(), std::size(cases));
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops here when a name is missing, since the lookup below would add an empty entry for it.
    ASSERT_TRUE(clips.count(c.name));
    const SoundClip& clip = *clips[c.name];
    EXPECT_NEAR(clip.seconds(), c.seconds, 1.0 / AudioSystem::kRate);
    EXPECT_GT(clip.rms(), 0.02f);
    const size_t n = clip.samples.size();
    float peak = 0;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(clip.at(i)));
    EXPECT_LE(peak, 1.0f);
    EXPECT_EQ(clip.loopable, c.loopable);
    // A loop wraps without a jump; a one-shot starts and ends quietly.
    if (c.loopable) {
      // The largest jump between neighbouring samples inside the clip is the yardstick: the jump
      // from the last sample back to the first may be no larger, give or take one percent, or the
      // loop would click.
      float step = 0;
      for (size_t i = 1; i < n; ++i) step = std::max(step, std::fabs(clip.at(i) - clip.at(i - 1)));
      EXPECT_LE(std::fabs(clip.at(n - 1) - clip.at(0)), step * 1.01f);
    } else
      EXPECT_LT(std::fabs(clip.at(0)), 0.05f);
  }
}

// Switching takes effect within the call: isPlaying and the count are right before any frame has
// run.
TEST_F(AudioTest, SwitchedOnPlaysAndSwitchedOffStops) {
  SoundSource* door = source("door", "door", false);
  SoundSource* call = source("call", "call");
  start();
  EXPECT_TRUE(audio.isPlaying(*call));  // enabled at start: plays when shown
  EXPECT_FALSE(audio.isPlaying(*door));

  door->setEnabled(true);
  EXPECT_TRUE(audio.isPlaying(*door));
  EXPECT_TRUE(door->isPlaying());
  EXPECT_EQ(audio.playingCount(), 2);
  EXPECT_GT(peakOver(0.2), 0.05f);

  door->setEnabled(false);
  EXPECT_FALSE(audio.isPlaying(*door));
  call->entity().setActive(false);  // switching the entity off stops it too
  EXPECT_FALSE(audio.isPlaying(*call));
  EXPECT_EQ(audio.playingCount(), 0);
  // A stopped source no longer counts as playing, but its tail may still be fading; six frames
  // leave time for that before silence is expected.
  run(0.1);
  EXPECT_EQ(audio.lastPeak(), 0.f);
}

// The coin lasts 0.4 s: it still plays after 21 frames (0.35 s) and has ended after 27 (0.45 s).
// The horn is one second long, so only looping keeps it going past three.
TEST_F(AudioTest, OneShotsEndAfterTheirLengthAndLoopsGoOn) {
  SoundSource* coin = source("coin", "coin");
  SoundSource* horn = source("horn", "horn");
  horn->loop = true;
  start();
  run(0.35);
  EXPECT_TRUE(coin->isPlaying());
  run(0.1);
  EXPECT_FALSE(coin->isPlaying());
  EXPECT_TRUE(coin->enabled());  // ending does not switch the source off
  run(3.0);
  EXPECT_TRUE(horn->isPlaying());
  coin->play();  // played again by code
  EXPECT_TRUE(coin->isPlaying());
}

// Headless games advance the voices without working out samples: what plays, and when it
// ends, must be the same frame for frame as with the samples.
TEST(AudioSilentTest, VoicesEndOnTheSameFrameWithoutSamples) {
  // One complete game per side, so the two share nothing; sources follow the order of creation: 0
  // coin, 1 click, 2 horn, 3 door.
  struct Side {
    Engine engine;
    AudioSystem audio{engine, AudioSystem::Mode::Headless};
    std::vector<SoundSource*> sources;
  };
  Side mixed, silent;
  silent.audio.setMixSamples(false);
  for (Side* side : {&mixed, &silent}) {
    side->engine.log().setQuiet(true);
    auto scene = std::make_unique<Scene>(side->engine, "Fixture");
    for (const char* clip : {"coin", "click", "horn", "door"}) {
      auto* s = scene->create(clip)->add<SoundSource>();
      s->clip = clip;
      s->loop = std::string(clip) == "horn";
      // A pitch that is no simple ratio puts the click's end between whole samples: 0.06 s
      // stretches to about 0.16 s, where rounding differences between the two ways would show.
      s->pitch = std::string(clip) == "click" ? 0.37f : 1.f;
      side->sources.push_back(s);
    }
    side->engine.setScene(std::move(scene));
  }
  for (int frame = 0; frame < 240; ++frame) {
    // Both sides get the same calls and the same frame length before they are compared, so any
    // difference comes from the skipped mixing alone.
    for (Side* side : {&mixed, &silent}) {
      // About half a second into a two-second clip. The coin replayed at frame 50 has by then long
      // run out, so that covers a restart after the end.
      if (frame == 20) side->sources[3]->stop();  // the door fades out mid-clip
      if (frame == 50) side->sources[0]->play();  // the coin again
      if (frame == 90) side->sources[2]->setPitch(1.7f);
      if (frame == 200) side->sources[2]->stop();
      side->engine.frame(frame % 3 ? 1.0 / 60 : 1.0 / 23);  // uneven frames split blocks oddly
    }
    for (size_t i = 0; i < mixed.sources.size(); ++i)
      ASSERT_EQ(mixed.audio.isPlaying(*mixed.sources[i]), silent.audio.isPlaying(*silent.sources[i]))
          << "source " << i << " at frame " << frame;
    EXPECT_EQ(silent.audio.lastPeak(), 0.f);
  }
  // The horn loops and would play on for ever, so the count reaches 0 only because of the stop at
  // frame 200.
  EXPECT_EQ(silent.audio.playingCount(), 0);
}

// With playOnShown off, enabling only makes the source ready; play() and stop() alone decide when
// it sounds.
TEST_F(AudioTest, PlayOnShownOffWaitsForPlay) {
  SoundSource* s = source("s", "click", false);
  s->playOnShown = false;
  start();
  s->setEnabled(true);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying());
  s->stop();
  EXPECT_FALSE(s->isPlaying());
}

// Gains are read directly, so each factor can be checked by its number. The camera and the near
// source share the origin, which leaves just the source's own volume of 0.5.
TEST_F(AudioTest, SettingsAndDistanceShapeTheGain) {
  Entity* cam = scene->create("cam");
  cam->add<Camera>();
  SoundSource* near = source("near", "engine");
  SoundSource* far = source("far", "engine");
  SoundSource* music = source("music", "music");
  near->loop = far->loop = music->loop = true;
  music->music = true;
  near->spatial = far->spatial = true;
  near->volume = 0.5f;
  // Four times the minimum distance gives a gain of 1/4. Past maxDistance the gain is exactly 0,
  // not merely small.
  far->entity().setLocalPosition({0, 0, -near->minDistance * 4});
  start();
  EXPECT_FLOAT_EQ(audio.effectiveGain(*near), 0.5f);
  EXPECT_NEAR(audio.effectiveGain(*far), 0.25f, 1e-5);
  far->entity().setLocalPosition({0, 0, -far->maxDistance - 1});
  EXPECT_EQ(audio.effectiveGain(*far), 0.f);

  // The two settings act on separate groups: this one silences sources not marked as music, while
  // the music volume of 0.3 scales only those that are.
  audio.setEffectsOn(false);
  audio.setMusicVolume(0.3f);
  EXPECT_EQ(audio.effectiveGain(*near), 0.f);
  EXPECT_FLOAT_EQ(audio.effectiveGain(*music), 0.3f);
  EXPECT_TRUE(near->isPlaying());  // muted, not stopped
  // The effects are off and the music is now at 0, so the mix must be exactly silent even though
  // all three loops are running.
  music->setVolume(0);
  EXPECT_EQ(peakOver(0.2), 0.f);
  audio.setEffectsOn(true);
  EXPECT_GT(peakOver(0.2), 0.05f);
}

// Mixes straight into buffers of equal length, without stepping frames, and compares how often the
// wave changes sign. Double pitch should come near twice the crossings; asking for half as many
// again leaves room for uneven waves.
TEST_F(AudioTest, PitchChangesHowFastALoopRuns) {
  SoundSource* s = source("engine", "engine");
  s->loop = true;
  start();
  std::vector<float> slow(4410), fast(4410);
  audio.mix(slow.data(), int(slow.size()));
  s->play();
  s->setPitch(2.0f);
  audio.mix(fast.data(), int(fast.size()));
  auto crossings = [](const std::vector<float>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) n += (v[i - 1] < 0) != (v[i] < 0);
    return n;
  };
  EXPECT_GT(crossings(fast), crossings(slow) * 3 / 2);
}

// While the game is paused the world's sounds hold where they are, silent, and go on from
// there; the menus' own sounds and the music play on.
TEST_F(AudioTest, WorldSoundsHoldWhilePausedAndGoOnAfter) {
  SoundSource* engineHum = source("engine", "engine");
  engineHum->loop = true;
  engineHum->holdsInPause = true;
  SoundSource* door = source("door", "door");
  door->holdsInPause = true;
  SoundSource* click = source("click", "click");
  click->playOnShown = false;
  start();
  run(0.5);
  // A tiny scale instead of 0 stands for the pause. Held sounds must be silent from the first
  // paused frame on, as the peak below is exactly 0.
  engine.setTimeScale(0.0001);
  EXPECT_EQ(peakOver(0.2), 0.f);
  run(5.0);  // far longer than the door's hiss and thunk
  // The door has used 0.5 s of its 2 s, and 5.2 s of pause have taken nothing from it.
  EXPECT_TRUE(door->isPlaying());
  click->play();
  EXPECT_GT(peakOver(0.05), 0.f) << "the pause menu's click is heard";
  engine.setTimeScale(1);
  EXPECT_GT(peakOver(0.2), 0.f);
  EXPECT_TRUE(door->isPlaying());
  // With the 0.2 s just heard this makes 2.2 s since the pause ended, more than the 1.5 s the door
  // had left.
  run(2.0);
  EXPECT_FALSE(door->isPlaying()) << "ends its remaining second and a half";
  EXPECT_TRUE(engineHum->isPlaying());
}

// Unlike an unknown animator controller, a misspelt clip does not stop the scene from loading; the
// source simply never plays.
TEST_F(AudioTest, UnknownClipWarnsAndStaysSilent) {
  SoundSource* s = source("s", "hron");
  start();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio.playingCount(), 0);
}

// Replacing the scene destroys the source with it, so s must not be used after setScene. The count
// is already 0 before the next frame is mixed.
TEST_F(AudioTest, PlayingSourcesOfAnUnloadedSceneAreDropped) {
  SoundSource* s = source("s", "horn");
  s->loop = true;
  start();
  ASSERT_EQ(audio.playingCount(), 1);
  engine.setScene(std::make_unique<Scene>(engine, "Next"));
  EXPECT_EQ(audio.playingCount(), 0);
  run(0.1);  // mixing must not touch the gone source
  EXPECT_EQ(audio.lastPeak(), 0.f);
}

// The door is authored disabled, so it stays quiet when shown and starts on setEnabled. The audio
// types must be registered before the library can read the component.
TEST_F(AudioTest, AuthoredSourcesLoadFromAScene) {
  Registry reg;
  registerAudioTypes(reg);
  ContentLibrary content(CB_SOURCE_CONTENT_DIR, reg);
  engine.setScene(content.loadSceneText(engine, R"({"name": "T", "entities": [{"name": "door", "components": [
      {"type": "SoundSource", "clip": "door", "enabled": false, "volume": 0.5, "loop": false, "pitch": 1.1,
       "playOnShown": true, "music": false, "spatial": true, "minDistance": 2, "maxDistance": 50}]}]})",
                                        "t.json"));
  engine.frame(kFrame);
  auto* s = engine.scene()->findByName("door")->get<SoundSource>();
  EXPECT_FALSE(s->isPlaying());
  s->setEnabled(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(audio.effectiveGain(*s), 0.5f);  // no camera: nothing to be far from
}

TEST(AudioDeviceTest, DummyDriverOpensWhereThereIsNoSoundCard) {
  // SDL reads this when its audio starts, so it must be set before the AudioSystem is built. It
  // stays set for the rest of the process.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Engine engine;
  engine.log().setQuiet(true);
  AudioSystem audio(engine, AudioSystem::Mode::Device);
  EXPECT_TRUE(audio.deviceOpen());
  EXPECT_EQ(audio.driverName(), "dummy");
  // The system registers itself with the engine, which is how other code finds it.
  EXPECT_EQ(engine.service<AudioSystem>(), &audio);
  for (int i = 0; i < 10; ++i) engine.frame(kFrame);  // queues blocks without complaint
}

// Construction leaves the device closed and the frames open it: still closed after the first, open
// after the second. The later frames show that mixing carries on once it is there.
TEST(AudioDeviceTest, LaterDeviceOpensAfterTheSecondFrame) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Engine engine;
  engine.log().setQuiet(true);
  AudioSystem audio(engine, AudioSystem::Mode::LaterDevice);
  EXPECT_FALSE(audio.deviceOpen());
  engine.frame(kFrame);
  EXPECT_FALSE(audio.deviceOpen());
  engine.frame(kFrame);
  EXPECT_TRUE(audio.deviceOpen());
  EXPECT_EQ(audio.driverName(), "dummy");
  for (int i = 0; i < 10; ++i) engine.frame(kFrame);
}

// The clips are there without a device, so headless games can still tell how long each sound
// lasts.
TEST(AudioDeviceTest, HeadlessOpensNoDevice) {
  Engine engine;
  AudioSystem audio(engine, AudioSystem::Mode::Headless);
  EXPECT_FALSE(audio.deviceOpen());
  EXPECT_EQ(audio.clipNames().size(), 14u);
}

}  // namespace
