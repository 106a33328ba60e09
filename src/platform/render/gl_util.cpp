/*
 * Builds GL programs from a vertex and a fragment source, optionally keeping the linked binaries
 * on disk. A build first looks for a file under a hash of the driver, the dialect and both
 * sources; without a usable one it compiles, links and stores the result. The dialect, cache
 * folder, driver string and counters are file-level state shared by these steps without locks.
 * Choose the dialect and the cache folder before the first build, on the thread that holds the GL
 * context.
 */
#include "platform/render/gl_util.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace cb::gl {

namespace {

// ES fragment shaders have no default precision for float or for shadow samplers, so these lines
// are required there. Desktop GLSL accepts them without effect.
const char* kPrecision =
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";
#ifdef __EMSCRIPTEN__
Dialect gDialect = Dialect::Es300;  // WebGL2 takes ES shaders only
#else
Dialect gDialect = Dialect::Core330;
#endif
// Empty means the cache is off.
std::filesystem::path gCacheDir;
std::string gDriver;  // vendor, renderer and version: a binary only fits the driver that made it
ProgramCacheStats gCacheStats;

const char* versionLine() { return gDialect == Dialect::Es300 ? "#version 300 es\n" : "#version 330 core\n"; }

// Passing an earlier result as h continues that hash, so several pieces can be hashed as one
// stream.
uint64_t fnv1a(const void* data, size_t n, uint64_t h = 14695981039346656037ull) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// A cache file: magic, the key it was stored under, the binary's format, length and checksum,
// then the binary.
constexpr char kMagic[8] = {'C', 'B', 'P', 'R', 'O', 'G', '1', '\0'};
// Copied to and from disk as raw memory: 8 + 8 + 4 + 4 + 8 = 32 bytes, with no padding between the
// fields. A changed layout needs a new kMagic, or old files would be read into the wrong fields.
struct CacheHeader {
  char magic[8];
  uint64_t key;
  uint32_t format;
  uint32_t length;
  uint64_t checksum;
};

uint64_t cacheKey(const char* vertex, const char* fragment) {
  uint64_t h = fnv1a(gDriver.data(), gDriver.size());
  // The two separator bytes mark where each source begins, so moving text from the end of one
  // shader to the start of the next changes the key.
  for (const char* part : {versionLine(), "\x01", vertex, "\x02", fragment})
    h = fnv1a(part, std::strlen(part), h);
  return h;
}

std::filesystem::path cacheFile(uint64_t key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(key));
  return gCacheDir / name;
}

// Returns 0 when there is nothing usable. A file that does not exist is a plain miss and is not
// counted as rejected.
GLuint loadCached(uint64_t key) {
  std::error_code ec;
  auto path = cacheFile(key);
  if (!std::filesystem::exists(path, ec)) return 0;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CacheHeader h{};
  bool ok = bytes.size() >= sizeof h;
  if (ok) std::memcpy(&h, bytes.data(), sizeof h);
  // The order matters: ok already implies a full header, so the size subtraction cannot wrap
  // around. The exact length match catches files cut short, and the checksum catches altered
  // bytes.
  ok = ok && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.key == key &&
       bytes.size() - sizeof h == h.length && h.length > 0 &&
       fnv1a(bytes.data() + sizeof h, h.length) == h.checksum;
  GLuint p = 0;
  if (ok) {
    p = glCreateProgram();
    glProgramBinary(p, GLenum(h.format), bytes.data() + sizeof h, GLsizei(h.length));
    // A driver may refuse a binary even when the file is intact, and it reports that through the
    // link status.
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
      glDeleteProgram(p);
      p = 0;
    }
  }
  if (!p) {
    ++gCacheStats.rejected;
    std::filesystem::remove(path, ec);  // built afresh and stored again below
    return 0;
  }
  ++gCacheStats.loaded;
  return p;
}

void store(uint64_t key, GLuint p) {
  GLint length = 0;
  glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<char> bytes(sizeof(CacheHeader) + size_t(length));
  GLenum format = 0;
  GLsizei got = 0;
  glGetProgramBinary(p, length, &got, &format, bytes.data() + sizeof(CacheHeader));
  // The driver may write fewer bytes than it announced; the header records the real count and the
  // buffer is trimmed to it below.
  if (got <= 0) return;
  CacheHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = key;
  h.format = format;
  h.length = uint32_t(got);
  h.checksum = fnv1a(bytes.data() + sizeof h, size_t(got));
  std::memcpy(bytes.data(), &h, sizeof h);
  bytes.resize(sizeof h + size_t(got));
  // written aside and renamed: another run never reads half a file
  std::error_code ec;
  std::filesystem::create_directories(gCacheDir, ec);
  auto path = cacheFile(key);
  // The process id keeps two runs that store the same program from writing to one temporary file.
  auto tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(tmp, ec);
      return;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec)
    std::filesystem::remove(tmp, ec);
  else
    ++gCacheStats.stored;
}

GLuint compile(GLenum kind, const char* name, const char* src, std::string* error) {
  GLuint s = glCreateShader(kind);
  // GL joins the three strings in order, and the version directive has to come before everything
  // else.
  const char* parts[3] = {versionLine(), kPrecision, src};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so that an empty log still reads as a valid empty string.
    std::vector<char> log(size_t(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    if (error)
      *error =
          std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Affects later builds only. The version line is part of the cache key, so the two dialects never
// share a file.
void setDialect(Dialect d) { gDialect = d; }

void setProgramCache(const std::string& dir) {
  // Switched off first, so each early return below leaves the cache disabled.
  gCacheDir.clear();
  if (dir.empty()) return;
  // epoxy gives the version as major * 10 + minor, so 41 is OpenGL 4.1, where program binaries
  // became core.
  if (epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_get_program_binary")) return;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  // A driver can offer the calls and still support no binary format.
  if (formats <= 0) return;
  gDriver.clear();
  for (GLenum e : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
    const char* v = reinterpret_cast<const char*>(glGetString(e));
    gDriver += v ? v : "";
    gDriver += '\n';
  }
  // Set last, so a folder in place means gDriver is already filled in for cacheKey.
  gCacheDir = dir;
}

const ProgramCacheStats& programCacheStats() { return gCacheStats; }

GLuint buildProgram(const char* name, const char* vertex, const char* fragment, std::string* error) {
  const bool cached = !gCacheDir.empty();
  const uint64_t key = cached ? cacheKey(vertex, fragment) : 0;
  if (cached)
    if (GLuint p = loadCached(key)) return p;
  GLuint vs = compile(GL_VERTEX_SHADER, name, vertex, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, name, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // The hint takes effect at the next link, so it has to be set before glLinkProgram.
  if (cached) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(p);
  // Detached, the shader objects go at once with their compiled code: a linked program needs
  // them no more.
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(size_t(std::max(len, 1)));
    glGetProgramInfoLog(p, len, nullptr, log.data());
    if (error) *error = std::string(name) + " program: " + log.data();
    glDeleteProgram(p);
    return 0;
  }
  // Only a program that linked gets here. A failed store goes unreported, as the program is usable
  // anyway.
  if (cached) store(key, p);
  return p;
}

}  // namespace cb::gl
