// Bytes -> the steps of a --script file.
#include <string>

#include "runtime/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto steps = cb::Script::parse(text, "fuzz.txt");
    for (auto& s : steps)
      if (s.words.empty() || s.line <= 0) __builtin_trap();  // every step has an action and a line
  } catch (const cb::ContentError&) {}
  return 0;
}
