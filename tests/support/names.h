#pragma once
// Pieces of readable names for the cases of a parameter table (gtest takes letters, digits and
// '_' only), so that a case's CTest name says what it is and stays the same from build to build.
#include <cstdio>
#include <string>

namespace cbtest {

inline std::string num(int v) { return v < 0 ? "Minus" + std::to_string(-(long long)v) : std::to_string(v); }
inline std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v < 0 ? -v : v);
  std::string s = v < 0 ? "Minus" : "";
  for (const char* c = buf; *c; ++c) s += *c == '.' ? '_' : *c;
  return s;
}

}  // namespace cbtest
