#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/core/engine.h"

namespace cb {

// Link names the game opens.
namespace links {
inline constexpr const char* Store = "store";           // this game's store page (rating)
inline constexpr const char* OtherGame = "other_game";  // another game of the same maker
inline constexpr const char* Developer = "developer";   // the maker's developer page
inline constexpr const char* Privacy = "privacy";       // the privacy policy
}  // namespace links

// Web links: each target is a setting. Looked up, in order: the environment variable
// CITYBUS_LINK_<NAME> (upper case), "links" in <content>/settings.json, then a harmless
// placeholder. Opening a link logs and traces it ({"kind":"link",...}); only an http(s) URL is
// handed to the desktop (xdg-open, started with fork/exec and no shell), and only when
// `launch` is set - by default when a display exists.
class WebLinks {
 public:
  // Starts the desktop's opener for `url`; true when it was started.
  using Launcher = std::function<bool(const std::string& url)>;

  explicit WebLinks(Engine& engine);

  // The single instance for `engine` (provided, or made on first use like AdMediation::of).
  static WebLinks& of(Engine& engine);

  // Reads "links" from a settings file (missing file: nothing changes; broken: a warning).
  void loadSettings(const std::filesystem::path& file);
  void setUrl(const std::string& name, const std::string& url) { urls_[name] = url; }
  std::string url(const std::string& name) const;

  void openLink(const std::string& name);

  static bool isWebUrl(const std::string& url);  // http:// or https://, nothing odd in it
  static bool displayPresent();
  static bool xdgOpen(const std::string& url);  // fork + exec, no shell; never waits for it

  bool launch = displayPresent();
  Launcher launcher = &WebLinks::xdgOpen;
  int opened() const { return opened_; }

 private:
  Engine& engine_;
  std::map<std::string, std::string> urls_;
  int opened_ = 0;
};

}  // namespace cb
