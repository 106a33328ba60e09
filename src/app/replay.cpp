/*
 * Saves a session as lines of JSON and plays it back. The Recorder writes a head line with the
 * scene and preferences, gathers input events through the input's tap, and needs frame() before
 * and after() after each engine frame. For playback, prepare() has to change the options before
 * the Runtime is built from them. The Replayer is then made before start(), so the first scene
 * already sees the restored preferences, and next() queues one frame's input at a time.
 */
#include "app/replay.h"

#include "app/runtime.h"

namespace cb {

using json = nlohmann::json;

namespace {

// The kind and phase are stored as the enums' numbers, so renumbering either enum changes what
// existing recordings mean.
json eventToJson(const Input::Event& e) {
  json j = {{"k", int(e.kind)}};
  if (!e.key.empty()) j["key"] = e.key;
  if (e.kind == Input::Event::MouseMove || e.kind == Input::Event::TouchEv || e.kind == Input::Event::PadAxis) j["pos"] = {e.pos.x, e.pos.y};
  if (e.kind == Input::Event::MouseMove) j["d"] = {e.delta.x, e.delta.y};
  if (e.kind == Input::Event::TouchEv) {
    j["id"] = e.id;
    j["ph"] = int(e.phase);
  }
  return j;
}

// Only "k" is required: at() throws without it, while other absent fields take defaults, which is
// how the fields eventToJson() leaves out come back.
Input::Event eventFromJson(const json& j) {
  Input::Event e(Input::Event::Kind(j.at("k").get<int>()), j.value("key", ""));
  if (j.contains("pos")) e.pos = {j["pos"][0].get<float>(), j["pos"][1].get<float>()};
  if (j.contains("d")) e.delta = {j["d"][0].get<float>(), j["d"][1].get<float>()};
  e.id = j.value("id", 0);
  e.phase = TouchPhase(j.value("ph", 0));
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
  // The tap captures this recorder, so finish() has to remove it before the recorder goes away.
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
  // With exceptions off, a broken line parses to a discarded value, which is no object and so
  // fails the same check as a wrong head.
  json head = json::parse(first, nullptr, false);
  if (!head.is_object() || head.value("citybus_recording", 0) != 1) throw ContentError(path + ":1: expected a citybus recording");
  if (opts.scene.empty()) opts.scene = head.value("scene", "");
}

Replayer::Replayer(Runtime& rt, const std::string& path) : rt_(rt), path_(path) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  json head;
  // The whole file is parsed up front, so a malformed line stops the replay before its first
  // frame. An empty file leaves the head null and is refused below.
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
  if (!head.is_object() || head.value("citybus_recording", 0) != 1) throw ContentError(path + ":1: expected a citybus recording");
  // The recorded game started from this save data; restoring it is not part of the game.
  auto observer = std::move(rt.prefs->onWrite);
  // Without the observer, restoring preferences adds no "pref" lines to the trace. A moved-from
  // std::function has an unspecified state, hence the explicit null.
  rt.prefs->onWrite = nullptr;
  for (auto& p : head.value("prefs", json::array())) {
    std::string key = p.value("key", ""), type = p.value("type", "");
    if (type == "int") rt.prefs->setInt(key, p["value"].get<int>());
    else if (type == "float") rt.prefs->setFloat(key, p["value"].get<float>());
    else if (type == "string") rt.prefs->setString(key, p["value"].get<std::string>());
  }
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
  if (j.contains("screen")) rt_.ui->setScreenSize({j["screen"][0].get<int>(), j["screen"][1].get<int>()});
  dt = j.value("dt", 1.0 / 60);
  return true;
}

int replayHeadless(Runtime& rt, const std::string& path) {
  Replayer replay(rt, path);
  rt.start();
  double dt;
  while (!rt.engine.quitRequested() && replay.next(dt)) rt.engine.frame(dt);
  // Reached with no quit pending only when the recording ran out first; a quit made by the game
  // keeps its own status.
  if (!rt.engine.quitRequested()) rt.engine.quit(0);
  rt.engine.trace().flush();
  return rt.engine.exitStatus();
}

}  // namespace cb
