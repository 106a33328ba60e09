/*
 * Runs the rows of a settings card: choice buttons, a sensitivity slider, page tabs, and a page
 * that rebinds keys and pad buttons. Actions write a saved key only when its value changes, and
 * the late-frame hooks read the settings back to redraw marks, percentage and slider, so a change
 * made elsewhere shows as well. Rebinding spans several frames: BindKey or BindPad starts a wait,
 * a later press is tried as the new binding, and it is saved if the control map accepts it.
 */
#include "frontend/access_rows.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/i18n/i18n.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "state/access.h"

namespace cb {

namespace {

// SettingChoice compares its key_ with these constants by address, so key_ has to be a pointer
// taken from this list and never the text of `setting` itself.
constexpr const char* kSettings[] = {keys::UiScale,     keys::Captions,     keys::Haptics,
                                     keys::SteerAssist, keys::AutoThrottle, keys::RelaxedClock};

std::string upper(std::string s) {
  // The unsigned char matters: toupper is undefined for the negative values a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

}  // namespace

// --- SettingChoice

void SettingChoice::onBegin() {
  for (const char* k : kSettings)
    if (setting == k) key_ = k;
  // A misspelt setting stops the game as the row begins, instead of leaving a button that does
  // nothing.
  if (!key_)
    throw ContentError(entity().path() + ": SettingChoice.setting \"" + setting + "\" is no setting");
}

// Gives the setting on the same scale as the buttons' values. Haptics counts 2 for on and 1 for
// off, so a haptics button with value 0 would never be marked. For the last three settings, any
// stored number but 1 reads as 0.
int SettingChoice::current() const {
  Engine& e = engine();
  if (key_ == keys::UiScale) return access::uiScalePercent(e);
  if (key_ == keys::Captions) return access::captionsOn(e) ? 1 : 0;
  if (key_ == keys::Haptics) return access::hapticsOn(e) ? 2 : 1;
  return e.prefs().getInt(key_) == 1 ? 1 : 0;
}

void SettingChoice::onLateFrame() {
  if (mark) mark->setActive(current() == value);
}

void SettingChoice::Pick() {
  if (!key_) return;
  Engine& e = engine();
  // a run's --ui-scale or --captions gives way to the player's own choice
  if (auto* r = e.service<access::RunChoices>()) {
    // Dropped even when the stored value already equals the pick, since the run's value may be the
    // one in force.
    if (key_ == keys::UiScale) r->uiScale = 0;
    if (key_ == keys::Captions) r->captions = -1;
  }
  if (e.prefs().getInt(key_) != value) e.prefs().setInt(key_, value);
}

// --- SensitivitySlider

void SensitivitySlider::onBegin() {
  // The slider's 0 to 1 spans 50 to 150 %, so 80 % sits at 0.3.
  if (auto* s = slider ? slider->get<Slider>() : nullptr)
    s->setValue(float(access::steerSensitivityPercent(engine().prefs()) - 50) / 100.f, false);
}

void SensitivitySlider::onLateFrame() {
  int pct = access::steerSensitivityPercent(engine().prefs());
  if (value_txt) value_txt->setText(std::to_string(pct) + "%");
  auto* s = slider ? slider->get<Slider>() : nullptr;
  if (!s) return;
  // While it is held the slider keeps its own value; writing back the stored percentage, which
  // moves in steps of 5, would make it jump under the finger.
  if (!s->held) s->setValue(float(pct - 50) / 100.f, false);
  // the gold bar shows the value
  if (!slider->children().empty())
    if (auto* fill = slider->children().front()->get<RectTransform>()) fill->anchorMax.x = s->value;
}

// The sum is clamped, so 148 % plus 5 gives 150 %, and a step down from 50 % changes and writes
// nothing.
void SensitivitySlider::step(int by) {
  int pct = std::clamp(access::steerSensitivityPercent(engine().prefs()) + by, 50, 150);
  if (engine().prefs().getInt(keys::SteerSensitivity) != pct)
    engine().prefs().setInt(keys::SteerSensitivity, pct);
}

void SensitivitySlider::Less() { step(-5); }
void SensitivitySlider::More() { step(5); }

// Rounds to the nearest of 20 steps: 0.33 is 6.6 steps, taken as 7, which gives 85 %.
void SensitivitySlider::Set(float v) {
  // steps of 5 %, so the keys and the pad reach each one
  int pct = 50 + int(std::lround(std::clamp(v, 0.f, 1.f) * 20.f)) * 5;
  if (engine().prefs().getInt(keys::SteerSensitivity) != pct)
    engine().prefs().setInt(keys::SteerSensitivity, pct);
}

// --- SettingsPages

void SettingsPages::onBegin() { Show(0); }

// A page number out of range leaves the present page showing. Marks and pages have a loop each, so
// the lists may differ in length, and empty references are skipped.
void SettingsPages::Show(int page) {
  if (page < 0 || size_t(page) >= pages.size()) return;
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i]) pages[i]->setActive(int(i) == page);
  for (size_t i = 0; i < marks.size(); ++i)
    if (marks[i]) marks[i]->setActive(int(i) == page);
}

// --- ControlsPage

void ControlsPage::onBegin() {
  // show indexes both lists by control id without a check of its own, so the counts are enforced
  // here.
  if (key_txt.size() != kControlCount || pad_txt.size() != kControlCount)
    throw ContentError(entity().path() + ": ControlsPage needs " + std::to_string(kControlCount) +
                       " key_txt and pad_txt labels");
  show();
}

void ControlsPage::Flip() {
  if (!rows) return;
  listening_ = -1;  // a wait for a key belongs to a row that goes out of sight
  if (note) note->setText(N_("Press a key or a pad button to change it"));
  rows->Next();
  show();
}

// Nothing redraws these labels each frame, so whatever changes a binding or the wait must call
// this afterwards.
void ControlsPage::show() {
  auto* in = engine().service<Input>();
  if (!in) return;
  const ControlMap& m = in->controls();
  for (const ControlInfo& c : ControlMap::table()) {
    size_t i = size_t(c.id);
    bool waiting = listening_ == int(i);
    std::string k = upper(m.key(c.id));
    if (!m.alt(c.id).empty()) k += " / " + upper(m.alt(c.id));
    key_txt[i]->setText(waiting && !pad_ ? N_("PRESS A KEY") : k);
    // An empty pad name in the table marks a control that takes no pad button: it shows "-", and
    // BindPad turns it down.
    pad_txt[i]->setText(!*c.pad ? "-" : waiting && pad_ ? N_("PRESS") : upper(m.pad(c.id)));
  }
}

void ControlsPage::save() {
  auto* in = engine().service<Input>();
  PrefsStore& p = engine().prefs();
  std::string k = in->controls().savedKeys(), pd = in->controls().savedPads();
  if (p.getString(keys::KeyMap) != k) p.setString(keys::KeyMap, k);
  if (p.getString(keys::PadMap) != pd) p.setString(keys::PadMap, pd);
}

void ControlsPage::BindKey(int control) {
  if (control < 0 || size_t(control) >= kControlCount) return;
  listening_ = control;
  pad_ = false;
  since_ = long(engine().time().frame);
  if (note)
    note->setText(i18n::format(i18n::tr("Press the key for %s  (Escape: keep it)"),
                               {i18n::tr(ControlMap::table()[size_t(control)].label)}));
  show();
}

void ControlsPage::BindPad(int control) {
  if (control < 0 || size_t(control) >= kControlCount || !*ControlMap::table()[size_t(control)].pad) return;
  auto* in = engine().service<Input>();
  // the ring's "a" pressed the waiting button again: that is the press to bind
  if (listening_ == control && pad_ && in && in->padPressed("a") && long(engine().time().frame) > since_) {
    // A refused "a" ends the wait just as an accepted one does, but then nothing is saved and the
    // note gives the reason.
    std::string why = in->controls().bindPad(Control(control), "a");
    if (note) note->setText(why.empty() ? N_("Bound") : i18n::format(i18n::tr("A: %s"), {i18n::shown(why)}));
    listening_ = -1;
    if (why.empty()) save();
    show();
    return;
  }
  listening_ = control;
  pad_ = true;
  since_ = long(engine().time().frame);
  if (note)
    note->setText(i18n::format(i18n::tr("Press the pad button for %s"),
                               {i18n::tr(ControlMap::table()[size_t(control)].label)}));
  show();
}

void ControlsPage::Reset() {
  listening_ = -1;
  if (auto* in = engine().service<Input>()) in->controls().reset();
  save();
  if (note) note->setText(N_("Back to the defaults"));
  show();
}

void ControlsPage::onFrame() {
  // Listening starts one frame after the request: a wait begun in frame 100 takes presses from 101
  // on, so the press that chose the row is not bound by mistake.
  if (listening_ < 0 || long(engine().time().frame) <= since_) return;
  auto* in = engine().service<Input>();
  if (!in) return;
  // Copied now because listening_ is reset before the note below looks up the control's label.
  Control c = Control(listening_);
  std::string why, what;
  // Tested before the other presses, so Escape cancels a wait for a key or a pad button and cannot
  // be bound here itself.
  if (in->keyPressed("Escape")) {
    listening_ = -1;
    if (note) note->setText(N_("Kept as it was"));
    show();
    return;
  }
  // When several keys go down in one frame, only the first in the set's order is tried.
  if (!pad_ && !in->keysPressed().empty()) {
    what = *in->keysPressed().begin();
    why = in->controls().bindKey(c, what);
  } else if (pad_ && !in->padButtonsPressed().empty()) {
    what = *in->padButtonsPressed().begin();
    if (what == "a") return;  // the ring's press: BindPad takes it
    why = in->controls().bindPad(c, what);
    // the d-pad moves the ring: keep waiting
    if (what == "up" || what == "down" || what == "left" || what == "right") return;
  } else {
    return;
  }
  listening_ = -1;
  if (note)
    // key names stay as the keyboard prints them; what is said of them is the catalog's
    note->setText(why.empty() ? upper(what) + ": " + i18n::tr(ControlMap::table()[size_t(c)].label)
                              : upper(what) + ": " + i18n::shown(why));
  if (why.empty()) save();
  show();
}

// The action strings are the names that authored buttons and the slider call, such as "Pick" and
// "Set", so they must stay when a method is renamed.
void registerAccessRows(Registry& reg) {
  reg.type<SettingChoice>("SettingChoice")
      .field("setting", &SettingChoice::setting)
      .field("value", &SettingChoice::value)
      .field("mark", &SettingChoice::mark)
      .action("Pick", &SettingChoice::Pick);
  reg.type<SensitivitySlider>("SensitivitySlider")
      .field("slider", &SensitivitySlider::slider)
      .field("value_txt", &SensitivitySlider::value_txt)
      .action("Set", &SensitivitySlider::Set)
      .action("Less", &SensitivitySlider::Less)
      .action("More", &SensitivitySlider::More);
  reg.type<SettingsPages>("SettingsPages")
      .field("marks", &SettingsPages::marks)
      .field("pages", &SettingsPages::pages)
      .action("Show", &SettingsPages::Show);
  reg.type<ControlsPage>("ControlsPage")
      .field("key_txt", &ControlsPage::key_txt)
      .field("pad_txt", &ControlsPage::pad_txt)
      .field("note", &ControlsPage::note)
      .field("rows", &ControlsPage::rows)
      .action("BindKey", &ControlsPage::BindKey)
      .action("BindPad", &ControlsPage::BindPad)
      .action("Reset", &ControlsPage::Reset)
      .action("Flip", &ControlsPage::Flip);
}

}  // namespace cb
