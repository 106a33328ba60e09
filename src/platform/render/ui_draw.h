#pragma once

namespace cb {

class UiPainter;
class UiSystem;

// Draws the shown interface of the UiSystem's layout, back to front: images by sprite with
// their opacity, texts, sliders, joysticks, and buttons with their pressed, hovered and
// disabled looks (applied to everything inside the button).
void drawInterface(UiPainter& painter, UiSystem& ui);
// Draws this frame's overlay labels above everything.
void drawOverlay(UiPainter& painter, const UiSystem& ui);

}  // namespace cb
