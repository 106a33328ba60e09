/*
 * Turns link names into URLs and hands the web ones to the desktop's opener. WebLinks::of() builds
 * the instance on first use and fills its table from the settings file before registering it.
 * openLink() resolves the name, checks the result with isWebUrl() and calls the launcher if
 * launching is on. Every call that gets through is traced and logged, whether or not anything was
 * opened.
 */
#include "platform/services/web_links.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/content/content.h"
#include "platform/services/service_settings.h"

namespace cb {

namespace {
const char* kPlaceholder = "https://example.invalid/citybus/";

// "other_game" becomes CITYBUS_LINK_OTHER_GAME. Any character that is not alphanumeric turns into
// an underscore, so "a-b" and "a_b" read the same variable.
std::string envName(const std::string& name) {
  std::string s = "CITYBUS_LINK_";
  for (char c : name)
    s +=
        std::isalnum(static_cast<unsigned char>(c)) ? char(std::toupper(static_cast<unsigned char>(c))) : '_';
  return s;
}

// The opener's full path, searched in the parent so the child only has to exec.
std::string findOnPath(const char* prog) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // With "/bin:/usr/bin" the entries start at 0 and 5; the last one ends at the string's size, and
  // end + 1 then stops the loop. Empty entries are skipped.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (!dir.empty()) {
      std::string full = dir + "/" + prog;
      if (::access(full.c_str(), X_OK) == 0) return full;
    }
    start = end + 1;
  }
  return {};
}
}  // namespace

WebLinks::WebLinks(Engine& engine) : engine_(engine) {}

WebLinks& WebLinks::of(Engine& engine) {
  if (auto* w = engine.service<WebLinks>()) return *w;
  auto made = std::make_shared<WebLinks>(engine);
  made->loadSettings(settingsPath(engine));
  engine.provide<WebLinks>(made.get());
  engine.keptScene().resources.push_back(made);
  return *made;
}

void WebLinks::loadSettings(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  try {
    nlohmann::json doc = ContentLibrary::readJson(file, file.string());
    auto it = doc.find("links");
    if (it == doc.end()) return;
    if (!it->is_object()) {
      engine_.log().warn(file.string() +
                         ": /links: expected an object of link names to URLs; using the placeholders");
      return;
    }
    // Entries are taken one by one, so a value of the wrong type costs only its own link; the
    // others still load.
    for (auto& [name, v] : it->items()) {
      if (v.is_string())
        urls_[name] = v.get<std::string>();
      else
        engine_.log().warn(file.string() + ": /links/" + name +
                           ": expected a URL string; using the placeholder");
    }
  } catch (const std::exception& e) {
    engine_.log().warn(std::string(e.what()) + "; the links use their placeholders");
  }
}

std::string WebLinks::url(const std::string& name) const {
  // A variable set to an empty string counts as unset and falls through to the table.
  if (const char* env = std::getenv(envName(name).c_str()); env && *env) return env;
  if (auto it = urls_.find(name); it != urls_.end()) return it->second;
  return kPlaceholder + name;
}

bool WebLinks::isWebUrl(const std::string& url) {
  if (url.size() > 2048) return false;
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  // Rejects spaces, control characters and DEL. The unsigned type matters: as negative chars, the
  // bytes of UTF-8 text would also compare below 0x20.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool WebLinks::displayPresent() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* d = std::getenv(v); d && *d) return true;
  return false;
}

// fork/exec with an argument vector: the URL is never seen by a shell. The child forks once
// more and exits, so the opener is not left as our zombie and we never wait on it.
bool WebLinks::xdgOpen(const std::string& url) {
  std::string prog = findOnPath("xdg-open");
  if (prog.empty()) return false;
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      // Points the opener's standard streams at /dev/null, so it neither reads the game's input
      // nor writes to its output.
      int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  // Reaps the middle child, which exits right after its own fork, so the wait is short. A signal
  // restarts it, and exit status 0 means the second fork worked.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WebLinks::openLink(const std::string& name) {
  std::string target = url(name);
  bool web = isWebUrl(target);
  bool started = false;
  if (!web) {
    engine_.log().warn("link \"" + name + "\" is not an http(s) URL; not opened");
  } else if (launch && launcher) {
    started = launcher(target);
    if (!started) engine_.log().warn("link \"" + name + "\": the desktop could not open " + target);
  }
  if (started) ++opened_;
  engine_.trace().write("link", {{"name", name}, {"url", target}, {"opened", started}});
  engine_.log().info("link " + name + ": " + target);
}

}  // namespace cb
