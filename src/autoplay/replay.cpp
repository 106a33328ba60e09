/*
 * Writes a game session to a text file of JSON lines and plays such a file back. The first line is
 * a head with the scene, a content fingerprint and the saved keys; each later line is one frame.
 * While recording, the input tap gathers events during a frame, and they are written with its
 * length and screen size once it ends. On replay the whole file is parsed and checked first, the
 * saved keys are restored, and then frames are handed out one by one, with their events injected
 * before the engine runs them. Both directions set themselves up before the runtime starts, so
 * that the game begins from the same saved keys.
 */
#include "autoplay/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "runtime/runtime.h"

namespace cb {

using json = nlohmann::json;

namespace {

// Fields are written only where the kind uses them, so the reader must give the same defaults for
// absent ones: an empty key, id 0, phase 0.
json eventToJson(const Input::Event& e) {
  json j = {{"k", int(e.kind)}};
  if (!e.key.empty()) j["key"] = e.key;
  if (e.kind == Input::Event::MouseMove || e.kind == Input::Event::TouchEv || e.kind == Input::Event::PadAxis)
    j["pos"] = {e.pos.x, e.pos.y};
  if (e.kind == Input::Event::MouseMove) j["d"] = {e.delta.x, e.delta.y};
  if (e.kind == Input::Event::TouchEv) {
    j["id"] = e.id;
    j["ph"] = int(e.phase);
  }
  return j;
}

// Numbers, checked: the JSON library converts one beyond an int's or a float's range with
// undefined behaviour.
int intOf(const json& j) {
  if (!j.is_number()) return j.get<int>();  // the library's own type error
  double v = j.get<double>();
  // The range test is negated so that NaN, which fails every comparison, is refused too. Fractions
  // pass and are cut by the cast: 2.7 becomes 2.
  if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))
    throw std::invalid_argument("a whole number in range");
  return int(v);
}
float floatOf(const json& j) {
  if (!j.is_number()) return j.get<float>();
  double v = j.get<double>();
  // 1e39 is refused because the largest float is about 3.4e38; losing digits is accepted.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) throw std::invalid_argument("a number in range");
  return float(v);
}
// Only a missing key gives the default; one that is present but of the wrong type still throws.
int intOr(const json& j, const char* key, int def) { return j.contains(key) ? intOf(j[key]) : def; }

// Throws json exceptions (type errors, missing fields); the reader adds the file and line.
Input::Event eventFromJson(const json& j) {
  if (!j.is_object()) throw std::invalid_argument("expected an input event object");
  int k = intOf(j.at("k"));
  // Checked before the cast to the enum. It relies on KeyDown and TouchEv being the lowest and
  // highest kinds, so a kind added outside them would be refused here.
  if (k < Input::Event::KeyDown || k > Input::Event::TouchEv)
    throw std::invalid_argument("unknown input event kind " + std::to_string(k));
  Input::Event e(Input::Event::Kind(k), j.value("key", ""));
  auto pair = [](const json& a) {
    if (!a.is_array() || a.size() != 2) throw std::invalid_argument("expected [x, y]");
    return glm::vec2(floatOf(a[0]), floatOf(a[1]));
  };
  if (j.contains("pos")) e.pos = pair(j["pos"]);
  if (j.contains("d")) e.delta = pair(j["d"]);
  e.id = intOr(j, "id", 0);
  int ph = intOr(j, "ph", 0);
  if (ph < int(TouchPhase::Began) || ph > int(TouchPhase::Ended))
    throw std::invalid_argument("unknown touch phase " + std::to_string(ph));
  e.phase = TouchPhase(ph);
  return e;
}

// A failed parse gives a discarded value, which is no object, so a damaged first line is answered
// with false rather than an exception.
bool isRecordingHead(const json& j) {
  return j.is_object() && j.contains("citybus_recording") && j["citybus_recording"] == 1;
}

// These words are the ones the Replayer's constructor compares with when it restores the keys, so
// the two must change together.
const char* typeName(PrefsStore::Type t) {
  return t == PrefsStore::Type::Int ? "int" : t == PrefsStore::Type::Float ? "float" : "string";
}

}  // namespace

// The head takes the saved keys as they are at this moment, so the recorder has to be made before
// the game starts changing them.
Recorder::Recorder(Runtime& rt, const std::string& path) : rt_(rt), out_(path, std::ios::trunc) {
  if (!out_) throw ContentError("cannot write the recording " + path);
  json head = {{"citybus_recording", 1},
               {"scene", rt.options().scene},
               {"content", contentHash(rt.content->dir().string())}};
  json prefs = json::array();
  for (auto& e : rt.prefs->entries()) {
    json v = {{"key", e.key}, {"type", typeName(e.type)}};
    if (e.type == PrefsStore::Type::Int)
      v["value"] = e.i;
    else if (e.type == PrefsStore::Type::Float)
      v["value"] = e.f;
    else
      v["value"] = e.s;
    prefs.push_back(v);
  }
  head["prefs"] = prefs;
  out_ << head.dump() << '\n';
  // The tap holds a plain pointer to this recorder, so finish must clear it before the recorder is
  // destroyed.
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
  // Cleared for each frame, or the same events would be written again on the next line.
  pending_.clear();
  out_ << line.dump() << '\n';
}

void Recorder::finish() {
  rt_.input->tap = nullptr;
  out_.flush();
}

// Reads only the head, and a scene already chosen in the options wins over the recorded one. The
// constructor later opens the file again and reads all of it.
void Replayer::prepare(RuntimeOptions& opts, const std::string& path) {
  opts.memoryPrefs = true;
  std::ifstream in(path);
  std::string first;
  if (!in || !std::getline(in, first)) throw ContentError(path + ": cannot be read");
  json head = json::parse(first, nullptr, false);
  if (!isRecordingHead(head)) throw ContentError(path + ":1: expected a citybus recording");
  if (opts.scene.empty()) {
    // The conditional makes a temporary, which the const reference keeps alive to the end of the
    // block.
    const json& scene = head.contains("scene") ? head["scene"] : json("");
    if (!scene.is_string()) throw ContentError(path + ":1: expected \"scene\" to be a scene name");
    opts.scene = scene.get<std::string>();
  }
}

// Works in stages: all lines go into frames_, then the content is compared, then the saved keys
// are restored. The runtime's store is not touched until the first two have passed.
Replayer::Replayer(Runtime& rt, const std::string& path) : rt_(rt), path_(path) {
  std::ifstream in(path);
  if (!in) throw ContentError(path + ": cannot be read");
  std::string line;
  int n = 0;
  json head;
  while (std::getline(in, line)) {
    ++n;
    std::string where = path + ":" + std::to_string(n) + ": ";
    json j = json::parse(line, nullptr, false);
    // A blank line fails to parse as well, so it is refused like a damaged one.
    if (j.is_discarded() || !j.is_object()) throw ContentError(where + "expected a JSON object");
    if (n == 1) {
      if (!isRecordingHead(j)) throw ContentError(where + "expected a citybus recording");
      head = std::move(j);
      continue;
    }
    // Every frame is read here, so that a damaged line stops the replay before it starts.
    try {
      // A line without "dt" keeps the default length of 1/60 s, and one without "screen" leaves
      // haveScreen false, so the size set by an earlier frame stays.
      Frame f;
      if (j.contains("dt")) f.dt = j["dt"].get<double>();
      if (!(f.dt >= 0 && f.dt <= 10)) throw std::invalid_argument("a frame length of 0 to 10 s");
      if (j.contains("screen")) {
        const json& sc = j["screen"];
        if (!sc.is_array() || sc.size() != 2) throw std::invalid_argument("\"screen\": [width, height]");
        f.haveScreen = true;
        f.w = intOf(sc[0]);
        f.h = intOf(sc[1]);
        if (f.w <= 0 || f.h <= 0) throw std::invalid_argument("\"screen\": a positive width and height");
      }
      if (j.contains("events")) {
        if (!j["events"].is_array()) throw std::invalid_argument("\"events\": a list");
        for (auto& e : j["events"]) f.events.push_back(eventFromJson(e));
      }
      frames_.push_back(std::move(f));
    } catch (const json::exception& e) {
      throw ContentError(where + "expected a recorded frame (" + e.what() + ")");
    } catch (const std::invalid_argument& e) {
      throw ContentError(where + "expected " + e.what());
    }
  }
  // An empty file never enters the loop, so the head check there has not run.
  if (n == 0) throw ContentError(path + ":1: expected a citybus recording");
  // A head without a content string skips the comparison below.
  std::string recorded =
      head.contains("content") && head["content"].is_string() ? head["content"].get<std::string>() : "";
  std::string ours = contentHash(rt.content->dir().string());
  if (!recorded.empty() && recorded != ours)
    throw ContentError(path + ":1: recorded with other content (" + recorded + ", this game's is " + ours +
                       "): the replay would not be the same game");
  // The recorded game started from this save data; restoring it is not part of the game.
  rt.prefs->setMuted(true);
  try {
    for (auto& p : head.value("prefs", json::array())) {
      std::string key = p.at("key").get<std::string>(), type = p.at("type").get<std::string>();
      if (type == "int")
        rt.prefs->setInt(key, intOf(p.at("value")));
      else if (type == "float")
        rt.prefs->setFloat(key, floatOf(p.at("value")));
      else if (type == "string")
        rt.prefs->setString(key, p.at("value").get<std::string>());
      else
        throw std::invalid_argument("int, float or string, got \"" + type + "\"");
    }
  } catch (const std::exception& e) {
    // The store is unmuted on this path too, or later writes would stay muted. Keys set before the
    // bad entry remain set.
    rt.prefs->setMuted(false);
    throw ContentError(path + ":1: expected saved keys as {key, type, value} (" + e.what() + ")");
  }
  rt.prefs->commit();  // the recorded game found these saved, not written: no "commit" line for them
  rt.prefs->setMuted(false);
  rt.input->setReplaying(true);
}

// The events are moved out of the frame, so each frame can be played only once. Input and screen
// size are in place on return, and the caller should run the frame next.
bool Replayer::next(double& dt) {
  if (at_ >= frames_.size()) return false;
  Frame& f = frames_[at_++];
  if (!f.events.empty()) rt_.input->inject(std::move(f.events));
  if (f.haveScreen) rt_.ui->setScreenSize({f.w, f.h});
  dt = f.dt;
  return true;
}

std::string contentHash(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), dir));
  // Directory order differs between file systems; sorting makes the fingerprint independent of it.
  std::sort(files.begin(), files.end());
  // FNV-1a over each relative path and its bytes.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
  };
  for (auto& rel : files) {
    std::string name = rel.generic_string();
    // The extra byte is the string's closing zero, which parts name from contents: without it, a
    // file "ab" holding "c" would hash like "a" holding "bc".
    mix(name.data(), name.size() + 1);
    std::ifstream f(fs::path(dir) / rel, std::ios::binary);
    // The last read usually comes up short and fails, yet gcount still tells how many bytes it
    // got, so the loop tests both.
    char buf[65536];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) mix(buf, size_t(f.gcount()));
  }
  char out[32];
  std::snprintf(out, sizeof out, "fnv1a64:%016llx", (unsigned long long)h);
  return out;
}

// Each frame is written before the loop looks at whether step wants more, so the last one is in
// the file too. When the steps run out without a quit, the run is closed with status 0; a quit the
// game asked for keeps its own status.
int recordHeadless(Runtime& rt, const std::string& path) {
  Recorder rec(rt, path);
  rt.start();
  double dt = rt.options().dt > 0 ? rt.options().dt : 1.0 / 60;
  while (!rt.engine.quitRequested()) {
    rec.frame(dt);
    bool more = rt.step();
    rec.after();
    if (!more) break;
  }
  rec.finish();
  if (!rt.engine.quitRequested()) rt.engine.quit(0);
  rt.prefs->commit();
  rt.engine.trace().flush();
  return rt.engine.exitStatus();
}

// The replayer is made before start, so the restored keys are there when the game first reads
// them. The loop ends at the game's own quit or at the last recorded frame, whichever comes first.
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
