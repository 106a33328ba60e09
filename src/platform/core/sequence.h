#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace cb {

class Scheduler;
struct SequenceRecord;

// A timed sequence: a C++20 coroutine owned by a component.
//   Sequence Door::DoorSound() { co_await seconds(2.5); ...; co_await seconds(2); ... }
//   start(DoorSound());   // runs up to the first wait before returning
class Sequence {
 public:
  struct promise_type {
    SequenceRecord* record = nullptr;
    Scheduler* scheduler = nullptr;
    double resumeAt = 0;
    int64_t suspendedFrame = -1;
    std::exception_ptr error;

    Sequence get_return_object() {
      return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// co_await seconds(s): resume on the first frame at or after now + s (scaled time);
// any wait lasts at least until the next frame.
struct Wait {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline Wait seconds(double s) { return Wait{s}; }
inline Wait nextFrame() { return Wait{0}; }

}  // namespace cb
