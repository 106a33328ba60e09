#include "autoplay/bot_people.h"

#include "movement/movement.h"
#include "runtime/runtime.h"
#include "stops/driver.h"

namespace cb::botpeople {

bool walkDriverToBus(Runtime& rt) {
  Scene* scene = rt.engine.scene();
  if (!scene) return false;
  Driver* marker = nullptr;
  for (Driver* d : scene->all<Driver>())
    if (d->entity().activeInHierarchy()) marker = d;
  if (!marker || !marker->driver || !marker->driver->activeInHierarchy()) {
    return false;
  }
  Entity& walker = *marker->driver;
  auto* walk = walker.get<PlayerController>();
  if (!walk || !walk->activeAndEnabled()) {  // arrived: the intro is swapping him for the seated driver
    rt.ui->setJoystick({0, 0});
    return true;
  }
  // The stick moves him along the world's x and z axes, up on it towards -z.
  glm::vec3 d = marker->entity().worldPosition() - walker.worldPosition();
  d.y = 0;
  float len = glm::length(d);
  rt.ui->setJoystick(len > 1e-3f ? glm::vec2(d.x, -d.z) / len : glm::vec2(0.f));
  return true;
}

}  // namespace cb::botpeople
