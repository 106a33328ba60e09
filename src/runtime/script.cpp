/*
 * Reads a text script into timed steps and plays them into the running game through the interface,
 * input, vehicle controls and save data. Parsing checks word counts and numbers up front and
 * throws ContentError with the line number, which lets perform index and convert the words without
 * checking again. Runtime::start has the opening save values written before the first scene loads;
 * after that frameStart performs the steps as they fall due, each once, guarded by its done flag.
 */
#include "runtime/script.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#include "runtime/runtime.h"

namespace cb {

namespace {

// Every number of a script ends up in a float or an int: "nan", "inf" and values beyond a
// float's range are refused here rather than thrown or turned into garbage later.
bool number(const std::string& s, double& out) {
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    // stod stops at the first character it cannot use, so "12abc" gives 12 with used at 2;
    // comparing with the full length refuses it.
    return used == s.size() && std::isfinite(out) && std::fabs(out) <= std::numeric_limits<float>::max();
  } catch (...) {
    return false;
  }
}

// Goes through a double, so "1e3" passes as 1000 while "2.5" fails. The range check keeps the
// later cast to int defined.
bool integer(const std::string& s, double& out) {
  return number(s, out) && out >= std::numeric_limits<int>::min() && out <= std::numeric_limits<int>::max() &&
         out == std::floor(out);
}

// How many words each action takes after its name, and what they are, for messages.
struct Shape {
  const char* name;
  size_t words;
  // parse puts quotes around this text, which is why the pad entry closes and reopens them in the
  // middle.
  const char* usage;
};
constexpr Shape kShapes[] = {
    {"press", 1, "press PATH"},
    {"hold", 2, "hold PATH down|up"},
    {"pref", 3, "pref int|float|string KEY VALUE"},
    {"key", 2, "key down|up NAME"},
    {"joystick", 2, "joystick X Y"},
    {"drive", 3, "drive THROTTLE STEER BRAKE"},
    {"touch", 3, "touch down|move|up X Y"},
    {"pad", 3, "pad button NAME down|up\" or \"pad axis NAME VALUE"},
    {"resize", 2, "resize WIDTH HEIGHT"},
    {"dump", 1, "dump FILE"},
    {"quit", 0, "quit"},
};

// Ignores case in s only, so the listed names must be lower case. The cast matters because tolower
// is undefined for negative char values.
bool oneOf(const std::string& s, std::initializer_list<const char*> names) {
  std::string l = s;
  for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* n : names)
    if (l == n) return true;
  return false;
}

}  // namespace

std::vector<Script::Step> Script::parse(const std::string& text, const std::string& label) {
  std::vector<Step> out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // A comment starts at any '#', even inside a pref's string value, so such a value cannot
    // contain one.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ws(line);
    std::vector<std::string> w;
    for (std::string x; ws >> x;) w.push_back(x);
    if (w.empty()) continue;
    // Always throws. The code after each call counts on that, such as the use of shape once it has
    // been tested for null.
    auto fail = [&](const std::string& what) -> void {
      throw ContentError(label + ":" + std::to_string(n) + ": expected " + what);
    };
    Step s;
    s.line = n;
    size_t i = 0;
    if (w[0] == "at" && w.size() >= 2) {
      if (!number(w[1], s.at) || s.at < 0) fail("a time in seconds after \"at\", got \"" + w[1] + "\"");
      i = 2;
    } else if (w[0] == "when" && w.size() >= 5 && w[1] == "shown" && w[3] == "after") {
      s.whenShown = true;
      s.watch = w[2];
      if (!number(w[4], s.at) || s.at < 0) fail("a delay in seconds after \"after\", got \"" + w[4] + "\"");
      // i is the index of the action's word: 2 after "at 1.5", 5 after "when shown PATH after 2".
      i = 5;
    } else {
      fail("a line starting \"at SECONDS\" or \"when shown PATH after SECONDS\"");
    }
    if (i >= w.size()) fail("an action after the time");
    const Shape* shape = nullptr;
    for (auto& sh : kShapes)
      if (w[i] == sh.name) shape = &sh;
    if (!shape)
      fail("one of press, hold, pref, key, joystick, drive, touch, pad, resize, dump, quit; got \"" + w[i] +
           "\"");
    // The time part is dropped: words[0] is the action and its arguments start at words[1].
    s.words.assign(w.begin() + long(i), w.end());
    if (shape->words == 3 && std::string(shape->name) == "pref" && s.words.size() > 4) {
      // a string value may contain spaces
      std::string v = s.words[3];
      // The line was split at white space, so the pieces are joined by single spaces and longer
      // gaps shrink to one. Int and float values are joined too, and "1 2" is then refused as a
      // number below.
      for (size_t k = 4; k < s.words.size(); ++k) v += " " + s.words[k];
      s.words.resize(4);
      s.words[3] = v;
    }
    // Must come before the checks below, which index the arguments without testing how many there
    // are.
    if (s.words.size() != shape->words + 1) fail(std::string("\"") + shape->usage + "\"");
    double d;
    const std::string& a = s.words[0];
    if (a == "hold" && s.words[2] != "down" && s.words[2] != "up") fail("\"hold PATH down|up\"");
    if (a == "key" && s.words[1] != "down" && s.words[1] != "up") fail("\"key down|up NAME\"");
    if (a == "pref") {
      const std::string& t = s.words[1];
      if (t != "int" && t != "float" && t != "string") fail("\"pref int|float|string KEY VALUE\"");
      if (t == "int" && !integer(s.words[3], d)) fail("an integer value, got \"" + s.words[3] + "\"");
      if (t == "float" && !number(s.words[3], d)) fail("a number value, got \"" + s.words[3] + "\"");
    }
    if (a == "resize")
      for (size_t k = 1; k < 3; ++k)
        if (!integer(s.words[k], d) || d < 16 || d > 16384)
          fail("a size in pixels after \"resize\", got \"" + s.words[k] + "\"");
    if (a == "joystick" || a == "drive")
      for (size_t k = 1; k < s.words.size(); ++k)
        if (!number(s.words[k], d)) fail("numbers after \"" + a + "\", got \"" + s.words[k] + "\"");
    if (a == "touch") {
      const std::string& p = s.words[1];
      if (p != "down" && p != "move" && p != "up") fail("\"touch down|move|up X Y\"");
      if (!number(s.words[2], d) || !number(s.words[3], d))
        fail("reference-pixel coordinates after \"touch " + p + "\"");
    }
    if (a == "pad") {
      const std::string& kind = s.words[1];
      if (kind == "button") {
        if (!oneOf(s.words[2], {"a", "b", "x", "y", "back", "start", "guide", "lb", "rb", "ls", "rs", "up",
                                "down", "left", "right"}))
          fail("a pad button (a, b, x, y, back, start, lb, rb, ls, rs, up, down, left, right), got \"" +
               s.words[2] + "\"");
        if (s.words[3] != "down" && s.words[3] != "up") fail("\"pad button NAME down|up\"");
      } else if (kind == "axis") {
        if (!oneOf(s.words[2], {"lx", "ly", "rx", "ry", "lt", "rt"}))
          fail("a pad axis (lx, ly, rx, ry, lt, rt), got \"" + s.words[2] + "\"");
        if (!number(s.words[3], d) || d < -1 || d > 1)
          fail("an axis value from -1 to 1, got \"" + s.words[3] + "\"");
      } else {
        fail("\"pad button NAME down|up\" or \"pad axis NAME VALUE\"");
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// The path doubles as the label, so a mistake on the third line is reported as "PATH:3: expected
// ...".
std::vector<Script::Step> Script::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ContentError(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), path);
}

Script::Script(Runtime& rt, std::vector<Step> steps) : rt_(rt), steps_(std::move(steps)) {}

// True at once for an empty script; a step waiting for something that never appears keeps it
// false.
bool Script::finished() const {
  for (auto& s : steps_)
    if (!s.done) return false;
  return true;
}

// Only prefs due at time zero run this early, so the first scene already finds them in the save
// data. Marking them done keeps frameStart from writing them again.
void Script::writeStartKeys() {
  for (auto& s : steps_)
    if (!s.done && !s.whenShown && s.at <= 0 && s.words[0] == "pref") {
      s.done = true;
      perform(s);
    }
}

void Script::frameStart() {
  const Time& t = rt_.engine.time();
  // Steps due in the same frame run in the order of the script's lines, not of their times.
  for (auto& s : steps_) {
    if (s.done) continue;
    if (s.whenShown) {
      // The first sighting is kept, with a negative shownAt meaning none yet. Something seen at 4
      // seconds with "after 1.5" is due at 5.5, even if it has been hidden again by then.
      if (s.shownAt < 0 && rt_.ui->shown(s.watch)) s.shownAt = t.time;
      if (s.shownAt < 0 || !t.reached(s.shownAt + s.at)) continue;
    } else if (!t.reached(s.at)) {
      continue;
    }
    s.done = true;
    perform(s);
  }
}

void Script::perform(Step& s) {
  const auto& w = s.words;
  const std::string& a = w[0];
  auto f = [](const std::string& x) { return float(std::stod(x)); };  // stof throws on tiny values
  if (a == "press") {
    rt_.ui->press(w[1]);
  } else if (a == "hold") {
    rt_.ui->hold(w[1], w[2] == "down");
  } else if (a == "pref") {
    auto& p = *rt_.prefs;
    if (w[1] == "int")
      p.setInt(w[2], int(std::stod(w[3])));  // "1e3" is 1000, as parse() read it
    else if (w[1] == "float")
      p.setFloat(w[2], f(w[3]));
    else
      p.setString(w[2], w[3]);
  } else if (a == "key") {
    if (w[1] == "down")
      rt_.input->keyDown(w[2]);
    else
      rt_.input->keyUp(w[2]);
  } else if (a == "joystick") {
    rt_.ui->setJoystick({f(w[1]), f(w[2])});
  } else if (a == "drive") {
    DriveInput in;
    // Values out of range are limited here and not refused by parse: "drive 2 0 0" is full
    // throttle. The handbrake has no word and stays off.
    in.throttle = glm::clamp(f(w[1]), -1.f, 1.f);
    in.steer = glm::clamp(f(w[2]), -1.f, 1.f);
    in.brake = glm::clamp(f(w[3]), 0.f, 1.f);
    rt_.vehicles->set(DriveSource::Script, in);
  } else if (a == "touch") {
    // Scripts give positions in reference pixels, converted at the moment of the touch, so they
    // follow the current screen size.
    glm::vec2 pos = rt_.ui->referenceToScreen({f(w[2]), f(w[3])});
    TouchPhase ph = w[1] == "down"   ? TouchPhase::Began
                    : w[1] == "move" ? TouchPhase::Moved
                                     : TouchPhase::Ended;
    // Every scripted touch is finger 0, so a script can play one finger at a time.
    rt_.input->touch(0, ph, pos);
  } else if (a == "pad") {
    if (w[1] == "button")
      rt_.input->padButton(w[2], w[3] == "down");
    else
      rt_.input->padAxis(w[2], f(w[3]));
  } else if (a == "resize") {
    int width = int(std::stod(w[1])), height = int(std::stod(w[2]));
    if (rt_.resizeWindow)
      rt_.resizeWindow(width, height);
    else
      rt_.ui->setScreenSize({width, height});
  } else if (a == "dump") {
    // A failed dump is logged by writeUiDump and the script carries on, whereas the dump asked for
    // in the options ends the run with status 1.
    rt_.writeUiDump(w[1]);
  } else if (a == "quit") {
    rt_.engine.quit(0);
  }
}

}  // namespace cb
