#include "platform/render/profile.h"

#include <epoxy/gl.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace cb::render::profile {

namespace {

using clock = std::chrono::steady_clock;

struct Stage {
  const char* name = nullptr;
  double total = 0;
  double counts[4] = {};  // samples passed, fragment shader runs, vertex shader runs, triangles
};

// What the fragment count asks the driver for; the last three need ARB_pipeline_statistics_query.
const GLenum kQueries[4] = {GL_SAMPLES_PASSED, GL_FRAGMENT_SHADER_INVOCATIONS_ARB,
                            GL_VERTEX_SHADER_INVOCATIONS_ARB, GL_CLIPPING_INPUT_PRIMITIVES_ARB};

struct State {
  bool on = false;
  bool counting = false;  // fragments too: one samples-passed query a stage
  GLuint queries[4] = {};
  int kinds = 0;  // how many of kQueries the driver answers
  bool queryOpen = false;
  double screen = 1;  // pixels of the window, the unit fragments are counted in
  Stage stages[24];
  int count = 0;
  int frames = 0;
  clock::time_point last = clock::now();
  State() {
    const char* e = std::getenv("CITYBUS_RENDER_PROFILE");
    on = e && *e && std::strcmp(e, "0") != 0;
    counting = on && std::strcmp(e, "fragments") == 0;
#ifdef __EMSCRIPTEN__
    counting = false;  // WebGL2 has neither samples-passed nor pipeline-statistics queries
#endif
  }
};

State& state() {
  static State s;
  return s;
}

// Seconds since the process started (its start time from /proc, on the boot-time clock).
double sinceProcessStart() {
  static double startSec = [] {
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1.0;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1.0;
    // field 22 (starttime) counts from field 3, right after the name
    int field = 2;
    for (; *p && field < 22; ++p)
      if (*p == ' ') ++field;
    return double(std::strtoull(p, nullptr, 10)) / double(sysconf(_SC_CLK_TCK));
  }();
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9 - startSec;
}

}  // namespace

bool enabled() { return state().on; }

void mark(const char* name) {
  State& s = state();
  if (!s.on) return;
  double counts[4] = {};
  if (s.counting) {
    // the stage's queries end here and the next ones start
    if (!s.queries[0]) {
      glGenQueries(4, s.queries);
      s.kinds = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query") ? 4 : 1;
    }
    for (int k = 0; k < s.kinds; ++k) {
      if (s.queryOpen) {
        glEndQuery(kQueries[k]);
        GLuint n = 0;
        glGetQueryObjectuiv(s.queries[k], GL_QUERY_RESULT, &n);
        counts[k] = double(n);
      }
      glBeginQuery(kQueries[k], s.queries[k]);
    }
    s.queryOpen = true;
  }
  glFinish();
  auto now = clock::now();
  double dt = std::chrono::duration<double>(now - s.last).count();
  s.last = now;
  for (int i = 0; i < s.count; ++i)
    if (std::strcmp(s.stages[i].name, name) == 0) {
      s.stages[i].total += dt;
      for (int k = 0; k < 4; ++k) s.stages[i].counts[k] += counts[k];
      return;
    }
  if (s.count < 24) s.stages[s.count++] = {name, dt, {counts[0], counts[1], counts[2], counts[3]}};
}

void setScreen(int width, int height) { state().screen = std::max(1.0, double(width) * double(height)); }

void endFrame() {
  State& s = state();
  if (!s.on) return;
  mark("(between frames)");
  static bool first = true;
  if (++s.frames < 120 && !first) return;
  first = false;
  double sum = 0;
  for (int i = 0; i < s.count; ++i) sum += s.stages[i].total;
  std::fprintf(stderr, "render-profile: %d frames, %.2f ms a frame:", s.frames, sum * 1000.0 / s.frames);
  for (int i = 0; i < s.count; ++i) {
    std::fprintf(stderr, " %s %.2f", s.stages[i].name, s.stages[i].total * 1000.0 / s.frames);
    s.stages[i].total = 0;
  }
  if (s.counting) {
    // fragments in screens' worth: 0.40 = as many as 40 % of the window's pixels
    // (fragments passed / shaded, in screens; thousands of vertices and of triangles)
    double all = 0;
    std::fprintf(stderr,
                 "\nrender-profile: a frame's fragments passed/shaded in screens, k vertices/triangles:");
    for (int i = 0; i < s.count; ++i) {
      Stage& st = s.stages[i];
      double f = st.counts[0] / s.frames / s.screen;
      if (st.counts[0] + st.counts[1] + st.counts[2] > 0)
        std::fprintf(stderr, " %s %.3f/%.3f %.1f/%.1f", st.name, f, st.counts[1] / s.frames / s.screen,
                     st.counts[2] / s.frames / 1000.0, st.counts[3] / s.frames / 1000.0);
      if (std::strcmp(st.name, "shadow") != 0) all += f;
      for (double& c : st.counts) c = 0;
    }
    std::fprintf(stderr, " (passed, all but the shadow map: %.3f)", all);
  }
  std::fprintf(stderr, "\n");
  s.frames = 0;
}

void startup(const char* what) {
  State& s = state();
  if (!s.on) return;
  // Steps may come from a loading thread too. Each one also restarts the stage clock, so the
  // first frame's "game" stage is that frame's own work, not the whole start-up before it.
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  std::fprintf(stderr, "render-profile: start-up %7.1f ms  %s\n", sinceProcessStart() * 1000.0, what);
  s.last = clock::now();
}

}  // namespace cb::render::profile
