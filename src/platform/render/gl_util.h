#pragma once
#include <epoxy/gl.h>

#include <string>

namespace cb::gl {

// Compiles and links a vertex + fragment program. GLSL is written once in the shared subset of
// "330 core" and "300 es"; the version line is added here. Returns 0 and fills `error` on failure.
GLuint buildProgram(const char* name, const char* vertex, const char* fragment, std::string* error);

// Uniform location by name, cached by the caller.
inline GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace cb::gl
