#pragma once
// Module storage: the data path, file I/O with atomic replace, preferences, JSON. Uses core (log)
// and math.
// Whole-file reads and crash-safe whole-file writes.
//
// A write never changes the existing file in place: the bytes go to a temporary file in the same
// directory ("<name>.tmp-XXXXXX"), which is flushed to the disk and then renamed over the target,
// and the directory itself is flushed so the rename survives a power cut. A failed write removes
// its temporary file and leaves the old file as it was. A failed flush of the directory after
// the rename is only a warning: the new file is in place and complete, only the name change
// could still be lost to a power cut. Errors are std::system_error carrying the
// POSIX error code (ENOSPC, EDQUOT, EACCES, ...), with the path in the message.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

class FileIO {
 public:
  // The steps of a replacing write, of reading a file and of a journal write; a fault injector
  // can fail any of them.
  enum class WriteStage {
    Create,
    Write,
    Sync,
    Link,
    Rename,
    SyncDirectory,
    Open,          // opening a file for reading (also a journal for writing)
    Read,          // reading its content
    JournalWrite,  // writing a record into a journal slot
    JournalSync,   // flushing it
  };
  // Returns 0 to let the step run, or an errno value to fail it with.
  using FaultInjector = std::function<int(WriteStage stage, const std::string& path)>;
  // Power-cut simulation for tests: given the path and size of a data write (Write or
  // JournalWrite), returns how many of its bytes reach the file; when fewer than all, the write
  // stops there and fails with EIO, as if the power went at that byte.
  using WriteLimiter = std::function<std::size_t(const std::string& path, std::size_t size)>;

  // True for an existing regular file (or a link to one).
  static bool Exists(const std::string& path);
  // What stands at a path: nothing, a regular file (or a link to one), or something that cannot
  // be read as a file (a directory, a device, a FIFO, a path that cannot be looked at). For the
  // last kind `why` receives the cause.
  enum class Kind { Missing, File, Other };
  static Kind KindOf(const std::string& path, std::string* why = nullptr);

  // The whole file as UTF-8 text; a leading byte-order mark is skipped. Fails with EILSEQ when
  // the content is not valid UTF-8.
  static std::string ReadAllText(const std::string& path);
  static std::vector<std::uint8_t> ReadAllBytes(const std::string& path);

  // Replaces the file atomically (see above). Text is written as given: UTF-8, no byte-order mark.
  static void WriteAllText(const std::string& path, std::string_view text);
  static void WriteAllBytes(const std::string& path, std::span<const std::uint8_t> bytes);

  // The replacing write behind the two above. When keepPreviousAs is not empty and the target
  // exists, the old content stays reachable under that name (a hard link, so no copy), swapped
  // in atomically just before the new content takes the target's name.
  static void Replace(const std::string& path, std::string_view bytes,
                      const std::string& keepPreviousAs = "");

  // rename(2) plus a flush of the directory.
  static void Rename(const std::string& from, const std::string& to);
  // Renames a damaged file to a free "<path>.damaged-<UTC time>[-n]" name (never over another
  // file) and returns that name.
  static std::string MoveAside(const std::string& path);
  // Removes a file; false when there was none.
  static bool Remove(const std::string& path);

  // Deletes the temporary files that interrupted writes of files whose name starts with
  // `prefix` left in the directory (all of them for an empty prefix); returns how many. Call it
  // only for files that nothing else is writing at the time.
  static int RemoveStaleTemporaries(const std::string& directory, std::string_view prefix = "");
  static bool IsTemporaryName(std::string_view fileName);

  static bool IsValidUtf8(std::string_view text);

  // Test hook: consulted before every step of a replacing write. Pass {} to remove it.
  static void SetFaultInjector(FaultInjector injector);
  static void SetWriteLimiter(WriteLimiter limiter);

  // For the journal and other writers of this module: the injected fault for a step (0: none),
  // and a full write of the bytes at an offset (-1: at the file position) that honours the
  // write limiter. Both throw std::system_error naming `path`.
  static int InjectedFault(WriteStage stage, const std::string& path);
  static void WriteAt(int fd, std::string_view bytes, long long offset, const std::string& path);
};

}  // namespace tl
