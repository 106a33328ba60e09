// The sky: its light for the programs that draw it or are lit by it, and Low's bake of it into
// a cube map.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/render/gl_util.h"
#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace cb {

// Low's sky: the sky program drawn once into the six faces of a cube map, again only when the
// scene's sky changes; each frame then looks the sky up along the view.
bool Renderer::bakeSky(const glm::vec3& sun, const glm::vec3& zen, const glm::vec3& hor,
                       const glm::vec3& ambG) {
  if (skyCubeFailed_) return false;
  if (!skyLowProg_) {
    std::string error;
    skyLowProg_ =
        gl::buildProgram("sky-cube", render::shaders::kSkyVertex, render::shaders::kSkyCubeFragment, &error);
    if (!skyLowProg_) {
      std::fprintf(stderr, "render: %s (the sky drawn as in High)\n", error.c_str());
      skyCubeFailed_ = true;
      return false;
    }
    skuLow_ = skyUniforms(skyLowProg_);
    glUseProgram(skyLowProg_);
    glUniform1i(gl::uniform(skyLowProg_, "uSky"), 3);
  }
  glm::vec3 key[] = {sun, zen, hor, ambG, settings.sunColor, glm::vec3(settings.clouds ? 1.f : 0.f)};
  if (skyCube_ && std::equal(std::begin(key), std::end(key), skyKey_)) return true;
  std::copy(std::begin(key), std::end(key), skyKey_);
  const int n = 256;
  GLint fbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  if (!skyCube_) {
    glGenTextures(1, &skyCube_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, skyCube_);
    for (int f = 0; f < 6; ++f)
      glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA8, n, n, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
      glTexParameteri(GL_TEXTURE_CUBE_MAP, w, GL_CLAMP_TO_EDGE);
  }
  GLuint cubeFbo = 0;
  glGenFramebuffers(1, &cubeFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, cubeFbo);
  glViewport(0, 0, n, n);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProg_);
  setSkyUniforms(sku_, glm::vec3(0.f), sun, zen, hor, ambG);
  glBindVertexArray(skyVao_);
  // the faces as a cube map lays them out
  const glm::vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const glm::vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
  glm::mat4 proj = glm::perspective(glm::radians(90.f), 1.f, 0.1f, 10.f);
  for (int f = 0; f < 6; ++f) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f),
                           skyCube_, 0);
    glm::mat4 inv = glm::inverse(proj * glm::lookAt(glm::vec3(0.f), dirs[f], ups[f]));
    glUniformMatrix4fv(sku_.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
  glDeleteFramebuffers(1, &cubeFbo);
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  return true;
}

// The sky's light for the program in use (the view's sky, and the cube map's bake of it).
void Renderer::setSkyUniforms(const SkyUniforms& u, const glm::vec3& eye, const glm::vec3& sun,
                              const glm::vec3& zen, const glm::vec3& hor, const glm::vec3& ambG) {
  glUniform3fv(u.camPos, 1, glm::value_ptr(eye));
  glUniform3fv(u.sunDir, 1, glm::value_ptr(sun));
  glUniform3fv(u.sunColor, 1, glm::value_ptr(settings.sunColor));
  glUniform3fv(u.skyZen, 1, glm::value_ptr(zen));
  glUniform3fv(u.skyHor, 1, glm::value_ptr(hor));
  glUniform3fv(u.ambGround, 1, glm::value_ptr(ambG));
  glUniform1f(u.clouds, settings.clouds ? 1.f : 0.f);
}

Renderer::SkyUniforms Renderer::skyUniforms(GLuint p) {
  auto U = [p](const char* n) { return gl::uniform(p, n); };
  return {U("uInvViewProj"), U("uCamPos"), U("uSunDir"),    U("uSunColor"),
          U("uSkyZen"),      U("uSkyHor"), U("uAmbGround"), U("uClouds")};
}

}  // namespace cb
