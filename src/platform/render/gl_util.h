#pragma once
#include <epoxy/gl.h>

#include <string>

namespace cb::gl {

// Compiles and links a vertex + fragment program. GLSL is written once in the shared subset of
// "330 core" and "300 es"; the version line is added here. Returns 0 and fills `error` on failure.
GLuint buildProgram(const char* name, const char* vertex, const char* fragment, std::string* error);

// Which version line shaders get: desktop "330 core" (default), or "300 es" to check that the
// shaders stay within OpenGL ES 3.0 (Mesa accepts ES shaders in a desktop context).
enum class Dialect { Core330, Es300 };
void setDialect(Dialect d);

// Linked programs are kept in `dir` between runs where the driver hands them out
// (GL_ARB_get_program_binary), so a start skips compiling and linking. Each file is named by
// a hash of the sources and the driver, and checked when read: a stale, foreign or damaged
// file is dropped and the program built from source again. "" turns the cache off (default).
// Call with the context current, before the first buildProgram.
void setProgramCache(const std::string& dir);
struct ProgramCacheStats {
  int loaded = 0, stored = 0, rejected = 0;
};
const ProgramCacheStats& programCacheStats();

// Uniform location by name, cached by the caller.
inline GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace cb::gl
