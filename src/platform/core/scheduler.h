#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/sequence.h"

namespace cb {

class Component;
struct Time;
class Trace;

struct SequenceRecord {
  Component* owner = nullptr;
  Sequence::Handle handle;
  bool running = false;
  bool dead = false;
};

struct DelayedCall {
  Component* owner = nullptr;
  std::function<void()> fn;
  const char* name = "";
  double due = 0;
  double period = -1;  // < 0: once
  bool dead = false;
};

// Runs timed sequences and delayed calls on the frame loop.
class Scheduler {
 public:
  explicit Scheduler(const Time& time) : time_(time) {}
  ~Scheduler();

  const Time& time() const { return time_; }
  void start(Component& owner, Sequence seq);
  void cancel(Component& owner);       // its sequences
  void cancelCalls(Component& owner);  // its delayed calls
  void forget(Component& owner);       // both, when the component goes away
  void schedule(Component& owner, std::function<void()> fn, const char* name, double delay, double period);
  // One pass: due delayed calls, then due sequences. Returns after all ran.
  void run();
  size_t sequenceCount() const;
  size_t callCount() const;
  void setTrace(Trace* t) { trace_ = t; }

 private:
  void resume(SequenceRecord& r);
  void finish(SequenceRecord& r);
  void compact();

  const Time& time_;
  Trace* trace_ = nullptr;
  std::vector<std::unique_ptr<SequenceRecord>> seqs_;
  std::vector<std::unique_ptr<DelayedCall>> calls_;
  size_t deadSeqs_ = 0, deadCalls_ = 0;
};

}  // namespace cb
