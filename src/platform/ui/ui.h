#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace cb {

class Input;
class Registry;
class UiSystem;
class FontMetrics;
struct UiPlacement;  // layout's working record of one element

// Registers Canvas, RectTransform, Text, Image, Button, Slider, Joystick and CameraFraming.
void registerUiTypes(Registry& reg);

// A rectangle on the screen in window pixels: origin top-left, y down.
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  bool overlaps(const UiRect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  bool operator==(const UiRect&) const = default;
};

// Horizontal and vertical placement of text inside its rectangle.
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// A screen-space root. Its children are laid out in reference pixels (default 1920 x 1080)
// and scaled to the screen by `screenMatchMode`: "expand" (the default) scales by the smaller
// of the width and height ratios, so the whole reference area is on every screen and a wider
// or taller one gains room on that side; "shrink" by the larger; "match" blends the two in log
// space by `match` (0 = follow the width, 1 = the height). While the banner shows, a canvas
// with `clearOfBanner` lays out in the part of the screen below it. Canvases of higher
// sortOrder are drawn, and hit, on top; equal orders go by scene order.
class Canvas : public Component {
 public:
  int sortOrder = 0;
  glm::vec2 referenceResolution{1920.f, 1080.f};
  std::string screenMatchMode = "expand";
  float match = 0.5f;
  bool clearOfBanner = true;

  // Screen pixels per reference pixel on a screen of this size.
  float scaleFor(glm::vec2 screen) const;
};

// Placement inside the parent's rectangle, Unity-style, in reference pixels with y up:
// the anchors span a part of the parent (0,0 bottom-left, 1,1 top-right), `size` is added to
// that span, and the pivot sits at the anchors' reference point plus the entity's local
// position (x, y) - the anchored position, which panel slides move. The entity's local scale
// (x, y) scales the rectangle about its pivot; its local z rotation turns what is drawn.
// A UI entity without a RectTransform fills its parent.
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 size{100.f, 100.f};

  // A panel that slides in and out of view: its local position is a 16:9 screen's, and on a
  // canvas showing more than the reference area (a 32:9 or a 5:4 screen) it is drawn as much
  // further out, so a panel waiting beyond the edge does not peek in. The position itself, and
  // so where a slide stops, stays the same on every screen.
  bool slides = false;

  // Grows with the player's text size (UiSystem::setTextScale) about its pivot, with all it
  // holds, as far as its canvas has room: a panel stays whole on every screen.
  bool grows = false;
  // Inside an element that grows, it grows by what the text size asks beyond that, as far as
  // that element has room (a stack's row: as far as the stack is wide). `widens`: what cannot grow as far as
  // asked (a card as tall as the screen) still widens and heightens its box towards that, so the rows inside
  // have room.
  bool widens = false;
  // Its bottom edge keeps `aboveGap` (grown with the text) over the top of this element, laid
  // out before it, wherever they share columns: a page over a bottom line of buttons that grow.
  Ref<Entity> above;
  float aboveGap = 24.f;
  // Its offset from its anchors grows with the text as it does: a row of buttons a finger apart,
  // or a pill under the clock, keeps clear of its neighbours as they all grow.
  bool spreads = false;

  glm::vec2 anchoredPosition() const;
  void setAnchoredPosition(glm::vec2 p);  // keeps the local z
};

// Lays its shown children out as rows from its top edge down, each at its own height and
// `gap` below the one before (reference pixels, both grown with the text; each row keeps its
// own anchors across), and shows as many as fit from `first`: at a bigger text size fewer fit,
// and `pager` (a child that is not a row: a button, laid out only while some rows are out of
// sight) steps through them with Next. The first `keep` rows (column heads) stand over every group.
// The first rows come back whenever the stack is shown again.
class RowStack : public Component {
 public:
  float gap = 24.f;
  Ref<Entity> pager;
  int keep = 0;
  int first = 0;  // the first row shown after the kept ones

  void onShown() override { first = keep; }
  void Next();  // the rows after those shown; after the last, the first again

  // from the latest layout
  int shown = 0, total = 0;
  bool paging() const { return first > keep || first + shown < total; }
};

// A text label. `fontSize` is in reference pixels (scaled with its canvas).
// `alignment`: "upper left", "upper center", "upper right", "middle left", "center",
// "middle right", "lower left", "lower center", "lower right" (also "left", "right", "top",
// "bottom"); anything else reads as "center".
class Text : public Component {
 public:
  std::string text;
  float fontSize = 36.f;
  glm::vec4 color{1.f};
  std::string alignment = "center";
  bool bold = false;

  void setText(std::string t) { text = std::move(t); }
  HAlign hAlign() const;
  VAlign vAlign() const;
};

// Sizes its element to the text of `label` (a label inside it): the text's extent, wrapped at
// `maxWidth` less `padding`, plus `padding` (reference pixels), and no smaller than `minSize`.
// The RectTransform's size stands while no fonts are known or the label is empty. Pair it with
// point anchors; the pivot stays where the RectTransform puts it, so a banner with a top pivot
// grows downwards. One that grows with the text wraps sooner, so that it keeps to `maxWidth`.
class FitToText : public Component {
 public:
  Ref<Text> label;
  glm::vec2 padding{0.f};
  glm::vec2 minSize{0.f};
  float maxWidth = 1920.f;
};

// A coloured shape. `sprite` names the shape for the renderer: "" (plain rectangle),
// "rounded", "circle", "ring", "arrow", "wheel", "pedal", ... The drawn alpha is
// color.a x opacity(). `raycastTarget` images catch touches, so a panel hides the buttons under it.
class Image : public Component {
 public:
  glm::vec4 color{1.f};
  std::string sprite;
  bool raycastTarget = true;

  // Opacity set at once (stops a fade), and faded linearly in scaled game time: the target is
  // reached on the first frame at or after `seconds` from now, never earlier.
  void setOpacity(float a);
  void fadeTo(float target, double seconds);
  float opacity() const;  // the value now
  bool fading() const;
  float alpha() const { return color.a * opacity(); }

  float opacityBase = 1.f;  // authored as "opacity"

 private:
  float fadeFrom_ = 1.f, fadeTarget_ = 1.f;
  double fadeStart_ = 0, fadeDuration_ = -1;  // < 0: no fade
};

// A pointer (the mouse, or one touch) as a control sees it.
struct UiPointer {
  int id = -1;              // -1 the mouse, otherwise the touch id
  glm::vec2 position{0.f};  // window pixels
  glm::vec2 start{0.f};     // where it went down
  UiRect rect;              // the control's screen rectangle
  float scale = 1.f;        // screen pixels per reference pixel of the control's canvas
  bool over = false;        // the pointer is over the control's rectangle
};

// Something a finger can press or drag: Button, Slider, Joystick and the driving controls.
// The UI system gives each pointer that goes down on a control to that control until it is
// lifted (or the control is hidden). `held` and `hovered` are for drawing and for pedals.
class UiControl : public Component {
 public:
  bool interactable = true;
  bool held = false;     // a pointer went down on it and is still down
  bool hovered = false;  // a pointer (or the mouse) is over it

  virtual void pointerDown(const UiPointer& p) {}
  virtual void pointerMove(const UiPointer& p) {}
  virtual void pointerUp(const UiPointer& p) {}  // p.over: lifted over the control
  virtual void pointerCancel() {}                // hidden while held
};

// A button bound in content to a component action by name: `action` (a tap: down and up over
// the button), and optional `down` / `up` (pointer down, pointer lifted anywhere) on the
// components of `target`. `arg` is passed to actions taking an int or a float. The action
// "SetActive" with arg 0/1 switches `target` itself off/on when no component names it.
// A press fires on release over the button, like a finger tap; presses go through
// engine.guarded and into the trace as kind "button".
class Button : public UiControl {
 public:
  Ref<Entity> target;
  std::string action;
  std::string down, up;
  double arg = 0;
  std::function<void()> onClick;  // for buttons built in code (platform stand-ins)

  void onBegin() override;  // checks the bindings, once
  void pointerDown(const UiPointer& p) override;
  void pointerUp(const UiPointer& p) override;
  void pointerCancel() override;
  // Calls a bound action now (no checks of shown/interactable; UiSystem::press does those).
  void fire(const std::string& name);
  void click();  // what a tap does: trace, down, action, up
};

// A horizontal slider, value 0..1, calling the float action `action` of `target` with the
// value whenever a drag (or setValue) changes it.
class Slider : public UiControl {
 public:
  float value = 1.f;
  Ref<Entity> target;
  std::string action;

  void setValue(float v, bool notify = true);
  void onBegin() override;  // checks the binding, once
  void pointerDown(const UiPointer& p) override;
  void pointerMove(const UiPointer& p) override;

 private:
  void fromPointer(const UiPointer& p);
};

// The on-screen walking joystick: a drag that starts in its rectangle gives horizontal and
// vertical values -1..1 (right and up positive), clamped to the unit circle; released it reads
// 0. With no finger on it, a scripted value (its own setScripted, else UiSystem::setJoystick: a
// script or the bot) and then, when `keyboard` is set, the "Horizontal"/"Vertical" axes stand in. Its first
// child (the handle) is moved to show the stick.
class Joystick : public UiControl {
 public:
  float handleRange = 1.f;  // handle travel, in radii of the joystick
  float deadZone = 0.f;
  bool keyboard = true;

  float horizontal() const { return value().x; }
  float vertical() const { return value().y; }
  glm::vec2 value() const;
  void setScripted(glm::vec2 v) { scripted_ = glm::clamp(v, glm::vec2(-1.f), glm::vec2(1.f)); }
  bool dragging() const { return dragging_; }

  void pointerDown(const UiPointer& p) override;
  void pointerMove(const UiPointer& p) override;
  void pointerUp(const UiPointer& p) override;
  void pointerCancel() override;
  void onLateFrame() override;

 private:
  glm::vec2 drag_{0.f}, scripted_{0.f};
  bool dragging_ = false;
};

// Immediate-mode overlay text (screen pixels, top-left origin), drawn above all canvases.
struct OverlayStyle {
  float fontSize = 14.f;  // screen pixels
  glm::vec4 color{1.f};
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
};

struct OverlayLabel {
  UiRect rect;
  std::string text;
  OverlayStyle style;
  int depth = 0;  // lower depth is drawn on top
};

// One shown element of the layout, back to front: what the renderer draws.
struct UiNode {
  Entity* entity = nullptr;
  UiRect rect;             // screen pixels
  glm::vec2 pivot{0.f};    // screen point the element turns about
  float rotation = 0.f;    // degrees, counter-clockwise on screen (local z, accumulated)
  float scale = 1.f;       // screen pixels per reference pixel (canvas scale x entity scales)
  Image* image = nullptr;  // enabled components on the entity, or null
  Text* text = nullptr;
  UiControl* control = nullptr;
  int canvasOrder = 0;
};

// Layout, hit testing, presses and the overlay. A System and a service:
//   engine.provide<Input>(&input); engine.addSystem(&input);   // input first
//   engine.provide<UiSystem>(&ui); engine.addSystem(&ui);
// Pointers (mouse and touches) are read from Input at frameStart and dispatched there.
class UiSystem : public System {
 public:
  UiSystem(Engine& engine, Input* input);

  // --- screen
  void setScreenSize(glm::ivec2 size);  // window pixels (also tells Input)
  // The text measures FitToText lays out with (null: authored sizes only). Not owned.
  void setFonts(const FontMetrics* fonts) { fonts_ = fonts; }
  glm::ivec2 screenSize() const { return screen_; }
  // What a phone's notch or home bar covers (left, top, right, bottom; window pixels): every
  // canvas lays its elements out inside the rest, at the scale of the whole screen; a backdrop
  // that fills a canvas still fills the screen.
  void setSafeArea(glm::vec4 insets) { safe_ = glm::max(insets, glm::vec4(0.f)); }
  glm::vec4 safeArea() const { return safe_; }
  // Script coordinates (reference pixels of a 1920 x 1080 screen, top-left origin) to window pixels.
  glm::vec2 referenceToScreen(glm::vec2 ref) const;
  // The player's text size, 1 to 1.5: elements that grow (RectTransform::grows) are scaled by it.
  void setTextScale(float s) { textScale_ = std::max(1.f, s); }
  float textScale() const { return textScale_; }

  // --- layout: every shown element, back to front (canvas order, then hierarchy order).
  // Laid out afresh at each call; the other queries below do not disturb the returned list.
  const std::vector<UiNode>& layout();
  // The screen rectangle of an entity laid out under a canvas (nullptr-safe; false if not shown).
  bool screenRect(const Entity* e, UiRect& out);
  // The control a finger at this point would press: the topmost element there that catches
  // touches (a control, or an Image with raycastTarget) decides, and the first enabled control
  // at or above it takes the touch. Null when nothing is there, when a plain image covers the
  // point (a panel over the buttons), or when that control is not interactable.
  UiControl* hit(glm::vec2 screenPoint);

  // --- scripts and the bot
  // A tap on the button at `path`, as a finger would, ignoring what covers it: nothing
  // happens (false) when the entity is not active in the hierarchy, has no enabled Button, or
  // the button is not interactable.
  bool press(std::string_view path);
  // Whether press(path) would fire now (the bot asks before it taps).
  bool pressable(std::string_view path) const;
  // Holds or lifts the button at `path` (pedals, the horn) under the same conditions.
  bool hold(std::string_view path, bool down);
  // The entity exists, is active in the hierarchy and every canvas above it is enabled.
  bool shown(std::string_view path) const;
  Entity* findPath(std::string_view path) const;  // the scene, then kept entities
  // The scripted value of every joystick without a finger on it (kept across scene loads).
  void setJoystick(glm::vec2 v) { joystick_ = glm::clamp(v, glm::vec2(-1.f), glm::vec2(1.f)); }
  glm::vec2 scriptedJoystick() const { return joystick_; }

  // --- game-controller focus: the d-pad moves it between the shown, interactable buttons
  // that a finger could reach (not covered by a panel), on any scene; "a" presses it. A
  // focus that is hidden or covered goes. Null until the d-pad is first used.
  Button* focused() const { return focused_; }
  // This frame's "a" press went to the focused button (the game's own bindings leave it be).
  bool padPressTaken() const { return padTaken_; }

  // --- banners across the top of the screen: canvases that keep clear of them lay out below
  // the lowest one that shows
  void addBanner(Entity* banner);
  const std::vector<Entity*>& banners() const { return banners_; }
  float bannerBottom();  // window pixels from the top; 0 while no banner shows

  // Told of every press of a button, a tap or a script's or the pad's (the click sound).
  std::function<void(const Button&)> onPress;

  // --- overlay (components call these from onOverlay)
  void overlayLabel(const UiRect& rect, std::string text, const OverlayStyle& style = {});
  void setOverlayDepth(int depth) { overlayDepth_ = depth; }
  int overlayDepth() const { return overlayDepth_; }
  // This frame's labels, sorted for drawing (highest depth first). onOverlay runs after the
  // draw stage, so the renderer draws these at frameEnd; they are cleared at the next frameStart.
  std::vector<OverlayLabel> overlayLabels() const;

  // --- System
  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void frameStart() override;

  Engine& engine() const { return engine_; }
  Input* input() const { return input_; }

 private:
  struct Capture {
    int pointer;
    UiControl* control;
    const Scene* scene;
    glm::vec2 start;
    glm::vec2 pos;
  };
  void collectCanvases();
  void build(std::vector<UiNode>& out);
  void layoutEntity(std::vector<UiNode>& out, Entity* e, const UiRect& parentRef, glm::vec2 parentScale,
                    float canvasScale, float rot, float screenH, int order,
                    const UiPlacement* given = nullptr);
  UiPlacement placeEntity(const std::vector<UiNode>& out, Entity* e, const UiRect& parentRef,
                          glm::vec2 parentScale, float canvasScale, float screenH, bool stacked);
  void layoutRows(std::vector<UiNode>& out, RowStack& st, Entity* e, const UiRect& r, glm::vec2 scale,
                  float canvasScale, float rot, float screenH, int order);
  void pointerDown(int id, glm::vec2 pos);
  void pointerMove(int id, glm::vec2 pos);
  void pointerUp(int id, glm::vec2 pos);
  void dropStaleCaptures();
  UiPointer pointerFor(const Capture& c, glm::vec2 pos);
  void padFocus();
  bool reachable(const Button* b);
  const std::vector<UiNode>& current();

  Engine& engine_;
  Input* input_;
  glm::ivec2 screen_{1920, 1080};
  const FontMetrics* fonts_ = nullptr;
  glm::vec2 slideStretch_{1.f};   // the canvas being laid out: its size over its reference size, at least 1
  glm::vec4 safe_{0.f};           // left, top, right, bottom
  const UiRect* root_ = nullptr;  // the canvas being laid out: its safe area (reference pixels)
  float textScale_ = 1.f;         // the text size chosen in the settings (1, 1.25, 1.5)
  float growth_ = 1.f;            // while laying out: how much the elements above have grown
  const UiRect* growRoom_ = nullptr;  // ... and the nearest of them that grows, if any
  std::vector<Canvas*> canvases_;
  const Scene* cachedScene_ = nullptr;
  size_t cachedCount_ = 0, cachedKeptCount_ = 0;
  std::vector<UiNode> nodes_, work_;
  std::vector<Capture> captures_;
  std::vector<std::pair<UiControl*, const Scene*>> hovered_;
  std::vector<OverlayLabel> overlay_;
  int overlayDepth_ = 0;
  glm::vec2 joystick_{0.f};
  bool dispatching_ = false, stale_ = true;
  Button* focused_ = nullptr;
  bool padTaken_ = false;
  std::vector<Entity*> banners_;
  float bannerBottom(Entity* banner);
  // A canvas's area (reference pixels at scale s, y up) inside the safe area, less `top` window
  // pixels from the screen's top.
  UiRect canvasArea(float s, float top) const;
};

}  // namespace cb
