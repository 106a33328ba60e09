#pragma once
// Runs a program the way a shell would, and hands back its exit status and what it printed.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace cbtest {

struct Ran {
  int status = -1;  // the exit status; -1 when it did not exit (a signal)
  std::string out, err;
};

// `command` is a shell command line; its output goes through files in `dir`, which stay for
// a look after a failure.
inline Ran runProgram(const std::string& command, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  int rc = std::system((command + " >" + out.string() + " 2>" + err.string() + " </dev/null").c_str());
  Ran r;
  r.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

}  // namespace cbtest
