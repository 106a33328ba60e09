// Bytes -> a recording, read as --replay reads it: the head, the save data it starts from and
// every frame's inputs (queued, not played: the reader is what is under test).
#include <memory>
#include <string>

#include "autoplay/replay.h"
#include "common.h"
#include "runtime/runtime.h"

namespace {
std::unique_ptr<cb::Runtime> makeRuntime() {
  cb::RuntimeOptions o;
  o.headless = true;
  o.memoryPrefs = true;
  o.quiet = true;
  o.contentDir = fuzz::contentDir().string();
  return std::make_unique<cb::Runtime>(o);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh game now and then, so that what replays restore into the store does not pile up.
  static std::unique_ptr<cb::Runtime> rt;
  static int uses = 0;
  if (!rt || ++uses % 200 == 0) {
    rt.reset();
    rt = makeRuntime();
  }
  auto path = fuzz::writeScratch("fuzz.rec", data, size).string();
  try {
    cb::RuntimeOptions o;
    cb::Replayer::prepare(o, path);
    cb::Replayer replay(*rt, path);
    double dt = 0;
    for (int n = 0; n < 100000 && replay.next(dt); ++n) {}
  } catch (const cb::ContentError&) {
  } catch (const std::exception&) {
    // main() ends with exit 2 and the message for these too
  }
  return 0;
}
