/*
 * Reads a compiled gettext catalog from memory and answers look-ups in it. loadMo checks the
 * string tables against the buffer, splits each record into an Entry and takes the plural rule
 * from the header entry. find and findPlural rebuild the index key that loadMo stored, so all
 * three must join context and msgid alike. The rule is kept as text, and PluralParser evaluates it
 * when findPlural needs a form number.
 */
#include <cctype>
#include <cstring>

#include "platform/i18n/i18n.h"

namespace cb::i18n {

namespace {

// Copies with memcpy because the offset need not be aligned. The caller checks beforehand that at
// + 4 lies within b.
uint32_t word(std::string_view b, size_t at, bool swap) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  if (swap) v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  return v;
}

// Keeps empty pieces, so the result has at least one element; loadMo relies on that for ids[0].
std::vector<std::string> splitNul(std::string_view s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t z = s.find('\0', from);
    out.emplace_back(s.substr(from, z == std::string_view::npos ? std::string_view::npos : z - from));
    if (z == std::string_view::npos) break;
    from = z + 1;
  }
  return out;
}

// A recursive-descent reader of the C subset Plural-Forms uses: n, integers, ! * / % + - < > <=
// >= == != && || ?: and parentheses.
struct PluralParser {
  std::string_view s;
  size_t i = 0;
  long n = 0;
  // Set by a syntax error or a zero divisor. Parsing carries on, and evalPlural looks at it once
  // at the end.
  bool bad = false;

  void space() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  // On a mismatch only blanks are consumed, so callers can try one operator after another.
  bool eat(std::string_view op) {
    space();
    if (s.substr(i, op.size()) != op) return false;
    // "<" must not take the start of "<=", "!" of "!="
    if (op.size() == 1 && i + 1 < s.size() && s[i + 1] == '=' && (op == "<" || op == ">" || op == "!"))
      return false;
    i += op.size();
    return true;
  }
  long primary() {
    space();
    if (eat("(")) {
      long v = ternary();
      if (!eat(")")) bad = true;
      return v;
    }
    if (eat("!")) return !primary();
    if (i < s.size() && s[i] == 'n') {
      ++i;
      return n;
    }
    if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      long v = 0;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
      return v;
    }
    bad = true;
    return 0;
  }
  long mul() {
    long v = primary();
    for (;;) {
      if (eat("*"))
        v *= primary();
      else if (eat("/")) {
        long d = primary();
        v = d ? v / d : (bad = true, 0);
      } else if (eat("%")) {
        long d = primary();
        v = d ? v % d : (bad = true, 0);
      } else
        return v;
    }
  }
  long add() {
    long v = mul();
    for (;;) {
      if (eat("+"))
        v += mul();
      else if (eat("-"))
        v -= mul();
      else
        return v;
    }
  }
  long rel() {
    long v = add();
    for (;;) {
      if (eat("<="))
        v = v <= add();
      else if (eat(">="))
        v = v >= add();
      else if (eat("<"))
        v = v < add();
      else if (eat(">"))
        v = v > add();
      else
        return v;
    }
  }
  long eq() {
    long v = rel();
    for (;;) {
      if (eat("=="))
        v = v == rel();
      else if (eat("!="))
        v = v != rel();
      else
        return v;
    }
  }
  long andl() {
    long v = eq();
    while (eat("&&")) {
      // Parsed before combining: v && eq() would skip the operand when v is 0 and leave i in front
      // of it.
      long r = eq();
      v = v && r;
    }
    return v;
  }
  long orl() {
    long v = andl();
    while (eat("||")) {
      long r = andl();
      v = v || r;
    }
    return v;
  }
  // Reads both branches whatever c is, to move i past them. The recursion groups "a ? b : c ? d :
  // e" as a ? b : (c ? d : e).
  long ternary() {
    long c = orl();
    if (!eat("?")) return c;
    long a = ternary();
    if (!eat(":")) bad = true;
    long b = ternary();
    return c ? a : b;
  }
};

}  // namespace

long evalPlural(std::string_view expr, long n) {
  PluralParser p{expr, 0, n};
  long v = p.ternary();
  p.space();
  // Unread text is a failure too: "n 1" stops after the n and gives -1.
  if (p.bad || p.i != expr.size()) return -1;
  return v;
}

bool Catalog::loadMo(std::string_view b, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = what;
    entries_.clear();
    index_.clear();
    return false;
  };
  if (b.size() < 28) return fail("too short for a catalog");
  uint32_t magic = 0;
  std::memcpy(&magic, b.data(), 4);
  // The magic number with its bytes reversed means the file has the other byte order, so each
  // later word is swapped.
  bool swap = magic == 0xde120495u;
  if (magic != 0x950412deu && !swap) return fail("not a compiled catalog (.mo)");
  uint32_t count = word(b, 8, swap), origins = word(b, 12, swap), trans = word(b, 16, swap);
  // Each table takes 8 bytes a string, length then offset. The sums are 64-bit because a count of
  // 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
  if (uint64_t(origins) + uint64_t(count) * 8 > b.size() || uint64_t(trans) + uint64_t(count) * 8 > b.size())
    return fail("its string tables run past its end");
  entries_.clear();
  index_.clear();
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t ol = word(b, origins + k * 8, swap), oo = word(b, origins + k * 8 + 4, swap);
    uint32_t tl = word(b, trans + k * 8, swap), to = word(b, trans + k * 8 + 4, swap);
    if (uint64_t(oo) + ol > b.size() || uint64_t(to) + tl > b.size())
      return fail("a string runs past its end");
    std::string_view key = b.substr(oo, ol), value = b.substr(to, tl);
    Entry e;
    if (size_t eot = key.find('\x04'); eot != std::string_view::npos) {
      e.context = std::string(key.substr(0, eot));
      key.remove_prefix(eot + 1);
    }
    auto ids = splitNul(key);
    e.msgid = ids[0];
    if (ids.size() > 1) e.plural = ids[1];
    e.forms = splitNul(value);
    if (e.msgid.empty() && e.context.empty()) {
      // the header: only the plural rule matters here
      std::string_view h = value;
      if (size_t p = h.find("plural="); p != std::string_view::npos) {
        h.remove_prefix(p + 7);
        // "nplurals=2; plural=n != 1;" gives "n != 1"; the s in "nplurals=" keeps the search from
        // stopping there.
        plural_ = std::string(h.substr(0, h.find_first_of(";\n")));
      }
      continue;
    }
    // Takes the size before the push, which is the new entry's position. When a key occurs twice,
    // the later entry wins the index.
    index_[e.context.empty() ? e.msgid : e.context + '\x04' + e.msgid] = entries_.size();
    entries_.push_back(std::move(e));
  }
  return true;
}

// An empty first form counts as untranslated and gives null, so the caller shows the English. The
// pointer refers into entries_ and lasts only while the catalog is unchanged.
const std::string* Catalog::find(std::string_view context, std::string_view msgid) const {
  std::string key = context.empty() ? std::string(msgid) : std::string(context) + '\x04' + std::string(msgid);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  const Entry& e = entries_[it->second];
  return e.forms.empty() || e.forms[0].empty() ? nullptr : &e.forms[0];
}

// A rule that is missing, does not parse or comes out negative falls back to English: 1 gives form
// 0, while 0 and 5 give form 1.
int Catalog::pluralIndex(long n) const {
  long v = plural_.empty() ? -1 : evalPlural(plural_, n);
  return v < 0 ? (n != 1) : int(v);
}

const std::string* Catalog::findPlural(std::string_view context, std::string_view msgid, long n) const {
  std::string key = context.empty() ? std::string(msgid) : std::string(context) + '\x04' + std::string(msgid);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  const Entry& e = entries_[it->second];
  size_t k = size_t(pluralIndex(n));
  // The rule may name a form the entry does not have, so the index is checked before use.
  if (k >= e.forms.size() || e.forms[k].empty()) return nullptr;
  return &e.forms[k];
}

}  // namespace cb::i18n
