#include "runtime/runtime.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/i18n/pick.h"
#include "platform/services/web_links.h"
#include "platform/ui/dump.h"
#include "runtime/script.h"

namespace cb {

namespace fs = std::filesystem;

namespace {

// Writes the layout dump at its time, at the end of that frame, when everything has moved.
class UiDumper : public System {
 public:
  explicit UiDumper(Runtime& rt) : rt_(rt) {}
  void frameEnd() override {
    const auto& o = rt_.options();
    if (!rt_.dumpDue() || !rt_.engine.time().reached(o.dumpAt)) return;
    rt_.markDumpDone();
    bool ok = rt_.writeUiDump(o.dumpPath);
    if (!ok)
      rt_.engine.quit(1);
    else if (!o.dumpThenGoOn)
      rt_.engine.quit(0);
  }

 private:
  Runtime& rt_;
};

}  // namespace

std::string Runtime::defaultContentDir() {
  if (const char* env = std::getenv("CITYBUS_CONTENT")) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& p :
         {exe.parent_path() / "content", exe.parent_path() / ".." / "share" / "citybus" / "content"})
      if (fs::exists(p / "build.json")) return p.string();
  }
  return CB_SOURCE_CONTENT_DIR;
}

Runtime::Runtime(RuntimeOptions opts) : opts_(std::move(opts)) {
  try {
    init();
  } catch (...) {
    engine.shutdown();  // the services made so far go before the engine
    throw;
  }
}

void Runtime::init() {
  engine.log().setQuiet(opts_.quiet);
  if (!opts_.tracePath.empty() && !engine.trace().open(opts_.tracePath))
    throw ContentError("cannot write the trace file " + opts_.tracePath);

  // Save data: every write is traced; the frame's writes are committed at its end.
  auto warn = [this](const std::string& m) { engine.log().warn(m); };
  if (opts_.memoryPrefs)
    prefs = std::make_unique<PrefsStore>();
  else
    prefs = std::make_unique<PrefsStore>(
        opts_.dataDir.empty() ? PrefsStore::defaultDir() : fs::path(opts_.dataDir), warn);
  prefs->subscribe(PrefsStore::Rank::Trace,
                   [this](std::string_view key, PrefsStore::Type type, int i, float f, std::string_view s) {
                     if (!engine.trace().isOpen()) return;
                     nlohmann::ordered_json j;
                     j["key"] = key;
                     switch (type) {
                       case PrefsStore::Type::Int:
                         j["type"] = "int";
                         j["value"] = i;
                         break;
                       case PrefsStore::Type::Float:
                         j["type"] = "float";
                         j["value"] = f;
                         break;
                       case PrefsStore::Type::String:
                         j["type"] = "string";
                         j["value"] = s;
                         break;
                     }
                     engine.trace().write("pref", std::move(j));
                   });
  engine.setPrefs(prefs.get());
  // After a frame's writes reach the disk the trace says so, and is flushed: every write above
  // a "commit" line survives a kill of the process (the kill test checks exactly that).
  engine.commitHook = [this] {
    size_t writes = prefs->pendingWrites();
    if (writes == 0) return;
    // The writes' own lines reach the trace file before the disk, so a kill between the two
    // never leaves a value on disk that the trace does not show.
    engine.trace().flush();
    prefs->commit();
    if (prefs->pendingWrites() != 0 || !engine.trace().isOpen()) return;
    engine.trace().write("commit", {{"writes", writes}});
    engine.trace().flush();
  };

  std::string dir = opts_.contentDir.empty() ? defaultContentDir() : opts_.contentDir;
  registerAllTypes(Registry::global());
  content = std::make_unique<ContentLibrary>(dir);
  content->attach(engine);
  engine.provide<ContentLibrary>(content.get());
  pickLanguage(engine, opts_.lang, opts_.systemLanguage, dir);
  // Links open in a browser only when a person is in front of the window.
  WebLinks::of(engine).launch = !opts_.headless && WebLinks::displayPresent();

  // Platform services, in the order they take part in each frame.
  input = std::make_unique<Input>(&engine.time());
  engine.provide<Input>(input.get());
  engine.addSystem(input.get());
  vehicles = std::make_unique<VehicleControls>(input.get());
  engine.provide<VehicleControls>(vehicles.get());
  engine.provide<access::RunChoices>(&choices);
  engine.provide<Haptics>(&haptics);
  engine.provide<access::CaptionFeed>(&captionFeed);
  ui = std::make_unique<UiSystem>(engine, input.get());
  // Banners that grow to their text measure it as the renderer draws it; without the fonts
  // they keep their authored size.
  if (auto f = std::make_unique<FontMetrics>(); f->load("", nullptr)) {
    fonts_ = std::move(f);
    ui->setFonts(fonts_.get());
  }
  // the settings apply before the interface is laid out or any input read
  access = std::make_unique<AccessSettings>(engine, *input, *ui, *vehicles);
  engine.addSystem(access.get());
  ui->setScreenSize(opts_.screen);  // a window sets its own
  engine.provide<UiSystem>(ui.get());
  engine.addSystem(ui.get());
  pad = std::make_unique<PadBindings>(*input, *ui);
  engine.addSystem(pad.get());
  physics = std::make_unique<PhysicsWorld>(engine);
  anim = std::make_unique<AnimSystem>(engine, dir);
  audio = std::make_unique<AudioSystem>(
      engine, opts_.headless ? AudioSystem::Mode::Headless : AudioSystem::Mode::LaterDevice);
  audio->setMixSamples(!opts_.headless);  // headless, nobody hears them

  if (!opts_.dumpPath.empty()) {
    auto dumper = std::make_unique<UiDumper>(*this);
    engine.addSystem(dumper.get());
    extras_.push_back(std::move(dumper));
  }
  if (!opts_.scriptPath.empty()) {
    auto script = std::make_unique<Script>(*this, Script::load(opts_.scriptPath));
    script_ = script.get();
    engine.addSystem(script.get(), true);
    extras_.push_back(std::move(script));
  }
}

Runtime::~Runtime() {
  engine.shutdown();  // the scenes go while the services they use still exist
  if (prefs) prefs->commit();
  engine.trace().flush();
}

void Runtime::addSystem(std::unique_ptr<System> s, bool first) {
  engine.addSystem(s.get(), first);
  extras_.push_back(std::move(s));
}

bool Runtime::writeUiDump(const std::string& path) {
  if (!fonts_) {
    auto f = std::make_unique<FontMetrics>();
    std::string error;
    if (!f->load("", &error)) {
      engine.log().error("dump-ui: " + error);
      return false;
    }
    fonts_ = std::move(f);
  }
  std::ofstream out(path);
  if (opts_.dumpSizes.empty()) {
    out << dumpLayout(*ui, *fonts_).dump() << "\n";
  } else {
    for (const auto& j : dumpLayoutAt(*ui, *fonts_, opts_.dumpSizes)) out << j.dump() << "\n";
  }
  out.flush();
  if (!out) {
    engine.log().error("dump-ui: cannot write " + path);
    return false;
  }
  return true;
}

void Runtime::start() {
  if (started_) return;
  started_ = true;
  const auto& build = engine.buildList();
  std::string first = opts_.scene.empty() ? (build.empty() ? std::string() : build[0]) : opts_.scene;
  if (first.empty())
    throw ContentError(content->dir().string() + "/build.json: /scenes: expected at least one scene");
  if (script_) script_->writeStartKeys();
  engine.loadSceneNow(first);
}

bool Runtime::step() {
  if (!started_) start();
  if (engine.quitRequested()) return false;
  engine.frame(opts_.dt > 0 ? opts_.dt : 1.0 / 60);
  if (engine.quitRequested()) return false;
  if (opts_.frames >= 0 && engine.time().frame + 1 >= opts_.frames) return false;
  if (opts_.seconds >= 0 && engine.time().time >= opts_.seconds - 1e-9) return false;
  return true;
}

int Runtime::run() {
  while (step()) {}
  if (!engine.quitRequested()) engine.quit(0);
  prefs->commit();
  engine.trace().flush();
  return engine.exitStatus();
}

}  // namespace cb
