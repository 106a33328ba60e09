#include "platform/render/gl_util.h"

#include <vector>

namespace cb::gl {

namespace {

const char* kPrecision =
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";
Dialect gDialect = Dialect::Core330;

GLuint compile(GLenum kind, const char* name, const char* src, std::string* error) {
  GLuint s = glCreateShader(kind);
  const char* parts[3] = {gDialect == Dialect::Es300 ? "#version 300 es\n" : "#version 330 core\n", kPrecision, src};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(size_t(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    if (error)
      *error = std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
               " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

void setDialect(Dialect d) { gDialect = d; }

GLuint buildProgram(const char* name, const char* vertex, const char* fragment, std::string* error) {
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
  glLinkProgram(p);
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
  return p;
}

}  // namespace cb::gl
