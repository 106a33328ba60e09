/*
 * Holds the process's language and turns English texts into it. use() reduces a code with match(),
 * loads the catalog and stores both in one State, which shown, tr, trc and trn consult at each
 * call. Where the catalog has no translation they fall back to the text they were given, so
 * English works with an empty catalog.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/i18n/i18n.h"

#ifndef CB_LOCALE_DIR
#define CB_LOCALE_DIR ""
#endif

namespace cb::i18n {

namespace {

struct State {
  std::string code = "en";
  Catalog catalog;
  uint64_t generation = 0;
};
// Built at the first call, so static initialisers elsewhere can use it whatever their order.
State& state() {
  static State s;
  return s;
}

// The cast matters: tolower is undefined for negative values, which UTF-8 bytes are where char is
// signed.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

const std::vector<Language>& languages() {
  static const std::vector<Language> all = {
      {"en", "English"},
      {"de", "Deutsch"},
      {"fr", "Français"},
      {"es", "Español"},
      {"pt_BR", "Português (Brasil)"},
      {"it", "Italiano"},
      {"tr", "Türkçe"},
      {"pl", "Polski"},
      {"ru", "Русский"},
      {"id", "Bahasa Indonesia"},
      {"hi", "हिन्दी"},
  };
  return all;
}

std::string match(std::string_view codeIn) {
  // "de_DE.UTF-8@euro" -> "de_de"; "pt-BR" -> "pt_br"
  std::string code = lower(codeIn.substr(0, codeIn.find_first_of(".@")));
  std::replace(code.begin(), code.end(), '-', '_');
  if (code.empty() || code == "c" || code == "posix") return "";
  // Answered here because the pseudo-language is not in languages(), so the loop below would not
  // find it.
  if (code == "qps" || code.rfind("qps_", 0) == 0) return "qps";
  std::string lang = code.substr(0, code.find('_'));
  if (lang == "pt") return "pt_BR";  // the one Portuguese shipped
  // Only the language part is compared, so "de_at" finds "de". A listed code with a region cannot
  // match here and needs its own case, as pt_BR has above.
  for (const Language& l : languages())
    if (lang == lower(l.code)) return l.code;
  return "";
}

// A variable that is set but empty is passed over like an unset one.
std::string systemLocale() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "";
}

std::string use(std::string_view codeIn, const std::filesystem::path& contentDir, std::string* warning) {
  State& s = state();
  std::string code = match(codeIn);
  if (code.empty()) {
    if (warning && !codeIn.empty() && match(codeIn).empty() && lower(codeIn) != "c" &&
        lower(codeIn) != "posix")
      *warning = "no catalog for the language \"" + std::string(codeIn) + "\": the game is in English";
    code = "en";
  }
  Catalog c;
  if (code != "en") {
    std::string why = "not found";
    bool ok = false;
    // The content directory comes first, so its catalog wins over the build's. A file that does
    // not load is noted in why, and the next directory is still tried.
    for (const auto& dir : {contentDir / "locale", std::filesystem::path(CB_LOCALE_DIR)}) {
      if (dir.empty()) continue;
      std::filesystem::path file = dir / (code + ".mo");
      std::ifstream in(file, std::ios::binary);
      if (!in) continue;
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string error;
      if (c.loadMo(bytes, &error)) {
        ok = true;
        break;
      }
      why = file.string() + ": " + error;
    }
    if (!ok) {
      if (warning) *warning = "the catalog of \"" + code + "\" is " + why + ": the game is in English";
      code = "en";
      c = Catalog();
    }
  }
  // With the same code and both catalogs empty, as from English to English, the generation stays
  // and caches survive. Loading a filled catalog again counts as a change, since its texts may
  // differ.
  if (code != s.code || !c.empty() || !s.catalog.empty()) {
    s.code = code;
    s.catalog = std::move(c);
    ++s.generation;
  }
  return s.code;
}

const std::string& current() { return state().code; }
const Catalog& catalog() { return state().catalog; }
uint64_t generation() { return state().generation; }

void setCatalog(std::string code, Catalog c) {
  State& s = state();
  s.code = std::move(code);
  s.catalog = std::move(c);
  ++s.generation;
}

// Returns a reference to the argument or into the catalog, so the argument must outlive its use,
// and the result must not be kept across use() or setCatalog().
const std::string& shown(const std::string& english) {
  const Catalog& c = state().catalog;
  if (c.empty() || english.empty()) return english;
  const std::string* t = c.find("", english);
  return t ? *t : english;
}

std::string tr(std::string_view msgid) {
  const std::string* t = state().catalog.find("", msgid);
  return t ? *t : std::string(msgid);
}

std::string trc(std::string_view context, std::string_view msgid) {
  const std::string* t = state().catalog.find(context, msgid);
  return t ? *t : std::string(msgid);
}

// Arguments are already text, so %d and %s act alike, and "%%" gives one percent sign.
// Placeholders without an argument stay: "%d of %s" with only "3" gives "3 of %s". Inserted text
// is not scanned again.
std::string format(std::string_view pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      char f = pattern[i + 1];
      if (f == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((f == 'd' || f == 's') && arg != args.end()) {
        out += *arg++;
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string trn(std::string_view singular, std::string_view plural, long n,
                std::initializer_list<std::string> args) {
  const std::string* t = state().catalog.findPlural("", singular, n);
  std::string_view pattern = t ? std::string_view(*t) : (n == 1 ? singular : plural);
  // Without args n fills the placeholder; with args n only picks the form, and must be among them
  // to be shown.
  if (args.size() == 0) return format(pattern, {std::to_string(n)});
  return format(pattern, args);
}

std::string typedPrefix(std::string_view text, size_t k, size_t steps) {
  size_t cps = 0;
  for (char c : text) cps += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // Rounds up, so 5 code points in 4 steps show 2, 3, 4, then 5. Testing steps for 0 first avoids
  // dividing by it.
  size_t want = steps == 0 || k >= steps ? cps : (cps * k + steps - 1) / steps;
  size_t seen = 0, i = 0;
  // Counts only bytes that start a code point and stops at the start of the first unwanted one, so
  // no character is cut in half.
  for (; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == want) break;
  return std::string(text.substr(0, i));
}

}  // namespace cb::i18n
