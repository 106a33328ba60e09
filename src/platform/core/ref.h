#pragma once
#include <string>

#include "platform/core/errors.h"

namespace cb {

// A reference to a scene entity or component set by content. Using an empty one is a content
// error (reported with the field's name), never a crash.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* p) : p_(p) {}
  Ref& operator=(T* p) {
    p_ = p;
    return *this;
  }
  T* operator->() const { return &need(); }
  T& operator*() const { return need(); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const T* p) const { return p_ == p; }

  // Set by the field binder: "Door_Open_Close.btn_close".
  const char* label = nullptr;

 private:
  T& need() const {
    if (!p_)
      throw ContentError(std::string("missing reference: ") + (label ? label : "an authored reference") +
                         " is not set");
    return *p_;
  }
  T* p_ = nullptr;
};

}  // namespace cb
