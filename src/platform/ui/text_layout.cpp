#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unordered_map>

// Kept to this file: the renderer builds stb_truetype too.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace cb {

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
    i += ok ? size_t(n) : 1;
  }
  return out;
}

namespace {

float widthOf(const std::vector<uint32_t>& cps, size_t from, size_t to, const GlyphAdvance& advance) {
  float w = 0;
  for (size_t i = from; i < to; ++i) w += advance(i > from ? cps[i - 1] : 0, cps[i]);
  return w;
}

void trimRight(TextLine& l, const GlyphAdvance& advance) {
  while (!l.cps.empty() && l.cps.back() == ' ') {
    l.width -= advance(l.cps.size() > 1 ? l.cps[l.cps.size() - 2] : 0, ' ');
    l.cps.pop_back();
  }
}

// A paragraph's last line of one word takes words from the line before while both still read
// as lines: the last stays within maxWidth and the one before keeps at least one word.
void noLoneLastWord(std::vector<TextLine>& lines, size_t first, float maxWidth, const GlyphAdvance& advance) {
  if (lines.size() - first < 2) return;
  TextLine& last = lines.back();
  TextLine& prev = lines[lines.size() - 2];
  if (std::count(last.cps.begin(), last.cps.end(), uint32_t(' ')) > 0 || last.cps.empty()) return;
  for (;;) {
    auto space = std::find(prev.cps.rbegin(), prev.cps.rend(), uint32_t(' '));
    if (space == prev.cps.rend()) return;
    size_t cut = size_t(prev.cps.rend() - space) - 1;  // index of that space
    std::vector<uint32_t> moved(prev.cps.begin() + long(cut) + 1, prev.cps.end());
    moved.push_back(' ');
    moved.insert(moved.end(), last.cps.begin(), last.cps.end());
    float w = widthOf(moved, 0, moved.size(), advance);
    if (w > maxWidth) return;
    last.cps = std::move(moved);
    last.width = w;
    prev.cps.resize(cut);
    prev.width = widthOf(prev.cps, 0, prev.cps.size(), advance);
    trimRight(prev, advance);
    // one word moved is enough unless the last line is still far shorter than the one before
    if (last.width * 2 >= prev.width) return;
  }
}

}  // namespace

void layoutText(std::string_view s, float maxWidth, bool wrap, const GlyphAdvance& advance,
                std::vector<TextLine>& out) {
  out.clear();
  auto cps = utf8CodePoints(s);
  TextLine cur;
  float lastBreakWidth = 0;
  int lastBreak = -1;  // index in cur.cps of the last space
  size_t paragraph = 0;
  auto endParagraph = [&] {
    for (size_t i = paragraph; i < out.size(); ++i) trimRight(out[i], advance);
    if (wrap) noLoneLastWord(out, paragraph, maxWidth, advance);
    paragraph = out.size();
  };
  for (uint32_t cp : cps) {
    if (cp == '\r') continue;
    if (cp == '\n') {
      out.push_back(std::move(cur));
      cur = TextLine();
      lastBreak = -1;
      endParagraph();
      continue;
    }
    if (cp == '\t') cp = ' ';
    float a = advance(cur.cps.empty() ? 0 : cur.cps.back(), cp);
    if (wrap && cp != ' ' && cur.width + a > maxWidth && !cur.cps.empty()) {
      TextLine next;
      if (lastBreak >= 0) {
        // the word after the last space goes to the next line
        next.cps.assign(cur.cps.begin() + lastBreak + 1, cur.cps.end());
        cur.cps.resize(size_t(lastBreak));
        cur.width = lastBreakWidth;
        next.width = widthOf(next.cps, 0, next.cps.size(), advance);
      }
      out.push_back(std::move(cur));
      cur = std::move(next);
      lastBreak = -1;
      a = advance(cur.cps.empty() ? 0 : cur.cps.back(), cp);
    }
    if (cp == ' ') {
      lastBreak = int(cur.cps.size());
      lastBreakWidth = cur.width;
    }
    cur.cps.push_back(cp);
    cur.width += a;
  }
  out.push_back(std::move(cur));
  endParagraph();
}

// ---------------------------------------------------------------- font metrics

struct FontMetrics::Face {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  float scale = 0, ascent = 0, descent = 0, lineGap = 0;  // at the bake size
  mutable std::unordered_map<uint32_t, float> advances;
  mutable std::unordered_map<uint64_t, float> kerns;
  bool ok = false;
};

FontMetrics::FontMetrics() : regular_(new Face), bold_(new Face) {}
FontMetrics::~FontMetrics() {
  delete regular_;
  delete bold_;
}

FontMetrics::Face* FontMetrics::face(bool bold) const { return bold ? bold_ : regular_; }

bool FontMetrics::load(const std::string& dirIn, std::string* error) {
  std::string dir = dirIn;
  if (dir.empty()) {
    const char* env = std::getenv("CB_FONT_DIR");
    dir = env && *env ? env : "/usr/share/fonts/truetype/dejavu";
  }
  for (auto [f, name] : {std::pair{regular_, "DejaVuSans.ttf"}, std::pair{bold_, "DejaVuSans-Bold.ttf"}}) {
    std::string path = dir + "/" + name;
    std::ifstream in(path, std::ios::binary);
    f->ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && f->ttf.empty()) {
      if (error)
        *error = "cannot read the font " + path + " (set CB_FONT_DIR to a folder with DejaVuSans.ttf)";
      return false;
    }
    if (f->ttf.empty() ||
        !stbtt_InitFont(&f->info, f->ttf.data(), stbtt_GetFontOffsetForIndex(f->ttf.data(), 0))) {
      if (error) *error = "the font " + path + " is not a TrueType font";
      return false;
    }
    f->scale = stbtt_ScaleForMappingEmToPixels(&f->info, kBakeSize);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&f->info, &asc, &desc, &gap);
    f->ascent = float(asc) * f->scale;
    f->descent = float(desc) * f->scale;
    f->lineGap = float(gap) * f->scale;
    f->ok = true;
  }
  return true;
}

float FontMetrics::advance(bool bold, uint32_t prev, uint32_t cp, float size) const {
  const Face& f = *face(bold);
  if (!f.ok) return 0.f;
  float k = size / kBakeSize;
  auto it = f.advances.find(cp);
  if (it == f.advances.end()) {
    // as the renderer: a code point the face lacks is drawn as U+FFFD
    int gi = stbtt_FindGlyphIndex(&f.info, int(cp));
    if (gi == 0) gi = stbtt_FindGlyphIndex(&f.info, 0xFFFD);
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&f.info, gi, &adv, &lsb);
    it = f.advances.emplace(cp, float(adv) * f.scale).first;
  }
  float a = it->second * k;
  if (prev) {
    uint64_t key = (uint64_t(prev & 0x1FFFFF) << 21) | uint64_t(cp & 0x1FFFFF);
    auto kt = f.kerns.find(key);
    if (kt == f.kerns.end())
      kt = f.kerns.emplace(key, float(stbtt_GetCodepointKernAdvance(&f.info, int(prev), int(cp))) * f.scale)
               .first;
    a += kt->second * k;
  }
  return a;
}

float FontMetrics::lineHeight(bool bold, float size) const {
  const Face& f = *face(bold);
  return (f.ascent - f.descent + f.lineGap) * size / kBakeSize;
}

glm::vec2 FontMetrics::measure(std::string_view s, float size, bool bold, float maxWidth, bool wrap) const {
  std::vector<TextLine> lines;
  layoutText(
      s, maxWidth, wrap, [&](uint32_t a, uint32_t b) { return advance(bold, a, b, size); }, lines);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  return {w, lineHeight(bold, size) * float(lines.size())};
}

}  // namespace cb
