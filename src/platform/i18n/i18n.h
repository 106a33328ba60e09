#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The game's texts in the player's language. Every text keeps its English form in the scenes
// and the code (it is the catalog's key, the msgid), and is translated where it reaches the
// screen: labels and overlays by their English text, texts built with numbers through the
// markers below, which xgettext extracts (scripts/i18n). Keys, log and trace lines never pass
// through here, so the traces are the same in every language.
namespace cb::i18n {

// One gettext catalog, read from msgfmt's .mo file.
class Catalog {
 public:
  // False with a message when `bytes` is not a .mo file; an empty catalog stays.
  bool loadMo(std::string_view bytes, std::string* error);

  // The translation of `msgid` (with `context`, "" for none), or null.
  const std::string* find(std::string_view context, std::string_view msgid) const;
  // The plural form for `n` of the entry keyed by its singular, or null.
  const std::string* findPlural(std::string_view context, std::string_view msgid, long n) const;
  int pluralIndex(long n) const;  // by the catalog's Plural-Forms; 0/1 as English without one

  struct Entry {
    std::string context, msgid, plural;
    std::vector<std::string> forms;
  };
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
  std::map<std::string, size_t, std::less<>> index_;  // context \x04 msgid, or msgid
  std::string plural_;                                // the Plural-Forms expression
};

// Evaluates a Plural-Forms expression ("n != 1", "(n%10==1 && n%100!=11 ? 0 : ...)") for n;
// -1 when it does not parse.
long evalPlural(std::string_view expr, long n);

// --- the shipped languages
struct Language {
  const char* code;  // the catalog's name: po/<code>.po
  const char* name;  // in itself, for the settings row
};
const std::vector<Language>& languages();  // English first, then the settings row's order

// A locale or language code ("de_DE.UTF-8", "pt", "pt-BR", "en-US") to a shipped code; "" when
// none matches. `pt` is Brazilian Portuguese; "qps" is the pseudo-language.
std::string match(std::string_view code);
// The system's language: the first of LC_ALL, LC_MESSAGES, LANG that is set ("" = English).
std::string systemLocale();

// --- the language in use (one for the process)
// Loads `code`'s catalog from <contentDir>/locale/<code>.mo, else from the build's. Unknown
// codes and missing or broken catalogs fall back to English and say why in `warning`.
// Returns the code in use.
std::string use(std::string_view code, const std::filesystem::path& contentDir, std::string* warning);
const std::string& current();                  // "en" until use() picks another
const Catalog& catalog();                      // the one in use (empty for English)
void setCatalog(std::string code, Catalog c);  // tests
uint64_t generation();                         // bumps at every change: caches of shaped texts drop

// --- translation
// A text on its way to the screen: its translation, or itself (numbers, names, English).
const std::string& shown(const std::string& english);
std::string tr(std::string_view msgid);
std::string trc(std::string_view context, std::string_view msgid);
// The plural form for n, with "%d" replaced by n, or "%d"/"%s" in order by `args` when given.
std::string trn(std::string_view singular, std::string_view plural, long n,
                std::initializer_list<std::string> args = {});
// A typewriter's step `k` of `steps` through `text`: its first k/steps of code points, so a
// text types in as many steps in every language.
std::string typedPrefix(std::string_view text, size_t k, size_t steps);
// "%d" and "%s" replaced in order by the arguments.
std::string format(std::string_view pattern, std::initializer_list<std::string> args);

}  // namespace cb::i18n

// No-op marker for texts stored in English and translated when shown (xgettext's N_).
#define N_(s) s
