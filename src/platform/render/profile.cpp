#include "platform/render/profile.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace cb::render::profile {

namespace {

using clock = std::chrono::steady_clock;

struct Stage {
  const char* name = nullptr;
  double total = 0;
};

struct State {
  bool on = false;
  Stage stages[24];
  int count = 0;
  int frames = 0;
  clock::time_point last = clock::now();
  State() {
    const char* e = std::getenv("CITYBUS_RENDER_PROFILE");
    on = e && *e && std::strcmp(e, "0") != 0;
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
  glFinish();
  auto now = clock::now();
  double dt = std::chrono::duration<double>(now - s.last).count();
  s.last = now;
  for (int i = 0; i < s.count; ++i)
    if (std::strcmp(s.stages[i].name, name) == 0) {
      s.stages[i].total += dt;
      return;
    }
  if (s.count < 24) s.stages[s.count++] = {name, dt};
}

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
