/*
 * Runs the game loop: it owns the current scene and a second, kept scene for entities that outlive
 * a load, and takes both through one fixed order of stages per frame. Scene requests are only
 * noted when made and carried out at the start of the next full frame, so a scene is not swapped
 * while component hooks are being walked. Components wait in a queue until flushBegins has given
 * them onBegin; the hook loops skip those that have not begun. Registered systems run between the
 * component stages, and timing goes to the profile only when one is set.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/component.h"
#include "platform/core/errors.h"

namespace cb {

Engine::Engine() : scheduler_(time_) {
  trace_.attach(&time_);
  log_.attach(&trace_);
  scheduler_.setTrace(&trace_);
  keptScene_ = std::make_unique<Scene>(*this, "(kept)");
  // Woken while still empty, because Component::setEnabled queues no begin and calls no onShown or
  // onHidden in a scene that is not awake.
  keptScene_->wake();
}

Engine::~Engine() { shutdown(); }

// Scenes go before the system list is cleared, since systems must still hear sceneUnloading. A
// second call finds both scenes null, so the destructor may follow an explicit shutdown.
void Engine::shutdown() {
  if (scene_) {
    for (auto* s : systems_) s->sceneUnloading(*scene_);
    scene_.reset();
  }
  if (keptScene_) {
    for (auto* s : systems_) s->sceneUnloading(*keptScene_);
    keptScene_.reset();
  }
  pendingBegins_.clear();
  systems_.clear();
}

PrefsStore& Engine::prefs() {
  if (!prefs_) throw ContentError("no save data store is attached to the engine");
  return *prefs_;
}

void Engine::removeSystem(System* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

void Engine::setTimeScale(double scale) {
  if (scale == time_.timeScale) return;
  time_.timeScale = scale;
  trace_.write("timescale", {{"value", scale}});
}

// A later request in the same frame replaces an earlier one.
void Engine::loadScene(const std::string& name) {
  pendingScene_ = name;
  haveRequest_ = true;
}

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= build_.size()) {
    contentError("there is no scene at build position " + std::to_string(buildIndex));
    return;
  }
  loadScene(build_[size_t(buildIndex)]);
}

Scene& Engine::setScene(std::unique_ptr<Scene> next) {
  if (scene_) {
    // Entities marked to survive move to the kept scene before the old one goes.
    std::vector<Entity*> keep;
    for (auto* r : scene_->roots())
      if (r->keepAcrossLoads) keep.push_back(r);
    // Moved in a second pass, so that roots() is not walked while roots are leaving it.
    for (auto* r : keep) keptScene_->adoptRoot(r);
    for (auto* s : systems_) s->sceneUnloading(*scene_);
    // These components die with the old scene; a pointer left in the queue would dangle at the
    // next flushBegins.
    std::erase_if(pendingBegins_, [this](Component* c) { return &c->scene() == scene_.get(); });
    scene_.reset();
  }
#if defined(__GLIBC__)
  // A scene is thousands of small blocks, and the tree it was read from thousands more: give
  // what the old scene and the new one's loading freed back to the system, or each reload
  // leaves the heap a little wider than the last.
  malloc_trim(0);
#endif
  scene_ = std::move(next);
  for (auto* s : systems_) s->sceneLoaded(*scene_);
  trace_.write("scene", {{"name", scene_->name}, {"index", scene_->buildIndex}});
  scene_->wake();
  return *scene_;
}

void Engine::loadSceneNow(const std::string& name) {
  if (!factory_) throw ContentError("no scene loader is set up");
  // The new scene is built before the old one is touched, so when the factory throws or returns
  // null the current scene stays in place.
  auto next = factory_(*this, name);
  if (!next) throw ContentError("unknown scene \"" + name + "\"");
  // The first match wins, as the index is then no longer negative: with a build list of a, b, a,
  // scene a gets 0. An index set by the factory is kept.
  for (size_t i = 0; i < build_.size(); ++i)
    if (build_[i] == name && next->buildIndex < 0) next->buildIndex = int(i);
  setScene(std::move(next));
}

void Engine::applySceneRequest() {
  if (!haveRequest_) return;
  // Cleared before loading, so a failed load is not retried every frame and a request made during
  // the load survives for the next frame.
  haveRequest_ = false;
  std::string name = std::move(pendingScene_);
  guarded([&] { loadSceneNow(name); });
}

Entity* Engine::findWithTag(std::string_view tag) const {
  if (scene_)
    if (Entity* e = scene_->findWithTag(tag)) return e;
  return keptScene_ ? keptScene_->findWithTag(tag) : nullptr;
}

template <class F>
void Engine::timed(double& slot, F&& fn) {
  if (!profile_) return fn();
  auto t0 = std::chrono::steady_clock::now();
  fn();
  slot += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Engine::eachSystem(void (System::*stage)()) {
  for (auto* s : systems_) {
    // Branches here because the slot argument would dereference a null profile_ before timed could
    // check it.
    if (profile_)
      timed(profile_->systems[s], [&] { guarded([s, stage] { (s->*stage)(); }); });
    else
      guarded([s, stage] { (s->*stage)(); });
  }
}

void Engine::queueBegin(Component* c) {
  if (c->begun_ || c->beginQueued_) return;
  c->beginQueued_ = true;
  pendingBegins_.push_back(c);
}

void Engine::flushBegins() {
  if (pendingBegins_.empty()) return;
  double unused = 0;
  timed(profile_ ? profile_->hooks : unused, [this] {
    // Walked by index with the size read again, since onBegin may enable components that append to
    // this list; they begin in the same pass.
    for (size_t i = 0; i < pendingBegins_.size(); ++i) {
      Component* c = pendingBegins_[i];
      c->beginQueued_ = false;
      if (c->begun_ || !c->activeAndEnabled()) continue;  // queued again when it comes back
      // Set before the call, so that switching off and on inside onBegin does not queue a second
      // begin.
      c->begun_ = true;
      guarded([c] { c->onBegin(); });
    }
    pendingBegins_.clear();
  });
}

// Only the components whose class overrides the hook are on its list.
void Engine::forEachComponent(void (Component::*hook)(), Hook which) {
  double unused = 0;
  timed(profile_ ? profile_->hooks : unused, [&] {
    for (Scene* s : {scene_.get(), keptScene_.get()}) {
      if (!s) continue;
      auto& list = s->withHook(which);
      for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c->begun_ || !c->activeAndEnabled()) continue;
        guarded([c, hook] { (c->*hook)(); });
      }
    }
  });
}

void Engine::physicsSteps() {
  physicsAccumulator_ += time_.deltaTime;
  const double step = Time::kFixedStep;
  // Bounded so that a long stall does not snowball; paused play still steps (slowly).
  int steps = 0;
  // Runs whole steps and carries the rest over: a backlog of 2.5 steps runs two and leaves half.
  // The small tolerance keeps rounding from delaying a step that is due.
  while (physicsAccumulator_ >= step - 1e-9 && steps < 8) {
    physicsAccumulator_ -= step;
    ++steps;
    flushBegins();
    forEachComponent(&Component::onPhysicsStep, kHookPhysicsStep);
    for (auto* s : systems_) {
      if (profile_)
        timed(profile_->systems[s], [&] { guarded([s, step] { s->physicsStep(step); }); });
      else
        guarded([s, step] { s->physicsStep(step); });
    }
  }
  // After a stall of 20 steps, 8 run and the remaining 12 are cut to one, which is due next frame.
  if (steps == 8) physicsAccumulator_ = std::min(physicsAccumulator_, step);
}

void Engine::frame(double unscaledDt) {
  // While held, systems still start, draw and end the frame, but time, scene requests, physics and
  // component hooks stand still.
  if (held_ && !firstFrame_) {
    time_.unscaledDeltaTime = time_.deltaTime = 0;
    eachSystem(&System::frameStart);
    eachSystem(&System::draw);
    eachSystem(&System::frameEnd);
    return;
  }
  if (firstFrame_) {
    firstFrame_ = false;  // the first frame is frame 0, at time 0
    unscaledDt = 0;
  } else {
    ++time_.frame;
  }
  time_.unscaledDeltaTime = unscaledDt;
  time_.deltaTime = unscaledDt * time_.timeScale;
  time_.unscaledTime += unscaledDt;
  time_.time += time_.deltaTime;

  applySceneRequest();
  eachSystem(&System::frameStart);
  flushBegins();
  physicsSteps();
  // Catches components enabled during physics, so they get onFrame this frame. Those enabled later
  // wait for the next frame's flush and miss onLateFrame and onOverlay here.
  flushBegins();
  forEachComponent(&Component::onFrame, kHookFrame);
  double unused = 0;
  timed(profile_ ? profile_->scheduler : unused, [this] { guarded([this] { scheduler_.run(); }); });
  eachSystem(&System::afterFrame);
  forEachComponent(&Component::onLateFrame, kHookLateFrame);
  eachSystem(&System::draw);
  forEachComponent(&Component::onOverlay, kHookOverlay);
  eachSystem(&System::frameEnd);
  if (commitHook) timed(profile_ ? profile_->commit : unused, [this] { commitHook(); });
}

void Engine::quit(int status) {
  if (!quit_) trace_.write("quit", {{"status", status}});
  quit_ = true;
  // The highest status wins whatever the order: quit(2) followed by quit(0) still ends with 2.
  status_ = std::max(status_, status);
}

void Engine::contentError(const std::string& message) {
  log_.error("content error: " + message);
  quit(2);
}

// Each side's components hear of the other, disabled ones too, while their entity is active.
template <class F>
void Engine::deliverBoth(Entity& a, Entity& b, F hook) {
  auto send = [&](Entity& self, Entity& other) {
    // Checked as each side's turn comes, so if a's hooks switch b off, b hears nothing.
    if (!self.activeInHierarchy()) return;
    auto& comps = self.components();
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      guarded([&] { hook(*c, other); });
    }
  };
  send(a, b);
  send(b, a);
}

void Engine::deliverZone(Entity& a, Entity& b, ZoneEvent ev) {
  deliverBoth(a, b, [ev](Component& c, Entity& other) {
    switch (ev) {
      case ZoneEvent::Enter: c.onZoneEnter(other); break;
      case ZoneEvent::Stay: c.onZoneStay(other); break;
      case ZoneEvent::Exit: c.onZoneExit(other); break;
    }
  });
}

void Engine::deliverContact(Entity& a, Entity& b) {
  deliverBoth(a, b, [](Component& c, Entity& other) { c.onContact(other); });
}

}  // namespace cb
