/*
 * Sends log messages to stderr and to registered sink callbacks. The sinks and the console switch
 * sit in one process-wide state behind a mutex, and messages of all levels go through Write.
 * LogCapture builds on this: it registers itself as a sink while it lives, records what arrives,
 * and can mute the console meanwhile.
 */
#include "platform/core/Debug.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace tl {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Debug::Sink>> sinks;
  int nextId = 1;
  bool console = true;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

void Debug::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  std::vector<Sink> sinks;
  bool console;
  {
    // Take a snapshot and call the sinks after unlocking, so that a sink may log, add or remove
    // sinks without deadlock. A sink added by another sink misses the message being delivered.
    std::lock_guard lock(s.mutex);
    console = s.console;
    sinks.reserve(s.sinks.size());
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
  }
  if (console) {
    // The view need not end in a null character, so its length is passed as the precision, which
    // printf expects as an int.
    std::fprintf(stderr, "%s: %.*s\n", LogLevelName(level), static_cast<int>(text.size()),
                 text.data());
  }
  for (auto& sink : sinks) sink(level, text);
}

int Debug::AddSink(Sink sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Ids only count up, so removing the same id twice cannot hit a sink added later.
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Debug::RemoveSink(int id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Debug::SetConsoleEnabled(bool enabled) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.console = enabled;
}

bool Debug::ConsoleEnabled() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.console;
}

LogCapture::LogCapture(bool silenceConsole) : restoreConsole_(false) {
  // Remember the console only if this capture switched it off: a nested capture then leaves it
  // muted for the outer one.
  if (silenceConsole && Debug::ConsoleEnabled()) {
    Debug::SetConsoleEnabled(false);
    restoreConsole_ = true;
  }
  // The sink holds this, so the capture must stay at its address until the destructor removes the
  // sink.
  id_ = Debug::AddSink([this](LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  Debug::RemoveSink(id_);
  if (restoreConsole_) Debug::SetConsoleEnabled(true);
}

std::size_t LogCapture::Count(LogLevel level) const {
  std::size_t n = 0;
  for (auto& e : entries_) n += e.level == level;
  return n;
}

// Compares the whole text, whereas Contains accepts a fragment at any level.
std::size_t LogCapture::Count(LogLevel level, std::string_view text) const {
  std::size_t n = 0;
  for (auto& e : entries_) n += (e.level == level && e.text == text);
  return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (auto& e : entries_)
    if (e.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace tl
