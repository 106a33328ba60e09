/*
 * Bakes font glyphs as distance fields into one single-channel atlas and hands out their places in
 * it. Loading opens the faces and bakes a fixed Latin set, and a later lookup bakes a glyph it
 * does not find. Both paths compute the fields first and then pack them one by one, with a pen
 * that fills rows from left to right and top to bottom. A face that was not loaded yields no
 * glyphs, so loading comes first.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/ui/text_layout.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace cb::render {

namespace {

// Latin text of the game's labels, baked at load: ASCII, Latin-1 and a few signs.
std::vector<uint32_t> bakedSet() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  // U+00D7 is also in the Latin-1 range above; load skips the second one because its glyph is
  // already reserved.
  for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0x2190u,
                     0x2192u, 0x2605u, 0x2713u, 0x00D7u, 0xFFFDu})
    cps.push_back(c);
  return cps;
}

// Face 1 with glyph 5 gives 0x01000005.
uint32_t key(uint8_t face, uint32_t index) { return uint32_t(face) << 24 | (index & 0xFFFFFF); }

}  // namespace

std::vector<uint32_t> decodeUtf8(std::string_view s) { return utf8CodePoints(s); }

FontAtlas::FontAtlas() { pixels_.assign(size_t(width_) * size_t(height_), 0); }

FontAtlas::~FontAtlas() {
  for (void* i : info_) delete static_cast<stbtt_fontinfo*>(i);
}

bool FontAtlas::load(const std::string& dir, std::string* error) {
  std::string warning;
  if (!metrics_.load(dir, error, &warning)) return false;
  if (!warning.empty()) std::fprintf(stderr, "render: %s\n", warning.c_str());
  for (uint8_t f = 0; f < FontMetrics::kFaces; ++f) {
    // stb_truetype keeps a pointer into these bytes and does not copy them, so metrics_ has to
    // hold them as long as info_ is in use.
    const auto& data = metrics_.data(FontMetrics::Face(f));
    if (data.empty()) continue;
    auto* info = new stbtt_fontinfo;
    if (!stbtt_InitFont(info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
      delete info;
      // Failure is fatal up to Bold only. A later face is passed over, its info_ stays null and
      // glyph() returns null for it.
      if (f <= FontMetrics::Bold) {
        if (error) *error = "the interface font cannot be read by the renderer";
        return false;
      }
      continue;
    }
    info_[f] = info;
    scale_[f] = stbtt_ScaleForMappingEmToPixels(info, kBakeSize);
  }
  std::vector<Pending> glyphs;
  for (uint8_t f : {uint8_t(FontMetrics::Regular), uint8_t(FontMetrics::Bold)})
    for (uint32_t cp : bakedSet()) {
      int gi = stbtt_FindGlyphIndex(static_cast<stbtt_fontinfo*>(info_[f]), int(cp));
      // Index 0 is the font's missing-glyph shape. Code points the font lacks are skipped, but
      // U+FFFD may bring that shape in.
      if (gi == 0 && cp != 0xFFFD) continue;
      if (glyphs_.count(key(f, uint32_t(gi)))) continue;
      glyphs_[key(f, uint32_t(gi))];  // reserved: placed below
      glyphs.push_back({f, uint32_t(gi)});
    }
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
  bake(glyphs, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return true;
}

// The distance fields are the slow part of a start: made on a few threads (the fonts are only
// read), then packed in order, so the atlas is the same whatever the thread count.
void FontAtlas::bake(std::vector<Pending>& glyphs, unsigned threads) {
  // The edge is stored as 128 and the value drops by 128 / 5 = 25.6 per pixel outwards, reaching 0
  // just where the padding ends.
  const float onEdge = 128.f, distScale = 128.f / float(kPadding);
  auto work = [&glyphs, this, onEdge, distScale, threads](unsigned k) {
    // Shares are interleaved: with 4 threads, share 1 takes glyphs 1, 5, 9 and so on. No two
    // shares touch the same element, so no lock is needed.
    for (size_t i = k; i < glyphs.size(); i += threads) {
      Pending& b = glyphs[i];
      auto* info = static_cast<stbtt_fontinfo*>(info_[b.face]);
      b.sdf = stbtt_GetGlyphSDF(info, scale_[b.face], int(b.index), kPadding, (unsigned char)onEdge,
                                distScale, &b.w, &b.h, &b.xo, &b.yo);
    }
  };
  std::vector<std::thread> pool;
  unsigned started = 1;
  try {
    for (; started < threads; ++started) pool.emplace_back(work, started);
  } catch (const std::system_error&) {
    // no more threads to be had: this one does the rest
  }
  // If only share 1 got a thread out of 4, started is 2 and this thread does shares 2 and 3, then
  // its own share 0.
  for (unsigned k = started; k < threads; ++k) work(k);
  work(0);
  for (auto& t : pool) t.join();
  for (Pending& b : glyphs) place(b);
}

void FontAtlas::place(Pending& b) {
  Glyph g;
  int w = b.w, h = b.h;
  if (b.sdf && w > 0 && h > 0) {
    if (penX_ + w + 1 > width_) {
      penX_ = 1;
      penY_ += rowH_ + 1;
      rowH_ = 0;
    }
    while (penY_ + h + 1 > height_) {  // full: grow the atlas downwards
      // Only the height doubles, so pixels already written keep their offsets in the array. A v of
      // 0.5 in 1024 rows is row 512, which is 0.25 in 2048. Pointers returned by glyph() see the
      // new values, but copied coordinates go stale.
      height_ *= 2;
      pixels_.resize(size_t(width_) * size_t(height_), 0);
      // earlier uv's were relative to the old height
      for (auto& [k, gl] : glyphs_) {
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
  b.sdf = nullptr;
  // A glyph without a bitmap is stored too, with size 0, so that a space is not baked again at
  // each lookup.
  glyphs_[key(b.face, b.index)] = g;
  changed_ = true;
}

const FontAtlas::Glyph* FontAtlas::glyph(uint8_t face, uint32_t index) {
  if (face >= FontMetrics::kFaces || !info_[face]) return nullptr;
  auto it = glyphs_.find(key(face, index));
  if (it == glyphs_.end()) {
    std::vector<Pending> one{{face, index}};
    bake(one, 1);
    it = glyphs_.find(key(face, index));
  }
  return it->second.size.x > 0 ? &it->second : nullptr;
}

}  // namespace cb::render
