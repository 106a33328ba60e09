#pragma once
#include <stdexcept>
#include <string>

namespace cb {

// Broken content: a bad scene file, or a reference the content left empty that the game needs.
// Thrown by the loader and by Ref<>; the engine reports it in one line and exits with status 2.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace cb
