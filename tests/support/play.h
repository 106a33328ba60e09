#pragma once
// Runs the citybus program as a test drives it: headless, with its own save data, a trace and
// (if given) a script, and hands back the exit status, what it printed and the trace lines.
#include <filesystem>
#include <string>

#include "support/run.h"
#include "support/scratch.h"
#include "support/trace.h"

namespace cbtest {

struct Played : Ran {
  TraceLines trace;
  std::filesystem::path dir;  // the run's folder: data/, trace.jsonl, stdout.txt, stderr.txt
};

// `name` names the run's scratch folder ("play-NAME"); `script` is the text of a script.
inline Played play(const std::string& exe, const std::string& args, const std::string& name,
                   const std::string& script = "") {
  Played r;
  r.dir = scratchDir("play-" + name);
  std::string cmd = exe + " --headless " + args + " --data-dir " + (r.dir / "data").string() + " --trace " +
                    (r.dir / "trace.jsonl").string();
  if (!script.empty()) cmd += " --script " + writeFile(r.dir / "play.script", script);
  static_cast<Ran&>(r) = runProgram(cmd, r.dir);
  r.trace = readTrace(r.dir / "trace.jsonl");
  return r;
}

}  // namespace cbtest
