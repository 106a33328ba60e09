#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/text_layout.h"

namespace cb::render {

// The glyphs of the interface's faces (FontMetrics: DejaVu regular and bold, Noto Sans
// Devanagari regular and bold) baked as signed distance fields into one atlas, so text stays
// sharp at every size the interface scales it to. Glyphs are keyed by face and glyph index, as
// HarfBuzz's shaping gives them: the Latin set is baked at load, any other glyph the first time
// it is drawn (the atlas then says it changed, and grows downwards when full).
class FontAtlas {
 public:
  struct Glyph {
    glm::vec2 uv0{0.f}, uv1{0.f};  // atlas coordinates
    glm::vec2 offset{0.f};         // top-left of the bitmap from the pen, at bake size (y down)
    glm::vec2 size{0.f};           // bitmap size at bake size
  };

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Loads the faces (FontMetrics::load) from `dir` ("" = $CB_FONT_DIR, then the system's
  // folders) and bakes the Latin set. False with a message when DejaVu cannot be read.
  bool load(const std::string& dir, std::string* error);

  static constexpr float kBakeSize = FontMetrics::kBakeSize;  // em size in pixels glyphs are baked at
  static constexpr int kPadding = 5;

  const FontMetrics& metrics() const { return metrics_; }
  // The glyph of a shaped run, baked now if it is new (null for an empty glyph such as a space).
  const Glyph* glyph(uint8_t face, uint32_t index);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<unsigned char>& pixels() const { return pixels_; }
  // The atlas changed since the last call (new glyphs): the GPU's copy needs the pixels again.
  bool takeChanged() {
    bool c = changed_;
    changed_ = false;
    return c;
  }

 private:
  struct Pending {
    uint8_t face = 0;
    uint32_t index = 0;
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* sdf = nullptr;
  };
  void bake(std::vector<Pending>& glyphs, unsigned threads);
  void place(Pending& p);

  FontMetrics metrics_;
  void* info_[FontMetrics::kFaces] = {};  // stbtt_fontinfo of each face loaded
  float scale_[FontMetrics::kFaces] = {};
  std::unordered_map<uint32_t, Glyph> glyphs_;  // face << 24 | glyph index
  int width_ = 1024, height_ = 1024;
  std::vector<unsigned char> pixels_;
  int penX_ = 1, penY_ = 1, rowH_ = 0;
  bool changed_ = true;
};

// UTF-8 to code points; invalid bytes read as U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view s);

}  // namespace cb::render
