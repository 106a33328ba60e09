#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace cb {

void Wait::await_suspend(Sequence::Handle h) const noexcept {
  auto& p = h.promise();
  const Time& t = p.scheduler->time();
  p.resumeAt = t.time + seconds;
  p.suspendedFrame = t.frame;
}

Scheduler::~Scheduler() {
  for (auto& r : seqs_)
    if (!r->dead && r->handle) r->handle.destroy();
}

void Scheduler::start(Component& owner, Sequence seq) {
  auto h = seq.release();
  if (!h) return;
  auto rec = std::make_unique<SequenceRecord>();
  rec->owner = &owner;
  rec->handle = h;
  h.promise().record = rec.get();
  h.promise().scheduler = this;
  SequenceRecord& r = *rec;
  seqs_.push_back(std::move(rec));
  owner.sequences_.push_back(&r);
  resume(r);  // the first step runs before start() returns
}

void Scheduler::resume(SequenceRecord& r) {
  r.running = true;
  r.handle.resume();
  r.running = false;
  if (r.dead || r.handle.done()) {
    std::exception_ptr err = r.handle.promise().error;
    finish(r);
    if (err) std::rethrow_exception(err);
  }
}

// Ends a record: drops it from its owner and frees the coroutine (never while it runs).
void Scheduler::finish(SequenceRecord& r) {
  if (r.running) {
    r.dead = true;  // destroyed when the running step suspends
    return;
  }
  if (r.handle) {
    r.handle.destroy();
    r.handle = {};
  }
  if (r.owner) {
    auto& v = r.owner->sequences_;
    v.erase(std::remove(v.begin(), v.end(), &r), v.end());
    r.owner = nullptr;
  }
  if (!r.dead) {
    r.dead = true;
  }
  ++deadSeqs_;
}

void Scheduler::cancel(Component& owner) {
  auto list = owner.sequences_;  // finish() edits the owner's list
  for (auto* r : list) {
    if (r->running) {
      r->dead = true;
      continue;
    }
    finish(*r);
  }
}

void Scheduler::schedule(Component& owner, std::function<void()> fn, const char* name, double delay,
                         double period) {
  auto c = std::make_unique<DelayedCall>();
  c->owner = &owner;
  c->fn = std::move(fn);
  c->name = name;
  c->due = time_.time + delay;
  c->period = period;
  calls_.push_back(std::move(c));
}

void Scheduler::cancelCalls(Component& owner) {
  for (auto& c : calls_)
    if (!c->dead && c->owner == &owner) {
      c->dead = true;
      ++deadCalls_;
    }
}

void Scheduler::forget(Component& owner) {
  cancelCalls(owner);
  auto list = owner.sequences_;
  for (auto* r : list) {
    r->running = false;
    finish(*r);
  }
}

void Scheduler::run() {
  std::exception_ptr error;
  // Delayed calls first, in the order they were scheduled; calls scheduled now wait a pass.
  size_t n = calls_.size();
  for (size_t i = 0; i < n; ++i) {
    DelayedCall* c = calls_[i].get();
    if (c->dead || !time_.reached(c->due)) continue;
    if (c->period < 0) {
      c->dead = true;
      ++deadCalls_;
    } else {
      c->due += std::max(c->period, 1e-9);
      if (time_.reached(c->due)) c->due = time_.time + std::max(c->period, 1e-9);  // at most once a frame
    }
    if (trace_ && trace_->isOpen()) trace_->write("call", {{"name", c->name}});
    auto fn = c->fn;  // the call may schedule more and grow the list
    try {
      fn();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  // Then the sequences whose wait has ended; each waits at least one frame.
  n = seqs_.size();
  for (size_t i = 0; i < n; ++i) {
    SequenceRecord* r = seqs_[i].get();
    if (r->dead || !r->handle || r->running) continue;
    auto& p = r->handle.promise();
    if (p.suspendedFrame >= time_.frame || !time_.reached(p.resumeAt)) continue;
    try {
      resume(*r);  // a step that throws has ended its sequence
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  compact();
  // One failing call or step does not hold up the others due this frame; the first error
  // goes on to the engine afterwards.
  if (error) std::rethrow_exception(error);
}

void Scheduler::compact() {
  if (deadSeqs_ > 64 && deadSeqs_ * 4 > seqs_.size()) {
    seqs_.erase(std::remove_if(seqs_.begin(), seqs_.end(),
                               [](auto& r) { return r->dead && !r->running && !r->handle; }),
                seqs_.end());
    deadSeqs_ = 0;
    for (auto& r : seqs_)
      if (r->dead) ++deadSeqs_;
  }
  if (deadCalls_ > 64 && deadCalls_ * 4 > calls_.size()) {
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](auto& c) { return c->dead; }), calls_.end());
    deadCalls_ = 0;
  }
}

size_t Scheduler::sequenceCount() const {
  size_t n = 0;
  for (auto& r : seqs_)
    if (!r->dead) ++n;
  return n;
}

size_t Scheduler::callCount() const {
  size_t n = 0;
  for (auto& c : calls_)
    if (!c->dead) ++n;
  return n;
}

}  // namespace cb
