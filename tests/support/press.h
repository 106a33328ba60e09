#pragma once
// A tap on a button that must land: a press that reaches nothing (no such entity, hidden, not
// interactable) fails the test where it was written, so a test cannot pass on a dead button.
#include <gtest/gtest.h>

#include <source_location>
#include <string_view>

namespace cbtest {

template <class Ui>
bool press(Ui& ui, std::string_view path, std::source_location at = std::source_location::current()) {
  bool pressed = ui.press(path);
  if (!pressed) ADD_FAILURE_AT(at.file_name(), int(at.line())) << "nothing was pressed at " << path;
  return pressed;
}

}  // namespace cbtest
