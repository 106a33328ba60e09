#include "platform/core/component.h"

#include <iostream>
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
  ++Entity::activityEpoch_;
  if (!entity_ || !entity_->activeInHierarchy() || !entity_->scene().awake()) return;
  Engine& eng = engine();
  if (on) {
    eng.queueBegin(this);
    eng.guarded([this] { onShown(); });
  } else {
    eng.guarded([this] { onHidden(); });
  }
}

// A component off any entity (never added, or its entity already gone) has no frame to run
// in and no engine to ask: its sequences and calls are dropped, its log lines go to stderr.
void Component::start(Sequence seq) {
  if (!entity_) return;
  if (!entity_->activeInHierarchy()) {
    // Like a typical engine: a sequence cannot run on a switched-off entity.
    engine().log().warn(std::string(typeName()) + " on " + entity_->path() +
                        ": sequence not started, entity is inactive");
    return;
  }
  engine().scheduler().start(*this, std::move(seq));
}

void Component::cancelSequences() {
  if (entity_ && !sequences_.empty()) engine().scheduler().cancel(*this);
}

void Component::scheduleCall(std::function<void()> fn, const char* name, double delay, double period) {
  if (entity_) engine().scheduler().schedule(*this, std::move(fn), name, delay, period);
}

void Component::cancelInvokes() {
  if (entity_) engine().scheduler().cancelCalls(*this);
}

void Component::log(std::string_view text) const {
  if (entity_)
    entity_->scene().engine().log().info(text);
  else
    std::cerr << text << '\n';
}

}  // namespace cb
