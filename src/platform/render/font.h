#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace cb::render {

// Glyphs of the two interface faces (regular, bold) baked once as signed distance fields into
// one atlas, so text stays sharp at every size the interface scales it to.
class FontAtlas {
 public:
  struct Glyph {
    glm::vec2 uv0{0.f}, uv1{0.f};  // atlas coordinates
    glm::vec2 offset{0.f};         // top-left of the bitmap from the pen, at bake size (y down)
    glm::vec2 size{0.f};           // bitmap size at bake size
    float advance = 0.f;           // at bake size
  };
  struct Face {
    std::vector<unsigned char> ttf;
    float ascent = 0, descent = 0, lineGap = 0;  // at bake size
    std::unordered_map<uint32_t, Glyph> glyphs;
    void* info = nullptr;  // stbtt_fontinfo
    float scale = 0;
  };

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Loads DejaVuSans.ttf and DejaVuSans-Bold.ttf from `dir` ("" = $CB_FONT_DIR, then the
  // system's DejaVu folder). False with a message when a face cannot be read.
  bool load(const std::string& dir, std::string* error);

  static constexpr float kBakeSize = 40.f;  // em size in pixels glyphs are baked at
  static constexpr int kPadding = 5;

  const Face& face(bool bold) const { return bold ? bold_ : regular_; }
  const Glyph* glyph(bool bold, uint32_t codepoint) const;
  float kerning(bool bold, uint32_t a, uint32_t b) const;  // at bake size
  float lineHeight(bool bold) const;                       // at bake size

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<unsigned char>& pixels() const { return pixels_; }
  // Lets the atlas bitmap go once it is on the GPU (1 MB); pixels() is empty after.
  void releasePixels() { std::vector<unsigned char>().swap(pixels_); }

 private:
  bool loadFace(Face& f, const std::string& path, std::string* error);
  void bake(Face& f);

  Face regular_, bold_;
  mutable std::unordered_map<uint64_t, float> kernCache_;  // the font's own lookup is slow
  int width_ = 1024, height_ = 1024;
  std::vector<unsigned char> pixels_;
  int penX_ = 1, penY_ = 1, rowH_ = 0;
};

// UTF-8 to code points; invalid bytes read as U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view s);

}  // namespace cb::render
