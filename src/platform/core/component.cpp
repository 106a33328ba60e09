#include "platform/core/component.h"

#include <typeindex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace cb {

Component::~Component() = default;

int Component::kindOf(const std::type_info& t) {
  static std::unordered_map<std::type_index, int> ids;
  return ids.try_emplace(std::type_index(t), int(ids.size())).first->second;
}

Scene& Component::scene() const { return entity_->scene(); }
Engine& Component::engine() const { return entity_->scene().engine(); }

const char* Component::typeName() const { return type_ ? type_->name.c_str() : "Component"; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!entity_ || !entity_->activeInHierarchy() || !entity_->scene().awake()) return;
  Engine& eng = engine();
  if (on) {
    eng.queueBegin(this);
    eng.guarded([this] { onShown(); });
  } else {
    eng.guarded([this] { onHidden(); });
  }
}

void Component::start(Sequence seq) {
  if (!entity_ || !entity_->activeInHierarchy()) {
    // Like a typical engine: a sequence cannot run on a switched-off entity.
    engine().log().warn(std::string(typeName()) + " on " + entity_->path() + ": sequence not started, entity is inactive");
    return;
  }
  engine().scheduler().start(*this, std::move(seq));
}

void Component::cancelSequences() {
  if (!sequences_.empty()) engine().scheduler().cancel(*this);
}

void Component::scheduleCall(std::function<void()> fn, const char* name, double delay, double period) {
  engine().scheduler().schedule(*this, std::move(fn), name, delay, period);
}

void Component::cancelInvokes() { engine().scheduler().cancelCalls(*this); }

void Component::log(std::string_view text) const { entity_->scene().engine().log().info(text); }

}  // namespace cb
