// Bytes -> the settings file (content/settings.json): link targets.
#include "common.h"
#include "platform/core/engine.h"
#include "platform/services/web_links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzz::scratch() / "settings.json";
  fuzz::writeScratch("settings.json", data, size);
  cb::Engine engine;
  engine.log().setQuiet(true);
  cb::WebLinks links(engine);
  links.launch = false;
  links.loadSettings(file);  // never throws: a broken file is a warning and the placeholders
  for (const char* name : {"store", "other_game", "developer", "privacy"})
    (void)cb::WebLinks::isWebUrl(links.url(name));
  return 0;
}
