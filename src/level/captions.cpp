/*
 * Shows played clips and lines from the caption feed as one timed line of text. onBegin installs a
 * hook on each service, and both reach the current component through the static live_. say shows a
 * line and sets its deadline; onLateFrame hides it when that passes or captions go off.
 */
#include "level/captions.h"

#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "state/access.h"

namespace cb {

std::string Captions::forClip(const std::string& clip) {
  static const std::pair<const char*, const char*> kLines[] = {
      {"call", N_("[Conductor] \"Passengers, this way please!\"")},
      {"door", N_("[The doors move]")},
      {"horn", N_("[Horn]")},
      {"parking", N_("[Parking beeps]")},
      {"crash", N_("[Crash!]")},
  };
  for (auto& [c, line] : kLines)
    if (clip == c) return line;
  return "";
}

void Captions::onBegin() {
  Engine& e = engine();
  if (caption_txt) caption_txt->entity().setActive(false);
  live_ = this;
  // The hooks outlive no scene: they reach the live line, or nothing.
  if (auto* f = e.service<access::CaptionFeed>())
    f->say = [](const std::string& line) {
      if (live_) live_->say(line);
    };
  if (auto* a = e.service<AudioSystem>())
    a->onPlay = [](const SoundSource& s) {
      if (!live_) return;
      Engine& en = live_->engine();
      // Buzzes are requested before the caption lookup, so they do not depend on captions being
      // on.
      if (s.clip == "crash") access::buzz(en, 0.8f, 300);
      if (s.clip == "door") access::buzz(en, 0.35f, 120);
      std::string line = forClip(s.clip);
      if (!line.empty()) live_->say(line);
    };
}

Captions::~Captions() {
  // A later Captions may already hold live_; clearing it unconditionally would silence that one.
  if (live_ == this) live_ = nullptr;
}

void Captions::say(const std::string& line) {
  if (!caption_txt || !access::captionsOn(engine())) return;
  caption_txt->setText(line);
  caption_txt->entity().setActive(true);
  // Unscaled time keeps the deadline independent of the pause's time scale. A new line restarts
  // the wait: said at 10 s with showFor 2.5, it hides from 12.5 s.
  until_ = engine().time().unscaledTime + showFor;
}

void Captions::onLateFrame() {
  if (!caption_txt) return;
  bool on = access::captionsOn(engine());
  if (caption_txt->entity().activeSelf() && (!on || engine().time().unscaledTime >= until_))
    caption_txt->entity().setActive(false);
}

void registerCaptionTypes(Registry& reg) {
  reg.type<Captions>("Captions")
      .field("caption_txt", &Captions::caption_txt)
      .field("showFor", &Captions::showFor);
}

}  // namespace cb
