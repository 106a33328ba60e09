#pragma once
// The browser build's stand-in for libepoxy: WebGL2 through Emscripten's OpenGL ES 3.0 headers
// (SDL finds the functions). It answers the few libepoxy queries the renderer asks.
#include <GLES3/gl3.h>
// (after gl3.h, whose types it uses)
#include <GLES2/gl2ext.h>

// The extensions header needs the core header's types first.
#include <GLES2/gl2ext.h>

#include <cstring>

// WebGL2 is OpenGL ES 3.0.
inline int epoxy_gl_version() { return 30; }
inline bool epoxy_has_gl_extension(const char* name) {
  const GLubyte* all = glGetString(GL_EXTENSIONS);
  return all && name && std::strstr(reinterpret_cast<const char*>(all), name) != nullptr;
}

// Names of desktop queries the profiler asks for; WebGL2 answers none of them, and the
// profiler does not count fragments there.
#ifndef GL_SAMPLES_PASSED
#define GL_SAMPLES_PASSED 0x8914
#endif
#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif
#ifndef GL_VERTEX_SHADER_INVOCATIONS_ARB
#define GL_VERTEX_SHADER_INVOCATIONS_ARB 0x82F0
#endif
#ifndef GL_CLIPPING_INPUT_PRIMITIVES_ARB
#define GL_CLIPPING_INPUT_PRIMITIVES_ARB 0x82F6
#endif
