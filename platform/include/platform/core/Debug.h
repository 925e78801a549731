#pragma once
// The engine's log: three levels, a default sink on standard error ("LEVEL: text") and any
// number of extra sinks (tests capture lines through LogCapture).
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "INFO", "WARNING", "ERROR"

class Debug {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  // The standard-error sink; tests and the headless driver may silence it.
  static void SetConsoleEnabled(bool enabled);
  static bool ConsoleEnabled();
};

// Records every line written while it lives.
class LogCapture {
 public:
  struct Entry {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool silenceConsole = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Entry>& Entries() const { return entries_; }
  std::size_t Count(LogLevel level) const;
  std::size_t Count(LogLevel level, std::string_view text) const;
  bool Contains(std::string_view fragment) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
  mutable std::mutex mutex_;
  int id_;
  bool restoreConsole_;
};

}  // namespace tl
