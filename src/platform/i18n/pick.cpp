#include "platform/i18n/pick.h"

#include "platform/core/log.h"
#include "platform/i18n/i18n.h"
#include "platform/prefs/prefs_store.h"

namespace cb {

std::string pickLanguage(Engine& engine, std::string_view flag, bool system,
                         const std::filesystem::path& content) {
  std::string code(flag);
  if (code.empty() && engine.hasPrefs()) code = engine.prefs().getString(kLanguageKey);
  if (code.empty() && system) {
    code = i18n::systemLocale();
    // the system's language, when it is one we do not ship, is English without a word
    if (i18n::match(code).empty()) code.clear();
  }
  std::string warning;
  std::string in = i18n::use(code, content, &warning);
  if (!warning.empty()) engine.log().warn(warning);
  return in;
}

}  // namespace cb
