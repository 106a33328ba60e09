// One physics step of a world the size of the game scene: the bus driving, 30 traffic cars
// (half kinematic on their lanes, half dynamic), 60 walking characters, 200 static boxes and
// a dozen zones, over a ground slab.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/bus_vehicle.h"

using namespace cb;

namespace {

// Moves kinematic cars along their lane and walks characters in circles, every step.
struct Traffic : Component {
  std::vector<Entity*> cars;
  std::vector<CharacterController*> walkers;
  int step = 0;
  void onPhysicsStep() override {
    ++step;
    for (size_t i = 0; i < cars.size(); ++i) {
      glm::vec3 p = cars[i]->localPosition();
      p.z = -150.f + std::fmod(step * 0.2f + float(i) * 17.f, 300.f);
      cars[i]->setLocalPosition(p);
    }
    for (size_t i = 0; i < walkers.size(); ++i) {
      float a = step * 0.01f + float(i);
      walkers[i]->move({1.2f * std::cos(a), 0, 1.2f * std::sin(a)}, float(Time::kFixedStep));
    }
  }
};

struct GameWorld {
  Engine engine;
  PhysicsWorld physics{engine};
  BusVehicle* bus = nullptr;

  GameWorld() {
    engine.log().setQuiet(true);
    auto scene = std::make_unique<Scene>(engine, "Bench");
    auto box = [](Entity* e, glm::vec3 size, bool trigger = false) {
      auto* c = e->add<Collider>();
      c->size = size;
      c->trigger = trigger;
    };
    Entity* ground = scene->create("ground");
    ground->setLocalPosition({0, -0.5f, 0});
    box(ground, {600, 1, 600});
    for (int i = 0; i < 200; ++i) {  // buildings, kerbs and props
      Entity* b = scene->create("static" + std::to_string(i));
      float side = i % 2 ? 1.f : -1.f;  // two rows of blocks either side of the main road
      b->setLocalPosition({side * (50.f + float((i / 2) % 10) * 14.f), 2.f, -180.f + float(i / 20) * 36.f});
      box(b, {6, 4, 6});
    }
    for (int i = 0; i < 12; ++i) {
      Entity* z = scene->create("zone" + std::to_string(i));
      z->tag = "Stop";
      z->setLocalPosition({-30.f + i * 5.f, 1.f, 0});
      box(z, {6, 3, 4}, true);
    }
    auto* traffic = scene->create("traffic")->add<Traffic>();
    for (int i = 0; i < 30; ++i) {
      Entity* car = scene->create("car" + std::to_string(i));
      car->layer = 12;
      bool moving = i < 15;
      car->setLocalPosition({moving ? 25.f + (i % 3) * 3.f : -25.f - (i % 5) * 3.f, 0.8f, -100.f + i * 9.f});
      auto* rb = car->add<RigidBody>();
      rb->mass = 1200;
      rb->kinematic = moving;
      box(car, {1.8f, 1.5f, 4.2f});
      if (moving) traffic->cars.push_back(car);
    }
    for (int i = 0; i < 60; ++i) {
      Entity* w = scene->create("walker" + std::to_string(i));
      w->setLocalPosition({-30.f + (i % 10) * 6.f, 0.f, -100.f + (i / 10) * 10.f});
      traffic->walkers.push_back(w->add<CharacterController>());
    }
    Entity* busE = scene->create("bus");
    busE->tag = "Player";
    busE->setLocalPosition({0, 0.05f, 100});
    auto* rb = busE->add<RigidBody>();
    rb->mass = 12000;
    Entity* shell = scene->create("body", busE);
    auto* c = shell->add<Collider>();
    c->size = {2.55f, 2.8f, 12.f};
    c->center = {0, 1.8f, 0.2f};
    bus = busE->add<BusVehicle>();
    bus->overrideInput({0.35f, 1.f, 0, false});  // circles at walking pace between the blocks
    engine.setScene(std::move(scene));
    engine.frame(0);
    for (int i = 0; i < 50; ++i) engine.frame(Time::kFixedStep);  // settle
  }
};

void BM_PhysicsStepGameScene(benchmark::State& state) {
  GameWorld w;
  for (auto _ : state) w.engine.frame(Time::kFixedStep);  // exactly one physics step
  state.counters["bodies"] = w.physics.bodyCount();
  state.counters["zones"] = w.physics.zoneCount();
  state.counters["bus_kmh"] = w.bus->speedKmh();
}
BENCHMARK(BM_PhysicsStepGameScene)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
  GameWorld w;
  float x = 0;
  for (auto _ : state) {
    x = std::fmod(x + 1.3f, 200.f);
    benchmark::DoNotOptimize(w.physics.raycast({x - 100, 1, -150}, {x - 100, 1, 150}));
  }
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

}  // namespace
