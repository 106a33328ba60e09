#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"

namespace cb {

class PrefsStore;
class System;

// Wall time of each part of the frame, added up while attached to the engine (benchmarks).
struct FrameProfile {
  double hooks = 0;      // components' onBegin, onPhysicsStep, onFrame, onLateFrame and onOverlay
  double scheduler = 0;  // delayed calls and timed sequences
  double commit = 0;     // the prefs commit
  std::unordered_map<const System*, double> systems;  // every stage of each system
};

// A platform service taking part in the frame (physics, input, animation, audio, drawing).
// Services are added in the order they should run within each stage.
class System {
 public:
  virtual ~System() = default;
  virtual void sceneLoaded(Scene& scene) {}     // built, before it wakes
  virtual void sceneUnloading(Scene& scene) {}  // before its entities go away
  virtual void frameStart() {}                  // before anything else of the frame (input)
  virtual void physicsStep(double dt) {}        // after the components' onPhysicsStep
  virtual void afterFrame() {}                  // after onFrame and the sequences (animation, fades)
  virtual void draw() {}                        // after onLateFrame
  virtual void frameEnd() {}                    // last
};

// The frame loop, time, scenes and services. One thread, deterministic for a fixed frame time:
//   scene load -> pending onBegin -> physics steps (onPhysicsStep, physics, zone/contact events)
//   -> onFrame -> delayed calls and sequences -> onLateFrame -> draw and onOverlay -> prefs commit
class Engine {
 public:
  using SceneFactory = std::function<std::unique_ptr<Scene>(Engine&, const std::string& name)>;

  Engine();
  ~Engine();
  // Unloads every scene (systems see sceneUnloading) and forgets the systems; owners of
  // systems that die before the engine call this first.
  void shutdown();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Log& log() { return log_; }
  Trace& trace() { return trace_; }
  Scheduler& scheduler() { return scheduler_; }

  void setTimeScale(double scale);

  // --- prefs (optional: tests may run without one)
  void setPrefs(PrefsStore* p) { prefs_ = p; }
  PrefsStore& prefs();
  bool hasPrefs() const { return prefs_ != nullptr; }

  // --- services by type, and systems in the frame
  template <class T>
  void provide(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // `first`: runs before every system added so far (scripts feed input before it is read).
  void addSystem(System* s, bool first = false) {
    if (first)
      systems_.insert(systems_.begin(), s);
    else
      systems_.push_back(s);
  }
  void removeSystem(System* s);

  // --- scenes
  void setSceneFactory(SceneFactory f) { factory_ = std::move(f); }
  void setBuildList(std::vector<std::string> names) { build_ = std::move(names); }
  const std::vector<std::string>& buildList() const { return build_; }
  // Requests take effect at the start of the next frame; the last request wins.
  void loadScene(const std::string& name);
  void loadScene(int buildIndex);
  // Loads at once (start-up and tests). Throws ContentError on broken content.
  void loadSceneNow(const std::string& name);
  // Takes an already built scene (tests) and wakes it.
  Scene& setScene(std::unique_ptr<Scene> scene);
  Scene* scene() const { return scene_.get(); }
  Scene& keptScene() const { return *keptScene_; }  // valid until shutdown()
  Scene* keptScenePtr() const { return keptScene_.get(); }
  std::string activeSceneName() const { return scene_ ? scene_->name : std::string(); }
  int activeSceneIndex() const { return scene_ ? scene_->buildIndex : -1; }
  // First active entity with the tag in the scene, then among kept entities.
  Entity* findWithTag(std::string_view tag) const;

  // --- the loop
  void frame(double unscaledDt);
  // While held (a window the game cannot be played in), a frame only reads input and draws:
  // no time passes, no component or timed step runs and nothing is written, as for a page the
  // browser has hidden.
  void setHeld(bool held) { held_ = held; }
  bool held() const { return held_; }
  void quit(int status = 0);
  bool quitRequested() const { return quit_; }
  int exitStatus() const { return status_; }
  // Reports a broken-content error once and ends the run with status 2.
  void contentError(const std::string& message);

  // --- used by platform services to deliver events to both sides (also disabled components)
  enum class ZoneEvent { Enter, Stay, Exit };
  void deliverZone(Entity& a, Entity& b, ZoneEvent ev);
  void deliverContact(Entity& a, Entity& b);
  // Calls `fn` and turns a ContentError into contentError() instead of unwinding further.
  template <class F>
  void guarded(F&& fn) {
    try {
      fn();
    } catch (const ContentError& e) {
      contentError(e.what());
    }
  }

  // Queue used by Component/Entity: pending onBegin calls.
  void queueBegin(Component* c);
  void flushBegins();

  // Callback run by the prefs commit stage (set by whoever owns the store).
  std::function<void()> commitHook;

  // nullptr detaches; nothing is timed then.
  void setProfile(FrameProfile* p) { profile_ = p; }

 private:
  void applySceneRequest();
  void physicsSteps();
  void forEachComponent(void (Component::*hook)(), Hook which);
  template <class F>
  void deliverBoth(Entity& a, Entity& b, F hook);
  void eachSystem(void (System::*stage)());
  template <class F>
  void timed(double& slot, F&& fn);

  Time time_;
  Log log_;
  Trace trace_;
  Scheduler scheduler_;
  PrefsStore* prefs_ = nullptr;
  std::unordered_map<std::type_index, void*> services_;
  std::vector<System*> systems_;
  SceneFactory factory_;
  std::vector<std::string> build_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> keptScene_;  // owner of entities that survive scene loads
  std::string pendingScene_;
  bool haveRequest_ = false;
  std::vector<Component*> pendingBegins_;
  double physicsAccumulator_ = 0;
  bool held_ = false;
  bool quit_ = false;
  int status_ = 0;
  bool firstFrame_ = true;
  FrameProfile* profile_ = nullptr;
};

}  // namespace cb
