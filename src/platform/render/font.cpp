#include "platform/render/font.h"
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace cb::render {

namespace {

// Latin text of the game's labels: ASCII, Latin-1 and a few signs.
std::vector<uint32_t> bakedSet() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0x2190u,
                     0x2192u, 0x2605u, 0x2713u, 0x00D7u, 0xFFFDu})
    cps.push_back(c);
  return cps;
}

}  // namespace

std::vector<uint32_t> decodeUtf8(std::string_view s) { return utf8CodePoints(s); }

FontAtlas::FontAtlas() { pixels_.assign(size_t(width_) * size_t(height_), 0); }

FontAtlas::~FontAtlas() {
  delete static_cast<stbtt_fontinfo*>(regular_.info);
  delete static_cast<stbtt_fontinfo*>(bold_.info);
}

bool FontAtlas::load(const std::string& dirIn, std::string* error) {
  std::string dir = dirIn;
  if (dir.empty()) {
    const char* env = std::getenv("CB_FONT_DIR");
    dir = env && *env ? env : "/usr/share/fonts/truetype/dejavu";
  }
  if (!loadFace(regular_, dir + "/DejaVuSans.ttf", error)) return false;
  if (!loadFace(bold_, dir + "/DejaVuSans-Bold.ttf", error)) return false;
  bake(regular_);
  bake(bold_);
  return true;
}

bool FontAtlas::loadFace(Face& f, const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    if (error) *error = "cannot read the font " + path + " (set CB_FONT_DIR to a folder with DejaVuSans.ttf)";
    return false;
  }
  // read at its own size: kept for kerning, and grown a byte at a time it would hold twice that
  f.ttf.resize(size_t(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(f.ttf.data()), std::streamsize(f.ttf.size()));
  f.ttf.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
  auto* info = new stbtt_fontinfo;
  if (f.ttf.empty() || !stbtt_InitFont(info, f.ttf.data(), stbtt_GetFontOffsetForIndex(f.ttf.data(), 0))) {
    delete info;
    if (error) *error = "the font " + path + " is not a TrueType font";
    return false;
  }
  f.info = info;
  f.scale = stbtt_ScaleForMappingEmToPixels(info, kBakeSize);
  int asc, desc, gap;
  stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
  f.ascent = float(asc) * f.scale;
  f.descent = float(desc) * f.scale;
  f.lineGap = float(gap) * f.scale;
  return true;
}

void FontAtlas::bake(Face& f) {
  auto* info = static_cast<stbtt_fontinfo*>(f.info);
  const float onEdge = 128.f, distScale = 128.f / float(kPadding);
  // The distance fields are the slow part of a start: made on a few threads (the font is only
  // read), then packed in order, so the atlas is the same whatever the thread count.
  struct Baked {
    uint32_t cp = 0;
    int gi = 0, w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* sdf = nullptr;
  };
  std::vector<Baked> baked;
  for (uint32_t cp : bakedSet()) {
    int gi = stbtt_FindGlyphIndex(info, int(cp));
    if (gi == 0 && cp != 0xFFFD) continue;
    baked.push_back({cp, gi});
  }
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  auto work = [&baked, info, &f, onEdge, distScale, threads](unsigned k) {
    for (size_t i = k; i < baked.size(); i += threads) {
      Baked& b = baked[i];
      b.sdf = stbtt_GetGlyphSDF(info, f.scale, b.gi, kPadding, (unsigned char)onEdge, distScale, &b.w, &b.h,
                                &b.xo, &b.yo);
    }
  };
  std::vector<std::thread> pool;
  unsigned started = 1;
  try {
    for (; started < threads; ++started) pool.emplace_back(work, started);
  } catch (const std::system_error&) {
    // no more threads to be had: this one does the rest
  }
  for (unsigned k = started; k < threads; ++k) work(k);
  work(0);
  for (auto& t : pool) t.join();
  for (Baked& b : baked) {
    int adv, lsb;
    stbtt_GetGlyphHMetrics(info, b.gi, &adv, &lsb);
    Glyph g;
    g.advance = float(adv) * f.scale;
    int w = b.w, h = b.h;
    if (b.sdf && w > 0 && h > 0) {
      if (penX_ + w + 1 > width_) {
        penX_ = 1;
        penY_ += rowH_ + 1;
        rowH_ = 0;
      }
      if (penY_ + h + 1 > height_) {  // full: grow the atlas downwards
        height_ *= 2;
        pixels_.resize(size_t(width_) * size_t(height_), 0);
        // earlier uv's were relative to the old height
        for (Face* face : {&regular_, &bold_})
          for (auto& [k, gl] : face->glyphs) {
            gl.uv0.y *= 0.5f;
            gl.uv1.y *= 0.5f;
          }
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels_[size_t(penY_ + y) * size_t(width_) + size_t(penX_ + x)] = b.sdf[y * w + x];
      g.uv0 = {float(penX_) / float(width_), float(penY_) / float(height_)};
      g.uv1 = {float(penX_ + w) / float(width_), float(penY_ + h) / float(height_)};
      g.offset = {float(b.xo), float(b.yo)};
      g.size = {float(w), float(h)};
      penX_ += w + 1;
      rowH_ = std::max(rowH_, h);
    }
    if (b.sdf) stbtt_FreeSDF(b.sdf, nullptr);
    f.glyphs[b.cp] = g;
  }
}

const FontAtlas::Glyph* FontAtlas::glyph(bool bold, uint32_t cp) const {
  const Face& f = face(bold);
  auto it = f.glyphs.find(cp);
  if (it != f.glyphs.end()) return &it->second;
  it = f.glyphs.find(0xFFFD);
  return it != f.glyphs.end() ? &it->second : nullptr;
}

float FontAtlas::kerning(bool bold, uint32_t a, uint32_t b) const {
  const Face& f = face(bold);
  if (!f.info) return 0.f;
  uint64_t key = (uint64_t(bold) << 63) | (uint64_t(a & 0x1FFFFF) << 21) | uint64_t(b & 0x1FFFFF);
  auto it = kernCache_.find(key);
  if (it != kernCache_.end()) return it->second;
  float k =
      float(stbtt_GetCodepointKernAdvance(static_cast<stbtt_fontinfo*>(f.info), int(a), int(b))) * f.scale;
  kernCache_.emplace(key, k);
  return k;
}

float FontAtlas::lineHeight(bool bold) const {
  const Face& f = face(bold);
  return f.ascent - f.descent + f.lineGap;
}

}  // namespace cb::render
