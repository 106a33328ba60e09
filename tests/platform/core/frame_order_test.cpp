// The order of one frame's stages, and the engine's behaviour at its edges: scenes that go while
// work waits, steps that throw, components without an entity, repeats faster than the frames.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

using namespace cb;

namespace {

std::vector<std::string> trail;

// Writes a trail line when destroyed: shows that a coroutine's frame was freed.
struct Unwind {
  std::string what;
  ~Unwind() { trail.push_back(what); }
};

struct ProbeSystem : System {
  void frameStart() override { trail.push_back("start"); }
  void physicsStep(double) override { trail.push_back("physics"); }
  void afterFrame() override { trail.push_back("afterFrame"); }
  void draw() override { trail.push_back("draw"); }
  void frameEnd() override { trail.push_back("end"); }
};

struct Probe : Component {
  void onBegin() override {
    trail.push_back("begin");
    start(everyFrame());
  }
  void onPhysicsStep() override { trail.push_back("onPhysicsStep"); }
  void onFrame() override {
    trail.push_back("onFrame");
    invoke(&Probe::Call, 0);  // due now: runs in this frame's pass
  }
  void onLateFrame() override { trail.push_back("onLateFrame"); }
  void onOverlay() override { trail.push_back("onOverlay"); }
  void Call() { trail.push_back("call"); }
  Sequence everyFrame() {
    for (;;) {
      trail.push_back("sequence");
      co_await nextFrame();
    }
  }
};

struct Worker : Component {
  int ticks = 0;
  std::vector<std::string> seen;
  void Tick() { ++ticks; }
  Sequence after(double s, std::string name) {
    Unwind u{"unwound " + name};
    co_await seconds(s);
    seen.push_back(name);
    co_await seconds(s);
    seen.push_back(name + " again");
  }
  Sequence throwsAfter(double s, bool contentError) {
    Unwind u{"unwound thrower"};
    co_await seconds(s);
    if (contentError) throw ContentError("/w: expected a reference to the door");
    throw std::runtime_error("a step went wrong");
  }
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trail.clear();
    ActionNames<Probe>::list().push_back({&Probe::Call, "Call"});
    ActionNames<Worker>::list().push_back({&Worker::Tick, "Tick"});
    scene = std::make_unique<Scene>(engine, "Fixture");
  }
  Engine engine;
  std::unique_ptr<Scene> scene;
};

// The stages of one frame as the trail shows them, with `steps` physics steps.
std::vector<std::string> expectedFrame(int steps, bool first) {
  std::vector<std::string> v{"start"};
  if (first) v.insert(v.end(), {"begin", "sequence"});  // the first step runs inside start()
  for (int i = 0; i < steps; ++i) v.insert(v.end(), {"onPhysicsStep", "physics"});
  v.push_back("onFrame");
  v.push_back("call");                  // delayed calls, then
  if (!first) v.push_back("sequence");  // sequences (a wait lasts at least one frame)
  v.insert(v.end(), {"afterFrame", "onLateFrame", "draw", "onOverlay", "end", "commit"});
  return v;
}

TEST_F(FrameTest, StagesRunInTheirOrderWithAtMostEightPhysicsStepsAFrame) {
  scene->create("probe")->add<Probe>();
  ProbeSystem sys;
  engine.addSystem(&sys);
  engine.commitHook = [] { trail.push_back("commit"); };
  engine.setScene(std::move(scene));

  // Frame lengths and the physics steps (0.02 s each) each must take: 1/60 s frames carry
  // what is left of a step to the next; a 0.5 s frame stops at eight steps, and the time left
  // over is dropped rather than carried into the frames after it (else the last row takes 8).
  struct Row {
    double dt;
    int steps;
  };
  const Row rows[] = {{0, 0}, {1.0 / 60, 0}, {1.0 / 60, 1}, {1.0 / 60, 1},
                      {0, 0}, {0.5, 8},      {0.5, 8},      {1.0 / 60, 1}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    trail.clear();
    engine.frame(rows[i].dt);
    EXPECT_EQ(trail, expectedFrame(rows[i].steps, i == 0)) << "frame " << i << " of " << rows[i].dt << " s";
  }
  engine.removeSystem(&sys);
}

TEST_F(FrameTest, AnUnloadedSceneTakesItsWaitingSequencesAndCallsWithIt) {
  auto* w = scene->create("worker")->add<Worker>();
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  w->start(w->after(0.5, "late"));
  w->invoke(&Worker::Tick, 0.5);
  w->invokeRepeating(&Worker::Tick, 0.1, 0.1);
  for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
  EXPECT_EQ(engine.scheduler().sequenceCount(), 1u);
  EXPECT_EQ(engine.scheduler().callCount(), 2u);
  trail.clear();

  engine.setScene(std::make_unique<Scene>(engine, "Next"));  // `w` is gone with its scene
  EXPECT_EQ(trail, std::vector<std::string>{"unwound late"});
  EXPECT_EQ(engine.scheduler().sequenceCount(), 0u);
  EXPECT_EQ(engine.scheduler().callCount(), 0u);
  for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60);  // nothing of the old scene runs
  EXPECT_FALSE(engine.quitRequested());
}

TEST_F(FrameTest, AThrowingStepEndsItsSequenceAndTheOthersDueStillRun) {
  struct Case {
    bool contentError;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.contentError ? "content error" : "other exception");
    trail.clear();
    Engine eng;
    auto s = std::make_unique<Scene>(eng, "Fixture");
    auto* w = s->create("worker")->add<Worker>();
    eng.setScene(std::move(s));
    eng.frame(1.0 / 60);
    w->start(w->throwsAfter(0.1, c.contentError));
    w->start(w->after(0.1, "neighbour"));
    w->invoke(&Worker::Tick, 0.1);
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) eng.frame(1.0 / 60);
    };
    if (c.contentError) {
      frames(6);
      // Reported the way every broken reference is, and the run ends with status 2.
      EXPECT_TRUE(eng.quitRequested());
      EXPECT_EQ(eng.exitStatus(), 2);
    } else {
      frames(5);
      EXPECT_THROW(eng.frame(1.0 / 60), std::runtime_error);
    }
    EXPECT_EQ(w->seen, std::vector<std::string>{"neighbour"});
    EXPECT_EQ(w->ticks, 1);
    EXPECT_EQ(trail, std::vector<std::string>{"unwound thrower"});
    EXPECT_EQ(w->sequenceCount(), 1u);
    frames(6);  // the frames go on for what is left
    EXPECT_EQ(w->seen, (std::vector<std::string>{"neighbour", "neighbour again"}));
    EXPECT_EQ(w->sequenceCount(), 0u);
  }
}

TEST_F(FrameTest, AComponentWithoutAnEntityRunsNothingAndDoesNotCrash) {
  Worker loose;  // never added to an entity
  loose.start(loose.after(0.1, "loose"));
  loose.invoke(&Worker::Tick, 0);
  loose.invokeRepeating(&Worker::Tick, 0, 0.1);
  loose.cancelSequences();
  loose.cancelInvokes();
  loose.log("a line from nowhere");
  EXPECT_EQ(loose.sequenceCount(), 0u);
  EXPECT_TRUE(trail.empty());  // the sequence was dropped before its first step
  engine.setScene(std::move(scene));
  for (int i = 0; i < 20; ++i) engine.frame(1.0 / 60);
  EXPECT_EQ(loose.ticks, 0);
  EXPECT_TRUE(loose.seen.empty());
}

TEST_F(FrameTest, ARepeatFasterThanTheFramesRunsOnceAFrame) {
  auto* w = scene->create("worker")->add<Worker>();
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  w->invokeRepeating(&Worker::Tick, 0, 0.001);
  struct Row {
    double dt;
    int frames;
  };
  for (Row r : {Row{1.0 / 60, 30}, Row{0.5, 4}, Row{0, 3}}) {
    SCOPED_TRACE(r.dt);
    int before = w->ticks;
    for (int i = 0; i < r.frames; ++i) engine.frame(r.dt);
    // Frames that move time run it once each; frames of no time do not run it again.
    EXPECT_EQ(w->ticks - before, r.dt > 0 ? r.frames : 0);
  }
  // A period of nothing at all is still once a frame, not a hang.
  w->cancelInvokes();
  w->invokeRepeating(&Worker::Tick, 0, 0);
  int before = w->ticks;
  for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);
  EXPECT_EQ(w->ticks - before, 5);
}

}  // namespace
