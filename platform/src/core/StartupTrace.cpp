/*
 * Appends named monotonic timestamps to the file given by an environment variable, and records
 * nothing when that variable is unset or empty. The path is looked up once and kept, so later
 * changes to the environment have no effect.
 */
#include "platform/core/StartupTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tl::StartupTrace {
namespace {

const char* TracePath() {
  static const char* path = [] {
    const char* p = std::getenv("TIERLANE_STARTUP_TRACE");
    return p && *p ? p : nullptr;
  }();
  return path;
}

}  // namespace

bool Enabled() { return TracePath() != nullptr; }

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void Mark(const char* name) {
  const char* path = TracePath();
  if (!path) return;
  const long long now = NowNs();
  char line[160];
  const int n = std::snprintf(line, sizeof line, "%s %lld\n", name, now);
  if (n <= 0) return;
  // One append per mark: lines of threads and of the exec'ed program do not interleave.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // snprintf returns the length it wanted, so a line of 160 or more is cut to the 159 characters
  // held.
  const ssize_t written = ::write(fd, line, static_cast<std::size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
  (void)written;
  ::close(fd);
}

}  // namespace tl::StartupTrace
