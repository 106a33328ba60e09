// Keys, axes, touches, the mouse and the tilt stand-in, frame by frame.
#include <gtest/gtest.h>

#include "platform/input/input.h"

using namespace cb;

namespace {

constexpr double kDt = 1.0 / 60.0;

TEST(Input, KeysArePressedHeldAndReleasedFrameByFrame) {
  // Events fed in between frames take effect at the next beginFrame, which is why each group of
  // checks follows one. Pressed and released last a single frame, while held stays until the key
  // goes up.
  Input in;
  in.keyDown("Space");
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyPressed("Space"));
  EXPECT_TRUE(in.keyHeld("space"));
  // A second down without an up in between is not a new press, so pressed stays false while held
  // remains true.
  in.keyDown("Space");  // key repeat
  in.beginFrame(kDt);
  EXPECT_FALSE(in.keyPressed("Space"));
  EXPECT_TRUE(in.keyHeld("Space"));
  in.keyUp("Space");
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyReleased("Space"));
  EXPECT_FALSE(in.keyHeld("Space"));
  in.beginFrame(kDt);
  EXPECT_FALSE(in.keyReleased("Space"));

  // Down and up between two frames still counts as a press.
  in.keyDown("H");
  in.keyUp("H");
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyPressed("H"));
  EXPECT_TRUE(in.keyReleased("H"));
  EXPECT_FALSE(in.keyHeld("H"));
}

TEST(Input, KeyNamesAreMatchedLikeSdlNames) {
  struct Case {
    const char* fed;
    const char* asked;
  };
  const Case cases[] = {{"Escape", "escape"}, {"AC Back", "Escape"},
                        {"Esc", "Escape"},    {"Left Shift", "Shift"},
                        {"W", "w"},           {"Return", "Enter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fed);
    // A fresh Input per case, so that a key still held from an earlier row cannot make this one
    // pass.
    Input in;
    in.keyDown(c.fed);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.keyHeld(c.asked));
  }
}

TEST(Input, HorizontalAndVerticalAxesEaseTowardsTheKeys) {
  Input in;
  in.keyDown("Right");
  in.keyDown("W");
  in.beginFrame(kDt);
  EXPECT_FLOAT_EQ(in.axisRaw("Horizontal"), 1.f);
  // 3 units a second over 1/60 s is 0.05 a frame, so ten frames give 0.5 and full deflection is
  // reached after twenty, where the value stops at 1. The raw axis jumps there at once.
  EXPECT_NEAR(in.axis("Horizontal"), 0.05f, 1e-5);  // 3 units a second
  for (int i = 1; i < 10; ++i) in.beginFrame(kDt);
  EXPECT_NEAR(in.axis("Horizontal"), 0.5f, 1e-5);
  EXPECT_NEAR(in.axis("Vertical"), 0.5f, 1e-5);
  for (int i = 0; i < 20; ++i) in.beginFrame(kDt);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.f);

  // Reversing goes through zero at once; letting go falls back at the same rate.
  in.keyUp("Right");
  in.keyDown("A");
  in.keyUp("W");
  in.beginFrame(kDt);
  // The axis stood at 1. A press the other way first drops it to 0 and then moves one step, giving
  // -0.05 rather than 0.95. The vertical axis, with no key held, just eases back to 0.95.
  EXPECT_NEAR(in.axis("Horizontal"), -0.05f, 1e-5);
  EXPECT_NEAR(in.axis("Vertical"), 0.95f, 1e-5);
  for (int i = 0; i < 19; ++i) in.beginFrame(kDt);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 0.f);
  EXPECT_FLOAT_EQ(in.axis("Unknown"), 0.f);
}

TEST(Input, TouchesGoThroughTheirPhases) {
  Input in;
  // Gives the phase as an int so that -1 can stand for a touch no longer listed.
  auto phase = [&](int id) {
    for (const Touch& t : in.touches())
      if (t.id == id) return int(t.phase);
    return -1;  // gone
  };
  in.touch(4, TouchPhase::Began, {100, 100});
  in.beginFrame(kDt);
  EXPECT_EQ(phase(4), int(TouchPhase::Began));
  in.beginFrame(kDt);
  // No event arrived for this frame, so the finger counts as resting. A touch that ended is listed
  // for one frame as Ended and then removed.
  EXPECT_EQ(phase(4), int(TouchPhase::Stationary));
  in.touch(4, TouchPhase::Moved, {130, 90});
  in.beginFrame(kDt);
  EXPECT_EQ(phase(4), int(TouchPhase::Moved));
  // Movement since the previous position: 130 - 100 and 90 - 100.
  EXPECT_EQ(in.touches()[0].delta, glm::vec2(30, -10));
  in.touch(4, TouchPhase::Ended, {130, 90});
  in.beginFrame(kDt);
  EXPECT_EQ(phase(4), int(TouchPhase::Ended));
  in.beginFrame(kDt);
  EXPECT_EQ(in.touchCount(), 0);

  // A tap quicker than a frame still shows Began, then Ended.
  in.touch(5, TouchPhase::Began, {1, 1});
  // Both events wait for the same beginFrame, yet they are spread over two frames, so code that
  // polls once a frame sees the start as well as the end.
  in.touch(5, TouchPhase::Ended, {1, 1});
  in.beginFrame(kDt);
  EXPECT_EQ(phase(5), int(TouchPhase::Began));
  in.beginFrame(kDt);
  EXPECT_EQ(phase(5), int(TouchPhase::Ended));
  in.beginFrame(kDt);
  EXPECT_EQ(in.touchCount(), 0);

  // An end with no touch is ignored.
  in.touch(9, TouchPhase::Ended, {1, 1});
  in.beginFrame(kDt);
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, MouseButtonAndMouseAxes) {
  Input in;
  in.mouseMove({500, 500});
  in.beginFrame(kDt);
  // The first position has nothing to be compared with, so it must not show up as a jump of 500.
  EXPECT_FLOAT_EQ(in.axisRaw("Mouse X"), 0.f);
  in.mouseMove({510, 480});
  in.mouseButton(true);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.mousePressed());
  EXPECT_TRUE(in.mouseHeld());
  // A tenth of a unit per pixel: 10 pixels right give 1, and 20 pixels towards the top, where y
  // gets smaller, give +2.
  EXPECT_FLOAT_EQ(in.axisRaw("Mouse X"), 1.f);
  EXPECT_FLOAT_EQ(in.axisRaw("Mouse Y"), 2.f);  // up the screen is positive
  EXPECT_GT(in.axis("Mouse X"), 0.f);
  EXPECT_LT(in.axis("Mouse X"), 1.f);  // smoothed
  in.mouseButton(false);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.mouseReleased());
  EXPECT_FALSE(in.mouseHeld());
  EXPECT_FLOAT_EQ(in.axisRaw("Mouse X"), 0.f);

  // Relative motion while the cursor is locked.
  in.lockCursor(true);
  // The position is unchanged, so the axis can only come from the second argument: -20 pixels
  // times 0.1 is -2.
  in.mouseMove({510, 480}, {-20, 0});
  in.beginFrame(kDt);
  EXPECT_FLOAT_EQ(in.axisRaw("Mouse X"), -2.f);
}

TEST(Input, TheMouseStandsInForTiltUntilADeviceReportsOne) {
  Input in;
  in.setWindowSize({1000, 500});
  EXPECT_EQ(in.accelerometer(), glm::vec3(0, 0, -1));  // nothing yet: lying flat
  in.mouseMove({750, 100});
  in.beginFrame(kDt);
  // Measured from the middle of the window: (750 - 500) / 500 is 0.5. The edges would therefore
  // give -1 and 1.
  EXPECT_FLOAT_EQ(in.accelerometer().x, 0.5f);
  // The device's reading is returned unchanged from here on, although the mouse is still at 750.
  in.setAccelerometer({-0.2f, 0.1f, -0.9f});
  EXPECT_EQ(in.accelerometer(), glm::vec3(-0.2f, 0.1f, -0.9f));
}

TEST(Input, ReleaseAllLetsGoOfEverything) {
  Input in;
  in.keyDown("Up");
  in.mouseButton(true);
  in.touch(1, TouchPhase::Began, {5, 5});
  in.beginFrame(kDt);
  in.releaseAll();
  // The release shows up like an ordinary one at the next frame: the key reports released, and the
  // touch is listed once more as Ended instead of vanishing.
  in.beginFrame(kDt);
  EXPECT_FALSE(in.keyHeld("Up"));
  EXPECT_TRUE(in.keyReleased("Up"));
  EXPECT_FALSE(in.mouseHeld());
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
}

}  // namespace
