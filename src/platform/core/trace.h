#pragma once
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cb {

struct Time;

// One JSON object a line: {"t":..,"frame":..,"kind":..,...}. `t` is scaled game time.
class Trace {
 public:
  bool open(const std::string& path);
  bool isOpen() const { return out_ != nullptr; }
  void attach(const Time* time) { time_ = time; }
  void write(std::string_view kind, nlohmann::ordered_json fields = nlohmann::ordered_json::object());
  void flush();

 private:
  std::unique_ptr<std::ofstream> out_;
  const Time* time_ = nullptr;
};

}  // namespace cb
