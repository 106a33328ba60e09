/*
 * Lets a test build a small scene in code, run it in fixed physics steps and read back what
 * happened as lines of text. Entities, colliders, bodies and listeners are set up first; start()
 * then hands the scene to the engine, and steps() or seconds() advance it. Listeners append to one
 * shared list, which count() searches for whole lines.
 */
#pragma once
// Small scenes built in code for the physics and vehicle tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace cb::test {

// Writes every zone and contact event its entity receives: "<entity> enter <other>".
struct EventLog : Component {
  // Not owned, and it must be set before the first event, since put() writes straight through it.
  std::vector<std::string>* out = nullptr;
  void put(const char* what, Entity& other) { out->push_back(entity().name + " " + what + " " + other.name); }
  void onZoneEnter(Entity& o) override { put("enter", o); }
  void onZoneStay(Entity& o) override { put("stay", o); }
  void onZoneExit(Entity& o) override { put("exit", o); }
  void onContact(Entity& o) override { put("contact", o); }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld physics{engine};
  // Null after start(); scene goes on pointing at the same object, which the engine then holds.
  std::unique_ptr<Scene> owned = std::make_unique<Scene>(engine, "Fixture");
  Scene* scene = owned.get();
  std::vector<std::string> events;

  Entity* entity(const std::string& name, glm::vec3 pos, Entity* parent = nullptr) {
    Entity* e = scene->create(name, parent);
    e->setLocalPosition(pos);
    return e;
  }
  Collider* box(Entity* e, glm::vec3 size, bool trigger = false) {
    auto* c = e->add<Collider>();
    c->shape = "box";
    c->size = size;
    c->trigger = trigger;
    return c;
  }
  RigidBody* body(Entity* e, float mass, bool kinematic = false) {
    auto* rb = e->add<RigidBody>();
    rb->mass = mass;
    rb->kinematic = kinematic;
    return rb;
  }
  EventLog* listen(Entity* e) {
    auto* l = e->add<EventLog>();
    l->out = &events;
    return l;
  }
  Entity* ground(float top = 0.f, float size = 400.f) {
    // The box is 1 m thick, so its centre lies 0.5 m below the wanted top.
    Entity* g = entity("ground", {0.f, top - 0.5f, 0.f});
    box(g, {size, 1.f, size});
    return g;
  }
  void start() {
    engine.setScene(std::move(owned));
    engine.frame(0);  // frame 0 runs no physics step
  }
  // One physics step per frame.
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.frame(Time::kFixedStep);
  }
  // Rounded rather than cut off, so a quotient just under a whole number does not lose a step.
  void seconds(double s) { steps(int(std::lround(s / Time::kFixedStep))); }
  int count(const std::string& ev) const { return int(std::count(events.begin(), events.end(), ev)); }
};

}  // namespace cb::test
