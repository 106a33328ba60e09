/*
 * Turns UTF-8 text into lines and shaped glyphs, and measures both. Text is decoded to code
 * points, breakLines fills lines by asking a width function about whole runs, and noLoneLastWord
 * then evens out a paragraph's end. layoutText feeds it summed pen advances, while
 * FontMetrics::layout feeds it widths of glyphs shaped by HarfBuzz. FontMetrics needs a successful
 * load before it can shape or measure. Its const methods share one HarfBuzz buffer and two caches,
 * so calls on one object must come one at a time.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

#include <hb.h>

namespace cb {

// The lead byte gives the length and the first bits, and each following byte adds six more: E2 82
// AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
std::vector<uint32_t> utf8CodePoints(std::string_view s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    int n = 0;
    if (c < 0x80)
      cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0)
      cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0)
      cp = c & 0x0F, n = 3;
    else if ((c & 0xF8) == 0xF0)
      cp = c & 0x07, n = 4;
    // The length test keeps the loop below inside the string. A text cut off after E2 82 gives two
    // U+FFFD, one for each byte.
    if (n == 0 || i + size_t(n) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // After a bad sequence only the lead byte is skipped, so C3 41 reads as U+FFFD and then 'A'.
    i += ok ? size_t(n) : 1;
  }
  return out;
}

namespace {

using Cps = std::vector<uint32_t>;
using RunWidth = std::function<float(const Cps&)>;

// Devanagari's marks and the virama bind to the letter before: no line breaks inside them.
bool joinsBefore(uint32_t cp) {
  return (cp >= 0x0900 && cp <= 0x0903) || (cp >= 0x093A && cp <= 0x094F) || (cp >= 0x0951 && cp <= 0x0957) ||
         (cp >= 0x0962 && cp <= 0x0963) || cp == 0x200C || cp == 0x200D;
}

// The width is measured again rather than reduced by the spaces' advances, because a shaped run is
// not a sum of its parts. A line with nothing to trim keeps the width it had.
void trimRight(TextLine& l, const RunWidth& width) {
  bool trimmed = false;
  while (!l.cps.empty() && l.cps.back() == ' ') {
    l.cps.pop_back();
    trimmed = true;
  }
  if (trimmed) l.width = width(l.cps);
}

// A paragraph's last line of one word takes words from the line before while both still read
// as lines: the last stays within maxWidth and the one before keeps at least one word.
void noLoneLastWord(std::vector<TextLine>& lines, size_t first, float maxWidth, const RunWidth& width) {
  // `first` is the paragraph's first line in `lines`, so words are never pulled down from an
  // earlier paragraph.
  if (lines.size() - first < 2) return;
  TextLine& last = lines.back();
  TextLine& prev = lines[lines.size() - 2];
  if (std::count(last.cps.begin(), last.cps.end(), uint32_t(' ')) > 0 || last.cps.empty()) return;
  for (;;) {
    auto space = std::find(prev.cps.rbegin(), prev.cps.rend(), uint32_t(' '));
    if (space == prev.cps.rend()) return;
    // A reverse iterator counts from the end: in "one two" the distance to rend is 4, so cut is 3,
    // "two" moves down and "one" stays.
    size_t cut = size_t(prev.cps.rend() - space) - 1;  // index of that space
    Cps moved(prev.cps.begin() + long(cut) + 1, prev.cps.end());
    moved.push_back(' ');
    moved.insert(moved.end(), last.cps.begin(), last.cps.end());
    float w = width(moved);
    // Tested before either line is changed, so giving up here leaves both as they were.
    if (w > maxWidth) return;
    last.cps = std::move(moved);
    last.width = w;
    prev.cps.resize(cut);
    prev.width = width(prev.cps);
    trimRight(prev, width);
    // one word moved is enough unless the last line is still far shorter than the one before
    if (last.width * 2 >= prev.width) return;
  }
}

// Lines of whole words at spaces, each measured as a whole run (shaped text is not the sum of
// its letters); a word wider than the line alone is cut between letters.
void breakLines(const Cps& all, float maxWidth, bool wrap, const RunWidth& width,
                std::vector<TextLine>& out) {
  out.clear();
  Cps para;
  // Lays out one paragraph and adds at least one line, even when the paragraph is empty. So ""
  // gives one empty line and "a\n" gives two lines.
  auto flush = [&] {
    size_t first = out.size();
    TextLine cur;
    bool content = false;  // the line holds more than spaces
    size_t i = 0;
    // The `<=` gives an empty paragraph, or one ending in a space, a last pass with an empty word.
    while (i <= para.size()) {
      size_t j = i;
      while (j < para.size() && para[j] != ' ') ++j;
      Cps word(para.begin() + long(i), para.begin() + long(j));
      Cps cand = cur.cps;
      // The split dropped the space, so it is put back before the word. Spaces that open a
      // paragraph are kept this way too: "  a" keeps both.
      if (i > 0 && (content || first == out.size())) cand.push_back(' ');
      cand.insert(cand.end(), word.begin(), word.end());
      Cps trimmed = cand;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      float w = width(trimmed);
      // The candidate becomes the line when wrapping is off, when it fits, when the word is empty,
      // or when the line holds only spaces so far. Otherwise the word starts the next line: with
      // letters and spaces 1 wide and maxWidth 10, "hello world" measures 11 and breaks before
      // "world".
      if (!wrap || w <= maxWidth || word.empty() || !content) {
        if (wrap && !content && !word.empty() && w > maxWidth) {
          // one word wider than the line: cut it between letters
          Cps piece = cand;
          // Keeps just the spaces that stood before the word.
          piece.resize(cand.size() - word.size());
          for (uint32_t cp : word) {
            Cps next = piece;
            next.push_back(cp);
            bool pieceHasLetters =
                std::any_of(piece.begin(), piece.end(), [](uint32_t c) { return c != ' '; });
            // A cut needs a letter already in the piece, so each line gets at least one even when
            // maxWidth is narrower than that letter. A joining mark stays with its letter though
            // the line grows too wide. At maxWidth 3 with letters 1 wide, "abcdefgh" gives "abc",
            // "def" and "gh".
            if (pieceHasLetters && !joinsBefore(cp) && width(next) > maxWidth) {
              TextLine l{piece, 0};
              l.width = width(l.cps);
              trimRight(l, width);
              out.push_back(std::move(l));
              next = {cp};
            }
            piece = std::move(next);
          }
          // The rest of the word stays open as the current line, so the next words can still join
          // it.
          cur.cps = std::move(piece);
          cur.width = width(cur.cps);
        } else {
          cur.cps = std::move(cand);
          cur.width = w;
        }
        content = content || !word.empty();
      } else {
        trimRight(cur, width);
        out.push_back(std::move(cur));
        cur = TextLine{word, width(word)};
        content = true;
      }
      i = j + 1;
    }
    trimRight(cur, width);
    out.push_back(std::move(cur));
    if (wrap) noLoneLastWord(out, first, maxWidth, width);
    para.clear();
  };
  for (uint32_t cp : all) {
    // Dropping '\r' makes "\r\n" end one line, just as '\n' does.
    if (cp == '\r') continue;
    if (cp == '\n') {
      flush();
      continue;
    }
    para.push_back(cp == '\t' ? ' ' : cp);
  }
  flush();
}

}  // namespace

void layoutText(std::string_view s, float maxWidth, bool wrap, const GlyphAdvance& advance,
                std::vector<TextLine>& out) {
  breakLines(
      utf8CodePoints(s), maxWidth, wrap,
      [&](const Cps& cps) {
        float w = 0;
        // Each advance depends on the letter before, so "AV" is advance(0, 'A') plus advance('A',
        // 'V').
        for (size_t i = 0; i < cps.size(); ++i) w += advance(i ? cps[i - 1] : 0, cps[i]);
        return w;
      },
      out);
}

// ---------------------------------------------------------------- font metrics

namespace {

// Decides which face a run is shaped with, while joinsBefore only rules where a word may be cut.
bool devanagari(uint32_t cp) {
  return (cp >= 0x0900 && cp <= 0x097F) || (cp >= 0xA8E0 && cp <= 0xA8FF) || (cp >= 0x1CD0 && cp <= 0x1CFF);
}

// Owns one font file and the HarfBuzz objects built on it. The blob points into `data` without
// copying, so the bytes must stay unchanged while it lives; the destructor releases the objects
// before the member `data` goes.
struct HbFace {
  std::vector<unsigned char> data;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  float upem = 1, ascent = 0, descent = 0, lineGap = 0;  // metrics in ems

  ~HbFace() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
  // `font` is set only after the checks in open have passed, so a file that failed them never
  // counts as loaded.
  bool ok() const { return font != nullptr; }
  bool open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data.size() < 12) return false;
    blob = hb_blob_create(reinterpret_cast<const char*>(data.data()), unsigned(data.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face = hb_face_create(blob, 0);
    // HarfBuzz returns a face object even for bytes that are no font, so the glyph count is what
    // tells them apart.
    if (hb_face_get_glyph_count(face) == 0) return false;
    font = hb_font_create(face);
    upem = float(hb_face_get_upem(face));
    // With the scale set to the units per em, positions come back in font units, and dividing by
    // upem gives ems: 1024 of 2048 is 0.5.
    hb_font_set_scale(font, int(upem), int(upem));
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font, &ext);
    ascent = float(ext.ascender) / upem;
    descent = float(ext.descender) / upem;
    lineGap = float(ext.line_gap) / upem;
    return true;
  }
};

std::string envOr(const char* var, const std::string& fallback) {
  const char* v = std::getenv(var);
  // A variable that is set but empty counts as unset.
  return v && *v ? v : fallback;
}

}  // namespace

struct FontMetrics::Impl {
  HbFace faces[kFaces];
  hb_buffer_t* buffer = hb_buffer_create();
  // Keyed by one character for the weight and then the code points. The caches are mutable because
  // const methods fill them.
  mutable std::unordered_map<std::u32string, std::vector<ShapedGlyph>> shaped;
  struct Layout {
    std::vector<TextLine> lines;  // widths in ems
  };
  mutable std::unordered_map<std::string, Layout> layouts;
  // Stays empty, so that data() has something to refer to for a face that is not loaded.
  std::vector<unsigned char> none;
  ~Impl() { hb_buffer_destroy(buffer); }

  // A face that did not open is replaced by the DejaVu face of its weight, which load insists on.
  const HbFace& of(Face f) const {
    return faces[f].ok() ? faces[f] : faces[f == DevanagariBold ? Bold : Regular];
  }
};

FontMetrics::FontMetrics() : impl_(new Impl) {}
FontMetrics::~FontMetrics() { delete impl_; }

bool FontMetrics::load(const std::string& dirIn, std::string* error, std::string* warning) {
  std::string dir = dirIn.empty() ? envOr("CB_FONT_DIR", "/usr/share/fonts/truetype/dejavu") : dirIn;
  for (auto [f, name] : {std::pair{Regular, "DejaVuSans.ttf"}, std::pair{Bold, "DejaVuSans-Bold.ttf"}}) {
    std::string path = dir + "/" + name;
    // Tried apart from open so that a missing file and a file that is no font get different
    // messages.
    if (!std::ifstream(path)) {
      if (error)
        *error = "cannot read the font " + path + " (set CB_FONT_DIR to a folder with DejaVuSans.ttf)";
      return false;
    }
    if (!impl_->faces[f].open(path)) {
      if (error) *error = "the font " + path + " is not a TrueType font";
      return false;
    }
  }
  std::vector<std::string> dirs = {envOr("CB_DEVANAGARI_FONT_DIR", ""), dir,
                                   "/usr/share/fonts/truetype/noto"};
  for (auto [f, name] : {std::pair{Devanagari, "NotoSansDevanagari-Regular.ttf"},
                         std::pair{DevanagariBold, "NotoSansDevanagari-Bold.ttf"}}) {
    // The first folder whose file opens wins, and an unset variable leaves an empty entry that is
    // skipped.
    for (const std::string& d : dirs)
      if (!d.empty() && impl_->faces[f].open(d + "/" + name)) break;
    if (!impl_->faces[f].ok() && warning)
      *warning = std::string("no ") + name + " (fonts-noto-core): Hindi cannot be drawn";
  }
  // What was cached came from the faces as they were before this load.
  impl_->shaped.clear();
  impl_->layouts.clear();
  return true;
}

const std::vector<ShapedGlyph>& FontMetrics::shape(const std::vector<uint32_t>& cps, bool bold) const {
  std::u32string key(1, bold ? U'\1' : U'\0');
  key.append(cps.begin(), cps.end());
  auto it = impl_->shaped.find(key);
  if (it != impl_->shaped.end()) return it->second;
  // The whole cache goes at once, which ends the references handed out by earlier calls.
  if (impl_->shaped.size() > 8192) impl_->shaped.clear();  // texts with running numbers come and go
  std::vector<ShapedGlyph> out;
  hb_buffer_t* buf = impl_->buffer;
  // Without the regular Devanagari face the text is not split by script at all and goes to DejaVu
  // as one run.
  bool hindi = impl_->faces[Devanagari].ok();
  size_t i = 0;
  while (i < cps.size()) {
    bool deva = hindi && devanagari(cps[i]);
    size_t j = i + 1;
    // The run grows while its letters stay on the same side. Zero-width joiners continue a
    // Devanagari run but cannot start one, and a space ends it, so two Latin letters followed by
    // two Devanagari ones give the runs 0 to 2 and 2 to 4.
    while (j < cps.size() &&
           (hindi && (devanagari(cps[j]) || (deva && (cps[j] == 0x200C || cps[j] == 0x200D)))) == deva)
      ++j;
    Face f = deva ? (bold ? DevanagariBold : Devanagari) : (bold ? Bold : Regular);
    const HbFace& face = impl_->of(f);
    hb_buffer_clear_contents(buf);
    // The whole text is passed with the run's offset and length, so HarfBuzz sees the neighbouring
    // letters but returns glyphs for this run only.
    hb_buffer_add_utf32(buf, cps.data(), int(cps.size()), unsigned(i), int(j - i));
    hb_buffer_guess_segment_properties(buf);
    // Overrides the guessed direction, so the pen moves left to right for every script.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_shape(face.font, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    // A glyph index means something only within its own face, so the face recorded is the one that
    // shaped the run, after any fallback.
    Face drawn = &face == &impl_->faces[f] ? f : (bold ? Bold : Regular);
    for (unsigned k = 0; k < n; ++k)
      out.push_back({drawn, info[k].codepoint, float(pos[k].x_advance) / face.upem,
                     float(pos[k].x_offset) / face.upem, float(pos[k].y_offset) / face.upem});
    i = j;
  }
  return impl_->shaped.emplace(std::move(key), std::move(out)).first->second;
}

float FontMetrics::width(const std::vector<uint32_t>& cps, bool bold, float size) const {
  float w = 0;
  for (const ShapedGlyph& g : shape(cps, bold)) w += g.advance;
  return w * size;
}

float FontMetrics::lineHeight(bool bold, float size) const {
  const HbFace& f = impl_->of(bold ? Bold : Regular);
  // The descent is negative below the baseline, hence the subtraction: 0.9 and -0.2 with no gap
  // make 1.1 ems, or 22 pixels at size 20.
  return (f.ascent - f.descent + f.lineGap) * size;
}

void FontMetrics::layout(std::string_view s, float size, bool bold, float maxWidth, bool wrap,
                         std::vector<TextLine>& out) const {
  out.clear();
  // Also keeps the division below away from zero; the caller gets no lines.
  if (size <= 0) return;
  // laid out once at 1 px a em: widths scale with the size
  float unitWidth = wrap ? maxWidth / size : 1e9f;
  std::string key(s);
  key += bold ? '\1' : '\0';
  key += wrap ? '\1' : '\0';
  // The width enters the key in steps of 1/4096 em. 300 pixels at size 20 and 150 at size 10 are
  // both 15 ems, key 61440, and share one entry.
  key += std::to_string(std::lround(double(unitWidth) * 4096.0));
  auto it = impl_->layouts.find(key);
  if (it == impl_->layouts.end()) {
    if (impl_->layouts.size() > 4096) impl_->layouts.clear();
    Impl::Layout l;
    breakLines(
        utf8CodePoints(s), unitWidth, wrap, [&](const Cps& cps) { return width(cps, bold, 1.f); }, l.lines);
    it = impl_->layouts.emplace(std::move(key), std::move(l)).first;
  }
  // Copied before scaling, because the cached widths must stay in ems for other sizes.
  out = it->second.lines;
  for (TextLine& l : out) l.width *= size;
}

glm::vec2 FontMetrics::measure(std::string_view s, float size, bool bold, float maxWidth, bool wrap) const {
  std::vector<TextLine> lines;
  layout(s, size, bold, maxWidth, wrap, lines);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  // An empty text still has one line and so one line's height, while a size of 0 or less has no
  // lines and no height.
  return {w, lineHeight(bold, size) * float(lines.size())};
}

bool FontMetrics::fits(std::string_view s, float size, bool bold, float w, float h) const {
  // This wraps, so a word cut between letters could pass the box test; the loop below measures
  // each word whole to catch that.
  glm::vec2 m = measure(s, size, bold, w);
  // half a pixel across, one down: what rounding of the drawn glyphs hides
  if (m.x > w + 0.5f || m.y > h + 1.f) return false;
  Cps word;
  Cps all = utf8CodePoints(s);
  // The added space ends the last word, so the loop tests it like the others.
  all.push_back(' ');
  for (uint32_t cp : all) {
    if (cp == ' ' || cp == '\n' || cp == '\t') {
      if (!word.empty() && width(word, bold, size) > w + 0.5f) return false;
      word.clear();
    } else if (cp != '\r') {
      word.push_back(cp);
    }
  }
  return true;
}

float FontMetrics::fittedSize(std::string_view s, float size, bool bold, float w, float h) const {
  if (s.empty() || fits(s, size, bold, w, h)) return size;
  // Steps down by a twentieth: size 20 tries 19, 18, 17, 16 and 15. The bound lies below 0.75 so
  // that rounding in k does not skip the last step.
  for (float k = 0.95f; k > 0.74f; k -= 0.05f)
    if (fits(s, size * k, bold, w, h)) return size * k;
  return size * 0.75f;
}

std::vector<uint32_t> FontMetrics::missing(std::string_view s, bool bold) const {
  std::vector<uint32_t> out;
  for (uint32_t cp : utf8CodePoints(s)) {
    if (cp == '\n' || cp == '\r' || cp == '\t') continue;
    bool found = false;
    // Glyph 0 is a font's mark for a missing character. Each code point is shaped alone, and those
    // without a glyph are listed once, in order of first appearance.
    for (const ShapedGlyph& g : shape({cp}, bold)) found = found || g.glyph != 0;
    if (!found && std::find(out.begin(), out.end(), cp) == out.end()) out.push_back(cp);
  }
  return out;
}

const std::vector<unsigned char>& FontMetrics::data(Face f) const {
  // Asks ok() rather than looking at the bytes, since a file that failed to open as a font may
  // have left its bytes in `data`.
  return impl_->faces[f].ok() ? impl_->faces[f].data : impl_->none;
}
// These three go through the same fallback as shape, so a Devanagari face that did not load
// reports DejaVu's metrics.
float FontMetrics::ascent(Face f) const { return impl_->of(f).ascent; }
float FontMetrics::descent(Face f) const { return impl_->of(f).descent; }
float FontMetrics::lineGap(Face f) const { return impl_->of(f).lineGap; }

}  // namespace cb
