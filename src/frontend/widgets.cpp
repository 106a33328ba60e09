#include "frontend/widgets.h"

#include <cmath>

#include "frontend/frontend.h"
#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/core/mesh_renderer.h"
#include "platform/core/registry.h"
#include "platform/i18n/i18n.h"
#include "platform/prefs/prefs_store.h"
#include "state/keys.h"
#include "state/volume.h"

namespace cb {

// ---------------------------------------------------------------- panel slides

// The targets put a panel out of view on a 16:9 screen; the layout carries them further out
// on a wider or taller one (RectTransform::slides), switched on or not.
void MovePanel::onCreate() {
  if (auto* rect = entity().get<RectTransform>()) rect->slides = true;
}

void MovePanel::onBegin() { ModePanel = entity().get<RectTransform>(); }

void MovePanel::onPhysicsStep() {
  Entity& e = entity();
  e.setLocalPosition(smoothDamp(e.localPosition(), newPos, Speed, SmoothTime, float(Time::kFixedStep)));
}

// ---------------------------------------------------------------- typewriter

Text* AutoTypeText::label() { return entity().get<Text>(); }

// The text is taken whenever the label holds one; a label shown again after it was emptied
// types the text it had, so a second showing does not come up blank.
void AutoTypeText::onShown() {
  Text* t = label();
  if (!t) return;
  if (!t->text.empty() || !taken_) {
    word = t->text;
    taken_ = true;
  }
  t->text.clear();
  cancelSequences();  // one typist at a time
  start(TypeText());
}

void AutoTypeText::onHidden() {
  cancelSequences();
  if (Text* t = label()) t->text.clear();
}

Sequence AutoTypeText::TypeText() {
  // One step a letter of the English text whatever the language shows, so the typing takes
  // the same time (and the same frames) in every language.
  const std::string english = word;
  for (size_t k = 1; k <= english.size(); ++k) {
    if (Text* t = label()) t->text = i18n::typedPrefix(i18n::tr(english), k, english.size());
    if (engine().hasPrefs() && engine().prefs().getInt(keys::Music) == 0 && !sound.empty()) log("Sound");
    co_await seconds(letterPause);
  }
}

// ---------------------------------------------------------------- blinking material

void ColorChange::onBegin() { invoke(&ColorChange::Wait, 0.1); }

void ColorChange::Wait() {
  if (auto* r = entity().get<MeshRenderer>()) r->setMaterial(red);
  invoke(&ColorChange::Wait1, 1.0);
}

void ColorChange::Wait1() {
  if (auto* r = entity().get<MeshRenderer>()) r->setMaterial(blue);
  invoke(&ColorChange::Wait, 1.0);
}

// ---------------------------------------------------------------- spin

void Rotation::onFrame() {
  Entity& e = entity();
  e.setLocalRotation(e.localRotation() *
                     glm::angleAxis(glm::radians(rotate_value), glm::vec3(0.f, 0.f, 1.f)));
}

// ---------------------------------------------------------------- frame rate

void Fps::onBegin() { start(Measure()); }

Sequence Fps::Measure() {
  guiStyle.fontSize = 32;
  if (auto* ui = engine().service<UiSystem>()) ui->setOverlayDepth(2);
  for (;;) {
    if (engine().time().timeScale == 1.0) {
      co_await seconds(0.1);
      double dt = engine().time().deltaTime;
      count = dt > 0 ? float(1.0 / dt) : 0.f;
      label = "FPS :" + std::to_string(long(std::nearbyint(count)));  // halves to even
    } else {
      label = "Pause";
    }
    co_await seconds(0.5);
  }
}

void Fps::onOverlay() {
  if (auto* ui = engine().service<UiSystem>()) ui->overlayLabel({5, 40, 200, 50}, label, guiStyle);
}

// ---------------------------------------------------------------- music volume slider

void VolumeValueChange::onBegin() {
  Engine& e = engine();
  e.setTimeScale(1);
  audioSrc = entity().get<SoundSource>();
  std::optional<float> stored = e.hasPrefs() ? storedMusicVolume(e.prefs()) : std::nullopt;
  if (stored) {
    if (auto* music = sound->get<SoundSource>()) music->setVolume(*stored);
    // The slider's own source keeps the chosen volume across restarts too.
    musicVolume = *stored;
  }
  // The slider shows the volume that plays, not its authored full (and moving it is what
  // writes the key, so setting it here writes nothing).
  if (slider) slider->setValue(musicVolume, false);
}

void VolumeValueChange::onFrame() {
  if (audioSrc) audioSrc->setVolume(musicVolume);
}

void VolumeValueChange::SetVolume(float vol) {
  musicVolume = vol;
  if (engine().hasPrefs()) engine().prefs().setFloat(keys::Music, vol);
}

// ---------------------------------------------------------------- click

// The scene's one click: the UI system calls whichever ClickSound began last and is alive.
void ClickSound::onBegin() {
  current_ = this;
  if (auto* ui = engine().service<UiSystem>(); ui && !ui->onPress)
    ui->onPress = [](const Button&) {
      if (current_) current_->clicked();
    };
}

ClickSound::~ClickSound() {
  if (current_ == this) current_ = nullptr;
}

void ClickSound::clicked() {
  if (engine().hasPrefs() && engine().prefs().getInt(keys::Sound) == 1) return;
  if (auto* s = entity().get<SoundSource>()) {
    ++clicks_;
    s->play();
  }
}

// ---------------------------------------------------------------- registration

namespace {
template <class C>
void slide(Registry& reg, const char* name) {
  reg.type<C>(name);
}
}  // namespace

void registerWidgetTypes(Registry& reg) {
  slide<MovePanelBottomToTop>(reg, kSlideTargets[0].name);
  slide<MovePanelLeft>(reg, kSlideTargets[1].name);
  slide<MovePanelLeftToRight>(reg, kSlideTargets[2].name);
  slide<MovePanelRight>(reg, kSlideTargets[3].name);
  slide<MovePanelRightToLeft>(reg, kSlideTargets[4].name);
  slide<MovePanelTopToBottom>(reg, kSlideTargets[5].name);
  reg.type<AutoTypeText>("AutoTypeText")
      .field("letterPause", &AutoTypeText::letterPause)
      .field("sound", &AutoTypeText::sound);
  reg.type<ColorChange>("ColorChange")
      .field("blue", &ColorChange::blue)
      .field("red", &ColorChange::red)
      .action("Wait", &ColorChange::Wait)
      .action("Wait1", &ColorChange::Wait1);
  reg.type<Rotation>("Rotation").field("rotate_value", &Rotation::rotate_value);
  reg.type<Fps>("Fps");
  reg.type<VolumeValueChange>("VolumeValueChange")
      .field("sound", &VolumeValueChange::sound)
      .field("slider", &VolumeValueChange::slider)
      .action("SetVolume", &VolumeValueChange::SetVolume);
  reg.type<ClickSound>("ClickSound");
  reg.type<Fail>("Fail");
  reg.type<CustomizationUI>("CustomizationUI");
}

}  // namespace cb
