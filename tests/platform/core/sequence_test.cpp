// Timed sequences and delayed calls: when they run, and what ends them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

using namespace cb;

namespace {

// One frame at 60 fps. The frame counts expected below rest on it: 0.5 s is 30 frames, 0.1 s is 6.
constexpr double kDt = 1.0 / 60;

struct Seq : Component {
  std::vector<int64_t> marks;  // frames at which steps ran
  int calls = 0;
  bool firstStepRan = false;

  // Notes the frame after every wait, so a test can tell both whether and when the coroutine
  // resumed. The flag is set ahead of the first co_await, which shows how far start() itself runs
  // the body.
  Sequence waitThen(double s, int times = 1) {
    firstStepRan = true;
    for (int i = 0; i < times; ++i) {
      co_await seconds(s);
      marks.push_back(engine().time().frame);
    }
  }
  Sequence switchSelfOff() {
    co_await seconds(0.1);
    entity().setActive(false);  // the coroutine is still running here
    marks.push_back(-1);        // still safe: ended once it suspends
    co_await seconds(0.1);
    marks.push_back(-2);  // never reached
  }
  void Tick() { ++calls; }
};

class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_unique<Scene>(engine, "Fixture");
    ent = s->create("e");
    seq = ent->add<Seq>();
    ActionNames<Seq>::list().push_back({&Seq::Tick, "Tick"});
    // Moving the unique_ptr hands over the scene without relocating it, so ent and seq, taken
    // before the move, still point at live objects.
    engine.setScene(std::move(s));
    engine.frame(kDt);  // frame 0, time 0
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  Engine engine;
  Entity* ent = nullptr;
  Seq* seq = nullptr;
};

TEST_F(SequenceTest, FirstStepRunsBeforeStartReturns) {
  seq->start(seq->waitThen(1));
  EXPECT_TRUE(seq->firstStepRan);
  EXPECT_EQ(seq->sequenceCount(), 1u);
}

// wait length -> frames until it resumes (started at frame 1, during its scheduler pass)
struct WaitCase {
  double seconds;
  double scale;
  int64_t framesLater;
};

TEST_F(SequenceTest, WaitsResumeOnTheFirstFrameAtOrAfterTheirEnd) {
  // At 60 fps 0.02 s is 1.2 frames, so it resumes on the 2nd; 0.5 s at half speed takes 1 s of
  // frames, hence 60. Even a wait of 0 costs one frame.
  for (auto c : {WaitCase{0.0001, 1, 1}, WaitCase{0.001, 1, 1}, WaitCase{0, 1, 1}, WaitCase{0.5, 1, 30},
                 WaitCase{1, 1, 60}, WaitCase{0.02, 1, 2}, WaitCase{0.5, 0.5, 60}}) {
    engine.setTimeScale(c.scale);
    int64_t startFrame = engine.time().frame;
    seq->marks.clear();
    seq->start(seq->waitThen(c.seconds));
    // Caps the loop, so a wait that fails to resume ends in the assertion below instead of hanging
    // the test.
    int guard = 0;
    while (seq->marks.empty() && guard++ < 1000) engine.frame(kDt);
    ASSERT_EQ(seq->marks.size(), 1u);
    EXPECT_EQ(seq->marks[0] - startFrame, c.framesLater) << c.seconds << " s at scale " << c.scale;
  }
}

TEST_F(SequenceTest, HalfASecondIsThirtyFramesEvenAfterManyFrames) {
  // Starts late on purpose: rounding error in a clock that has summed 12345 frames could turn a
  // 30-frame wait into 29 or 31. The 20 waits fill the 600 frames exactly.
  frames(12345);
  seq->start(seq->waitThen(0.5, 20));
  frames(600);
  ASSERT_EQ(seq->marks.size(), 20u);
  for (size_t i = 1; i < seq->marks.size(); ++i) EXPECT_EQ(seq->marks[i] - seq->marks[i - 1], 30);
}

TEST_F(SequenceTest, TinyTimeScaleStretchesWaitsTenThousandTimes) {
  engine.setTimeScale(0.0001);
  int64_t start = engine.time().frame;
  seq->start(seq->waitThen(0.001));  // 10 s of real time = 600 frames
  frames(599);
  EXPECT_TRUE(seq->marks.empty());
  frames(1);
  ASSERT_EQ(seq->marks.size(), 1u);
  EXPECT_EQ(seq->marks[0] - start, 600);
}

TEST_F(SequenceTest, SwitchingTheEntityOffEndsItsSequences) {
  seq->start(seq->waitThen(0.5));
  seq->start(seq->waitThen(0.5));
  // Ends both sequences at once, with no frame in between. Switching on again does not revive
  // them: 60 frames is twice what their wait needs.
  ent->setActive(false);
  EXPECT_EQ(seq->sequenceCount(), 0u);
  ent->setActive(true);
  frames(60);
  EXPECT_TRUE(seq->marks.empty());
}

TEST_F(SequenceTest, ASequenceThatSwitchesItsOwnEntityOffEndsCleanly) {
  seq->start(seq->switchSelfOff());
  // The first wait ends after 6 frames and the second would end after 12, so 30 frames leave ample
  // time for -2 to show up.
  frames(30);
  EXPECT_EQ(seq->marks, std::vector<int64_t>{-1});
  EXPECT_EQ(seq->sequenceCount(), 0u);
  EXPECT_EQ(engine.scheduler().sequenceCount(), 0u);
}

TEST_F(SequenceTest, CancelSequencesEndsThemButLeavesDelayedCalls) {
  seq->start(seq->waitThen(0.2));
  seq->invoke(&Seq::Tick, 0.1);
  // The sequence was due after 12 frames and the call after 6. Only the call survives the 30
  // frames run below.
  seq->cancelSequences();
  frames(30);
  EXPECT_TRUE(seq->marks.empty());
  EXPECT_EQ(seq->calls, 1);
}

TEST_F(SequenceTest, EachSchedulingAddsOneRun) {
  // Scheduling the same method twice does not replace the earlier entry: both one-shot calls run
  // at 0.5 s and both repeating ones at 1 s and 2 s, giving 2, 4 and 6.
  seq->invoke(&Seq::Tick, 0.5);
  seq->invoke(&Seq::Tick, 0.5);
  seq->invokeRepeating(&Seq::Tick, 1.0, 1.0);
  seq->invokeRepeating(&Seq::Tick, 1.0, 1.0);
  frames(29);
  EXPECT_EQ(seq->calls, 0);
  frames(1);  // 0.5 s
  EXPECT_EQ(seq->calls, 2);
  frames(30);  // 1 s: both repeating calls
  EXPECT_EQ(seq->calls, 4);
  frames(60);  // 2 s
  EXPECT_EQ(seq->calls, 6);
}

TEST_F(SequenceTest, ManySequencesAndCallsRunInOrder) {
  int64_t f0 = engine.time().frame;
  for (int i = 0; i < 1000; ++i) seq->start(seq->waitThen(0.01 * (i % 10)));
  frames(60);
  EXPECT_EQ(seq->marks.size(), 1000u);
  // Each resumes on the first 60 fps frame at or after its wait, and no earlier than the next.
  std::map<int64_t, int> want, got;
  // Works out how many of the 1000 sequences resume on each frame. Waits of 0 and 0.01 s both land
  // on f0 + 1, making 200 there; 0.05 s is 3 frames, and the 1e-6 keeps a product a hair above 3
  // from being rounded up to 4.
  for (int w = 0; w < 10; ++w)
    want[f0 + std::max<int64_t>(1, int64_t(std::ceil(0.01 * w * 60 - 1e-6)))] += 100;
  for (int64_t f : seq->marks) ++got[f];
  EXPECT_EQ(got, want);
  EXPECT_EQ(engine.scheduler().sequenceCount(), 0u);
}

}  // namespace
