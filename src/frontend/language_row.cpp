/*
 * Shows the language in use on a settings row and steps through the list in either direction,
 * wrapping at its ends. A step switches the language, logs a warning if there is one, and saves
 * the code when it differs. It leaves the label alone: onLateFrame compares it with the current
 * language and rewrites it only on a difference.
 */
#include "frontend/language_row.h"

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/i18n/i18n.h"
#include "platform/i18n/pick.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {

// The row's place of the language in use (the pseudo-language and English both read as English).
int index() {
  const auto& all = i18n::languages();
  for (size_t i = 0; i < all.size(); ++i)
    if (i18n::current() == all[i].code) return int(i);
  return 0;
}

}  // namespace

void LanguageRow::onLateFrame() {
  if (!name_txt) return;
  std::string name = i18n::current() == "qps" ? "qps" : i18n::languages()[size_t(index())].name;
  if (name_txt->text != name) name_txt->setText(name);
}

void LanguageRow::step(int by) {
  const auto& all = i18n::languages();
  int n = int(all.size());
  // Adding n before the second remainder handles steps below zero: with 4 languages, Previous from
  // 0 gives -1, then 3, the last one.
  const char* code = all[size_t(((index() + by) % n + n) % n)].code;
  std::string warning;
  auto* content = engine().service<ContentLibrary>();
  i18n::use(code, content ? content->dir() : std::filesystem::path(), &warning);
  if (!warning.empty()) engine().log().warn(warning);
  if (engine().hasPrefs() && engine().prefs().getString(kLanguageKey) != code)
    engine().prefs().setString(kLanguageKey, code);
}

void LanguageRow::Next() { step(1); }
void LanguageRow::Previous() { step(-1); }

void registerLanguageRow(Registry& reg) {
  reg.type<LanguageRow>("LanguageRow")
      .field("name_txt", &LanguageRow::name_txt)
      .action("Next", &LanguageRow::Next)
      .action("Previous", &LanguageRow::Previous);
}

}  // namespace cb
