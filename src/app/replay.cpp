#include "app/replay.h"

#include <cmath>
#include <limits>

#include "app/runtime.h"

namespace cb {

using json = nlohmann::json;

namespace {

json eventToJson(const Input::Event& e) {
  json j = {{"k", int(e.kind)}};
  if (!e.key.empty()) j["key"] = e.key;
  if (e.kind == Input::Event::MouseMove || e.kind == Input::Event::TouchEv) j["pos"] = {e.pos.x, e.pos.y};
  if (e.kind == Input::Event::MouseMove) j["d"] = {e.delta.x, e.delta.y};
  if (e.kind == Input::Event::TouchEv) {
    j["id"] = e.id;
    j["ph"] = int(e.phase);
  }
  return j;
}

// Numbers of a recording, checked: the JSON library turns a number out of an int's or a
// float's range into one with undefined behaviour.
double numberOf(const json& j, const char* what) {
  if (!j.is_number() || !std::isfinite(j.get<double>()))
    throw ContentError(std::string("recording: expected \"") + what + "\" to be a number");
  return j.get<double>();
}
int intOf(const json& j, const char* what) {
  double v = numberOf(j, what);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw ContentError(std::string("recording: expected \"") + what + "\" to be a whole number in range");
  return int(v);
}
float floatOf(const json& j, const char* what) {
  double v = numberOf(j, what);
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw ContentError(std::string("recording: expected \"") + what + "\" to be a number in range");
  return float(v);
}
int intOr(const json& obj, const char* key, int def) {
  auto it = obj.find(key);
  return it == obj.end() ? def : intOf(*it, key);
}
bool isRecording(const json& head) {
  if (!head.is_object()) return false;
  auto it = head.find("citybus_recording");
  return it != head.end() && *it == 1;
}

// Two numbers, checked: indexing a short array of a const json is undefined behaviour.
glm::vec2 pairFromJson(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 2)
    throw ContentError(std::string("recording: expected \"") + what + "\" to be two numbers");
  return {floatOf(j[0], what), floatOf(j[1], what)};
}

Input::Event eventFromJson(const json& j) {
  int kind = intOr(j, "k", -1);
  if (kind < Input::Event::KeyDown || kind > Input::Event::TouchEv)
    throw ContentError("recording: expected an input event kind from 0 to 5, got " + std::to_string(kind));
  Input::Event e(Input::Event::Kind(kind), j.value("key", ""));
  if (j.contains("pos")) e.pos = pairFromJson(j["pos"], "pos");
  if (j.contains("d")) e.delta = pairFromJson(j["d"], "d");
  e.id = intOr(j, "id", 0);
  e.phase = TouchPhase(intOr(j, "ph", 0));
  return e;
}

const char* typeName(PrefsStore::Type t) {
  return t == PrefsStore::Type::Int ? "int" : t == PrefsStore::Type::Float ? "float" : "string";
}

}  // namespace

Recorder::Recorder(Runtime& rt, const std::string& path) : rt_(rt), out_(path, std::ios::trunc) {
  if (!out_) throw ContentError("cannot write the recording " + path);
  json head = {{"citybus_recording", 1}, {"scene", rt.options().scene}};
  json prefs = json::array();
  for (auto& e : rt.prefs->entries()) {
    json v = {{"key", e.key}, {"type", typeName(e.type)}};
    if (e.type == PrefsStore::Type::Int) v["value"] = e.i;
    else if (e.type == PrefsStore::Type::Float) v["value"] = e.f;
    else v["value"] = e.s;
    prefs.push_back(v);
  }
  head["prefs"] = prefs;
  out_ << head.dump() << '\n';
  rt.input->tap = [this](const std::vector<Input::Event>& events) {
    for (auto& e : events) pending_.push_back(eventToJson(e));
  };
}

// One line a frame, written once the frame has run: its length, the screen size it used and
// the input events it applied at its start.
void Recorder::frame(double dt) { dt_ = dt; }

void Recorder::after() {
  json line = {{"dt", dt_}, {"screen", {rt_.ui->screenSize().x, rt_.ui->screenSize().y}}};
  if (!pending_.empty()) line["events"] = pending_;
  pending_.clear();
  out_ << line.dump() << '\n';
}

void Recorder::finish() {
  rt_.input->tap = nullptr;
  out_.flush();
}

void Replayer::prepare(RuntimeOptions& opts, const std::string& path) {
  opts.memoryPrefs = true;
  std::ifstream in(path);
  std::string first;
  if (!in || !std::getline(in, first)) throw ContentError(path + ": cannot be read");
  json head = json::parse(first, nullptr, false);
  if (!isRecording(head)) throw ContentError(path + ":1: expected a citybus recording");
  if (opts.scene.empty()) opts.scene = head.value("scene", "");
}

Replayer::Replayer(Runtime& rt, const std::string& path) : rt_(rt), path_(path) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  json head;
  while (std::getline(in, line)) {
    ++n;
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw ContentError(path + ":" + std::to_string(n) + ": expected a JSON object");
    if (n == 1) {
      head = j;
      continue;
    }
    frames_.push_back(std::move(j));
  }
  if (!isRecording(head)) throw ContentError(path + ":1: expected a citybus recording");
  // The recorded game started from this save data; restoring it is not part of the game.
  auto observer = std::move(rt.prefs->onWrite);
  rt.prefs->onWrite = nullptr;
  for (auto& p : head.value("prefs", json::array())) {
    std::string key = p.value("key", ""), type = p.value("type", "");
    if (type == "int") rt.prefs->setInt(key, intOf(p.value("value", json()), "value"));
    else if (type == "float") rt.prefs->setFloat(key, floatOf(p.value("value", json()), "value"));
    else if (type == "string") rt.prefs->setString(key, p["value"].get<std::string>());
  }
  rt.prefs->commit();  // the recorded game found these saved, not written: no "commit" line for them
  rt.prefs->onWrite = std::move(observer);
  rt.input->setReplaying(true);
}

bool Replayer::next(double& dt) {
  if (at_ >= frames_.size()) return false;
  json& j = frames_[at_++];
  if (j.contains("events")) {
    std::vector<Input::Event> events;
    for (auto& e : j["events"]) events.push_back(eventFromJson(e));
    rt_.input->inject(std::move(events));
  }
  if (j.contains("screen")) {
    const json& sc = j["screen"];
    if (!sc.is_array() || sc.size() != 2) throw ContentError("recording: expected \"screen\" to be two numbers");
    rt_.ui->setScreenSize({intOf(sc[0], "screen"), intOf(sc[1], "screen")});
  }
  dt = j.value("dt", 1.0 / 60);
  return true;
}

int replayHeadless(Runtime& rt, const std::string& path) {
  Replayer replay(rt, path);
  rt.start();
  double dt;
  while (!rt.engine.quitRequested() && replay.next(dt)) rt.engine.frame(dt);
  if (!rt.engine.quitRequested()) rt.engine.quit(0);
  rt.engine.trace().flush();
  return rt.engine.exitStatus();
}

}  // namespace cb
