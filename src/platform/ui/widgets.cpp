/*
 * Turns pointer input into widget state and into calls on game components, and registers the UI
 * types for content. Buttons and sliders hold their actions as names: onBegin checks each name
 * against the target, and a later press or drag looks it up again through the same search. Images
 * work out a fade from the clock whenever they are asked, so nothing has to update them each
 * frame. The joystick keeps the finger's drag and falls back to other sources when there is none.
 */
#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/ui/camera_framing.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"

// The widgets: what each element does with a pointer, and how content binds them.
namespace cb {

// ---------------------------------------------------------------- bindings

namespace {

// Searches in component order, so the first component with the action wins when several have one
// of that name. `owner` is written only on a match.
const ActionInfo* findAction(Entity& target, const std::string& name, Component** owner) {
  for (auto& c : target.components()) {
    if (!c->type()) continue;
    if (const ActionInfo* a = c->type()->action(name)) {
      *owner = c.get();
      return a;
    }
  }
  return nullptr;
}

std::string bindingError(const Component& from, const std::string& field, const std::string& name,
                         Entity& target) {
  return from.entity().path() + ": " + from.typeName() + "." + field + ": no action \"" + name + "\" on " +
         target.path();
}

}  // namespace

namespace ui_detail {

void callAction(const Component& from, const std::string& field, Entity& target, const std::string& name,
                double arg) {
  Component* owner = nullptr;
  if (const ActionInfo* a = findAction(target, name, &owner)) {
    a->call(*owner, arg);
    return;
  }
  // Reached only when no component has an action of this name, so a component's own "SetActive"
  // takes precedence. Here an arg of 0 switches the target off and other values switch it on.
  if (name == "SetActive") {
    target.setActive(arg != 0);
    return;
  }
  throw ContentError(bindingError(from, field, name, target));
}

void checkAction(const Component& from, const std::string& field, Entity& target, const std::string& name) {
  if (name.empty() || name == "SetActive") return;
  Component* owner = nullptr;
  if (!findAction(target, name, &owner)) throw ContentError(bindingError(from, field, name, target));
}

}  // namespace ui_detail

using ui_detail::callAction;
using ui_detail::checkAction;

// ---------------------------------------------------------------- components

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(entity().localPosition()); }

void RectTransform::setAnchoredPosition(glm::vec2 p) {
  entity().setLocalPosition(glm::vec3(p, entity().localPosition().z));
}

// Looks for the word anywhere in the string, so "upper left" gives Left here and Top in vAlign,
// while "center" matches neither search and falls to the middle of both.
HAlign Text::hAlign() const {
  if (alignment.find("left") != std::string::npos) return HAlign::Left;
  if (alignment.find("right") != std::string::npos) return HAlign::Right;
  return HAlign::Center;
}

VAlign Text::vAlign() const {
  if (alignment.find("upper") != std::string::npos || alignment.find("top") != std::string::npos)
    return VAlign::Top;
  if (alignment.find("lower") != std::string::npos || alignment.find("bottom") != std::string::npos)
    return VAlign::Bottom;
  return VAlign::Middle;
}

void Image::setOpacity(float a) {
  opacityBase = a;
  // A negative duration marks that no fade is set, which makes opacity() read opacityBase again.
  fadeDuration_ = -1;
}

void Image::fadeTo(float target, double seconds) {
  if (seconds <= 0) {
    setOpacity(target);
    return;
  }
  // Must be read before the fields below change, because opacity() computes from them. A fade from
  // 1 to 0 interrupted halfway thus continues from 0.5 without a jump.
  fadeFrom_ = opacity();
  fadeTarget_ = target;
  fadeStart_ = engine().time().time;
  fadeDuration_ = seconds;
}

bool Image::fading() const {
  return fadeDuration_ >= 0 && !engine().time().reached(fadeStart_ + fadeDuration_);
}

float Image::opacity() const {
  if (fadeDuration_ < 0) return opacityBase;
  const Time& t = engine().time();
  // A finished fade keeps its duration, so this line goes on returning the target, and opacityBase
  // stays unused until setOpacity. Before the end, a fade from 1 to 0 over 2 seconds gives k =
  // 0.25 after half a second, and so 0.75.
  if (t.reached(fadeStart_ + fadeDuration_)) return fadeTarget_;
  float k = float(std::clamp((t.time - fadeStart_) / fadeDuration_, 0.0, 1.0));
  return fadeFrom_ + (fadeTarget_ - fadeFrom_) * k;
}

void Button::onBegin() {
  // A button that has just onClick needs no target.
  if (action.empty() && down.empty() && up.empty()) return;
  if (!target)
    throw ContentError(entity().path() + ": Button.target is not set, but the button is bound to \"" +
                       (action.empty() ? (down.empty() ? up : down) : action) + "\"");
  Entity& t = *target;
  checkAction(*this, "action", t, action);
  checkAction(*this, "down", t, down);
  checkAction(*this, "up", t, up);
}

void Button::fire(const std::string& name) {
  if (name.empty()) return;
  // The field name chosen here serves the error message alone; the call itself goes by `name`.
  callAction(*this, name == action ? "action" : name == down ? "down" : "up", *target, name, arg);
}

void Button::pointerDown(const UiPointer&) { fire(down); }

// `up` fires wherever the pointer is lifted, so a held pedal is let go even if the finger slid off
// it. The conditions for the tap are tested afterwards, so an `up` action that disables or hides
// the button also stops its `action`.
void Button::pointerUp(const UiPointer& p) {
  fire(up);
  if (p.over && interactable && activeAndEnabled()) {
    engine().trace().write("button", {{"path", entity().path()}});
    if (auto* ui = engine().service<UiSystem>(); ui && ui->onPress) ui->onPress(*this);
    fire(action);
    if (onClick) onClick();
  }
}

// Ends the hold as a lift would, but without counting as a tap.
void Button::pointerCancel() { fire(up); }

// Runs a whole tap in one call, with `down` and `up` before `action` as in a real one. It tests
// neither interactable nor visibility; the caller has to.
void Button::click() {
  engine().trace().write("button", {{"path", entity().path()}});
  if (auto* ui = engine().service<UiSystem>(); ui && ui->onPress) ui->onPress(*this);
  fire(down);
  fire(up);
  fire(action);
  if (onClick) onClick();
}

void RowStack::Next() {
  // At least one row, so that paging still moves on while `shown` is 0. With keep 1, shown 3 and
  // total 8, `first` goes 1, 4, 7 and then back to 1, since 7 + 3 is past the end.
  int step = std::max(shown, 1);
  first = first + step >= total ? keep : first + step;
}

void Slider::onBegin() {
  if (action.empty()) return;
  if (!target)
    throw ContentError(entity().path() + ": Slider.target is not set, but the slider is bound to \"" +
                       action + "\"");
  checkAction(*this, "action", *target, action);
}

void Slider::setValue(float v, bool notify) {
  v = std::clamp(v, 0.f, 1.f);
  // Compared after clamping, so dragging on beyond an end does not call the action again: at 1, a
  // request for 1.4 becomes 1 and stops here.
  if (v == value) return;
  value = v;
  if (notify && !action.empty()) callAction(*this, "action", *target, action, v);
}

void Slider::fromPointer(const UiPointer& p) {
  // Guards the division below. On a slider 200 pixels wide starting at x = 100, a pointer at 150
  // gives 0.25.
  if (p.rect.w <= 0) return;
  setValue((p.position.x - p.rect.x) / p.rect.w);
}

void Slider::pointerDown(const UiPointer& p) { fromPointer(p); }
void Slider::pointerMove(const UiPointer& p) { fromPointer(p); }

// The first source that applies wins. A finger counts even when it rests in the dead zone, whereas
// a scripted value of zero means none is set and lets the next source through. Keyboard axes are
// shortened to the unit circle, so both at 1 read about 0.71 each.
glm::vec2 Joystick::value() const {
  if (dragging_) return drag_;
  if (scripted_ != glm::vec2(0.f)) return scripted_;
  if (auto* ui = engine().service<UiSystem>(); ui && ui->scriptedJoystick() != glm::vec2(0.f))
    return ui->scriptedJoystick();
  if (keyboard)
    if (Input* in = engine().service<Input>()) {
      glm::vec2 k(in->axis("Horizontal"), in->axis("Vertical"));
      float len = glm::length(k);
      return len > 1.f ? k / len : k;
    }
  return glm::vec2(0.f);
}

void Joystick::pointerDown(const UiPointer& p) {
  // Set first, because pointerMove ignores calls while no drag is on. The stick therefore deflects
  // at once when pressed off centre.
  dragging_ = true;
  pointerMove(p);
}

void Joystick::pointerMove(const UiPointer& p) {
  if (!dragging_) return;
  float radius = std::min(p.rect.w, p.rect.h) * 0.5f;
  if (radius <= 0) return;
  glm::vec2 d = (p.position - p.rect.center()) / radius;
  d.y = -d.y;  // up the screen is forward
  float len = glm::length(d);
  if (len > 1.f) d /= len;
  // The dead zone cuts values off without rescaling the rest: with 0.2, a length of 0.19 reads 0
  // and 0.21 stays 0.21.
  drag_ = len < deadZone ? glm::vec2(0.f) : d;
}

void Joystick::pointerUp(const UiPointer&) { pointerCancel(); }

void Joystick::pointerCancel() {
  dragging_ = false;
  drag_ = glm::vec2(0.f);
}

void Joystick::onLateFrame() {
  // Shows the stick: the handle (first child) follows the value within the joystick's radius.
  Entity* handle = entity().child(0);
  auto* rt = entity().get<RectTransform>();
  if (!handle || !rt) return;
  // Uses the authored size in reference pixels, not the screen rectangle pointerMove works with,
  // because the handle's local position is in reference pixels too.
  float radius = std::min(rt->size.x, rt->size.y) * 0.5f * handleRange;
  glm::vec2 v = value() * radius;
  glm::vec3 lp = handle->localPosition();
  if (lp.x != v.x || lp.y != v.y) handle->setLocalPosition({v.x, v.y, lp.z});
}

// ---------------------------------------------------------------- registration

void registerUiTypes(Registry& reg) {
  reg.type<Canvas>("Canvas")
      .field("sortOrder", &Canvas::sortOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("screenMatchMode", &Canvas::screenMatchMode)
      .field("match", &Canvas::match)
      .field("clearOfBanner", &Canvas::clearOfBanner);
  reg.type<RectTransform>("RectTransform")
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("size", &RectTransform::size)
      .field("grows", &RectTransform::grows)
      .field("widens", &RectTransform::widens)
      .field("above", &RectTransform::above)
      .field("aboveGap", &RectTransform::aboveGap)
      .field("spreads", &RectTransform::spreads);
  // Registering Next as an action is what lets a button reach it by name through callAction.
  reg.type<RowStack>("RowStack")
      .field("gap", &RowStack::gap)
      .field("pager", &RowStack::pager)
      .field("keep", &RowStack::keep)
      .field("first", &RowStack::first)
      .action("Next", &RowStack::Next);
  reg.type<Text>("Text")
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("bold", &Text::bold);
  // Content's "opacity" sets the resting value; the state of a running fade is not a field.
  reg.type<Image>("Image")
      .field("color", &Image::color)
      .field("opacity", &Image::opacityBase)
      .field("sprite", &Image::sprite)
      .field("raycastTarget", &Image::raycastTarget);
  // `interactable` is inherited, so &Button::interactable is a pointer to a UiControl member; bool
  // is therefore named outright here and for the other controls.
  reg.type<Button>("Button")
      .field<bool>("interactable", &Button::interactable)
      .field("target", &Button::target)
      .field("action", &Button::action)
      .field("down", &Button::down)
      .field("up", &Button::up)
      .field("arg", &Button::arg);
  reg.type<Slider>("Slider")
      .field<bool>("interactable", &Slider::interactable)
      .field("value", &Slider::value)
      .field("target", &Slider::target)
      .field("action", &Slider::action);
  reg.type<CameraFraming>("CameraFraming")
      .field("target", &CameraFraming::target)
      .field("radius", &CameraFraming::radius)
      .field("insets", &CameraFraming::insets)
      .field("place", &CameraFraming::place)
      .field("fill", &CameraFraming::fill)
      .field("referenceResolution", &CameraFraming::referenceResolution);
  reg.type<FitToText>("FitToText")
      .field("label", &FitToText::label)
      .field("padding", &FitToText::padding)
      .field("minSize", &FitToText::minSize)
      .field("maxWidth", &FitToText::maxWidth);
  reg.type<FramingAnchor>("FramingAnchor")
      .field("framing", &FramingAnchor::framing)
      .field("offset", &FramingAnchor::offset);
  reg.type<Joystick>("Joystick")
      .field<bool>("interactable", &Joystick::interactable)
      .field("handleRange", &Joystick::handleRange)
      .field("deadZone", &Joystick::deadZone)
      .field("keyboard", &Joystick::keyboard);
}

}  // namespace cb
