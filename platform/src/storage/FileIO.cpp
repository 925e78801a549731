/*
 * Reads and writes whole files so that a crash or a full disk does not leave a half-written one
 * under the real name. Replace does the main work: it writes a temporary file beside the target,
 * flushes it, renames it over the target and then flushes the directory. Errors are thrown as
 * std::system_error with the errno, though a few steps after the rename merely warn. A fault
 * injector and a write limiter, both under one mutex, can make chosen steps fail as a broken disk
 * would. Leftover temporaries are recognised by their name and can be removed later.
 */
#include "platform/storage/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <system_error>

#include "platform/core/Debug.h"

namespace tl {
namespace {

// Replace builds names from this marker and length and IsTemporaryName recognises them by both, so
// leftovers of an earlier form would no longer be found after a change.
constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::size_t kTempRandomLength = 6;  // mkstemp's XXXXXX

std::mutex& InjectorMutex() {
  static std::mutex m;
  return m;
}
FileIO::FaultInjector& Injector() {
  static FileIO::FaultInjector injector;
  return injector;
}
FileIO::WriteLimiter& Limiter() {
  static FileIO::WriteLimiter limiter;
  return limiter;
}

// errno of an injected fault for this step, 0 when none.
int Injected(FileIO::WriteStage stage, const std::string& path) {
  // The injector runs while the mutex is held, so it must not call back into functions here that
  // take the same mutex, such as SetFaultInjector or WriteAt.
  std::lock_guard lock(InjectorMutex());
  auto& f = Injector();
  return f ? f(stage, path) : 0;
}

[[noreturn]] void Fail(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

// Six letters or digits, as mkstemp would choose.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One generator per thread, so no lock is needed.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string s(kTempRandomLength, 'A');
  // The -1 leaves out the string's closing zero byte.
  for (auto& c : s) c = kChars[rng() % (sizeof kChars - 1)];
  return s;
}

void WriteFully(int fd, std::string_view bytes, const std::string& path) {
  // The offset -1 means writing at the descriptor's current position.
  FileIO::WriteAt(fd, bytes, -1, path);
}

std::string DirectoryOf(const std::string& path) {
  // "a.txt" gives ".", "/a" gives "/" and "/x/y" gives "/x".
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Sole owner of a descriptor, closed on scope exit so that a throw leaks none. Copying is
// forbidden because two owners would close the same number twice, perhaps after it was given to
// another file.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error of close(2).
  int Close() {
    int rc = ::close(fd_);
    // Cleared even when close fails: on Linux the descriptor is released anyway, and a second
    // close could hit a newer file.
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

void SyncDirectory(const std::string& dir) {
  if (int err = Injected(FileIO::WriteStage::SyncDirectory, dir))
    Fail(err, "cannot flush directory '" + dir + "'");
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) Fail(errno, "cannot open directory '" + dir + "'");
  // Some file systems cannot flush a directory and answer EINVAL, which is not counted as a
  // failure.
  if (::fsync(fd.get()) != 0 && errno != EINVAL)
    Fail(errno, "cannot flush directory '" + dir + "'");
}

// After a rename that succeeded the new name is in place; a directory that cannot be flushed
// only leaves the rename exposed to a power cut, which is worth a warning, not a failed write.
void SyncDirectoryAfterRename(const std::string& dir) {
  try {
    SyncDirectory(dir);
  } catch (const std::system_error& e) {
    Debug::LogWarning(std::string(e.what()) + ": " + e.code().message() +
                      " (the file is written; the change of name may not survive a power cut)");
  }
}

std::string ReadAll(const std::string& path) {
  if (int err = Injected(FileIO::WriteStage::Open, path)) Fail(err, "cannot open '" + path + "'");
  // O_NONBLOCK: a FIFO in the file's place must not hang the reader; it is refused below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) Fail(errno, "cannot open '" + path + "'");
  struct stat st {};
  // Asking the open descriptor, not the path, ensures that the file checked is the file read.
  if (::fstat(fd.get(), &st) != 0) Fail(errno, "cannot read '" + path + "'");
  if (S_ISDIR(st.st_mode)) Fail(EISDIR, "cannot read '" + path + "'");
  if (!S_ISREG(st.st_mode)) Fail(EINVAL, "'" + path + "' is not a regular file");
  if (int err = Injected(FileIO::WriteStage::Read, path)) Fail(err, "cannot read '" + path + "'");
  std::string out;
  // The size is just a hint for memory. The loop reads until end of file, so a file that grows or
  // reports size 0 is still read.
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the call before any data came; try again.
      if (errno == EINTR) continue;
      Fail(errno, "cannot read '" + path + "'");
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

bool FileIO::Exists(const std::string& path) {
  struct stat st {};
  // True for regular files and links that lead to one; a directory or FIFO counts as not existing
  // here.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileIO::Kind FileIO::KindOf(const std::string& path, std::string* why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Just ENOENT counts as missing. Another failure, such as a denied permission, comes back as
    // Other with its reason, so that a caller does not take an unreachable file for an absent one.
    // For Missing and File, why is left untouched.
    if (errno == ENOENT) return Kind::Missing;
    if (why) *why = std::strerror(errno);
    return Kind::Other;
  }
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (why) {
    if (S_ISDIR(st.st_mode))
      *why = "a directory stands in its place";
    else if (S_ISFIFO(st.st_mode))
      *why = "a FIFO stands in its place";
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
      *why = "a device stands in its place";
    else
      *why = "it is not a regular file";
  }
  return Kind::Other;
}

std::string FileIO::ReadAllText(const std::string& path) {
  std::string text = ReadAll(path);
  // Drops a UTF-8 byte order mark, so that parsers see the text's first real character.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (!IsValidUtf8(text)) Fail(EILSEQ, "'" + path + "' is not valid UTF-8 text");
  return text;
}

std::vector<std::uint8_t> FileIO::ReadAllBytes(const std::string& path) {
  std::string bytes = ReadAll(path);
  // Bytes come back as they are, without the mark removal and UTF-8 check of ReadAllText.
  return {bytes.begin(), bytes.end()};
}

void FileIO::WriteAllText(const std::string& path, std::string_view text) {
  Replace(path, text);
}

void FileIO::WriteAllBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  Replace(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void FileIO::Replace(const std::string& path, std::string_view bytes,
                     const std::string& keepPreviousAs) {
  // The temporary file goes into the target's own directory, because rename cannot cross file
  // systems. A throw before the rename leaves the target as it was.
  const std::string dir = DirectoryOf(path);
  std::string tmp = path + std::string(kTempMarker) + std::string(kTempRandomLength, 'X');
  std::string keepTmp;

  // Removes whatever temporary names this write created when it does not complete.
  struct Cleanup {
    // These point at the strings of Replace, not at copies, so clearing a string after its rename
    // also tells the destructor to leave that name alone.
    std::string* tmp = nullptr;
    std::string* keepTmp = nullptr;
    ~Cleanup() {
      if (tmp && !tmp->empty()) ::unlink(tmp->c_str());
      if (keepTmp && !keepTmp->empty()) ::unlink(keepTmp->c_str());
    }
  } cleanup;

  if (int err = Injected(WriteStage::Create, path))
    Fail(err, "cannot create a file beside '" + path + "'");
  // mkostemp writes the chosen letters over the X's in tmp itself, so tmp holds the real name from
  // here on.
  Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
  if (fd.get() < 0) Fail(errno, "cannot create a file beside '" + path + "'");
  // Armed after creation has succeeded, so that a name this write did not create is not unlinked.
  cleanup.tmp = &tmp;

  // Keep the permissions of the file being replaced (mkostemp creates it 0600).
  struct stat st {};
  // Remembered for the backup below as well: without a previous regular file there is nothing to
  // keep.
  const bool targetExists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (targetExists && (st.st_mode & 07777) != 0600) ::fchmod(fd.get(), st.st_mode & 07777);

  if (int err = Injected(WriteStage::Write, path)) Fail(err, "cannot write '" + path + "'");
  WriteFully(fd.get(), bytes, path);
  if (int err = Injected(WriteStage::Sync, path)) Fail(err, "cannot write '" + path + "'");
  // fdatasync also flushes the size, which is all the metadata needed to read the data back.
  if (::fdatasync(fd.get()) != 0) Fail(errno, "cannot write '" + path + "'");
  // Some file systems report a failed write as late as close, so this is checked while the old
  // file is still in place.
  if (int err = fd.Close()) Fail(err, "cannot write '" + path + "'");

  if (!keepPreviousAs.empty() && targetExists) {
    // A second name for the current content (a hard link, so no copy), put in place only once
    // the new content has taken the target's name.
    int err = Injected(WriteStage::Link, path);
    // Unlike mkostemp, link needs a free name chosen beforehand. EEXIST sets err back to 0 and
    // tries another suffix, up to 101 tries in all; other errors end the loop. An injected error
    // skips the loop and takes the same branches below as a real one.
    for (int attempt = 0; err == 0; ++attempt) {
      keepTmp = keepPreviousAs + std::string(kTempMarker) + RandomSuffix();
      if (::link(path.c_str(), keepTmp.c_str()) == 0) break;
      err = errno;
      keepTmp.clear();
      if (err == EEXIST && attempt < 100) err = 0;
    }
    if (err == EPERM || err == EXDEV || err == ENOTSUP || err == EMLINK) {
      // No hard links on this file system: copy the old content instead.
      keepTmp = keepPreviousAs + std::string(kTempMarker) + std::string(kTempRandomLength, 'X');
      Fd copy(::mkostemp(keepTmp.data(), O_CLOEXEC));
      if (copy.get() < 0) {
        keepTmp.clear();
        Fail(errno, "cannot keep a copy of '" + path + "'");
      }
      // Armed before the copying starts, so a copy that fails halfway is removed too.
      cleanup.keepTmp = &keepTmp;
      WriteFully(copy.get(), ReadAll(path), keepTmp);
      if (::fdatasync(copy.get()) != 0) Fail(errno, "cannot keep a copy of '" + path + "'");
      if (int cerr = copy.Close()) Fail(cerr, "cannot keep a copy of '" + path + "'");
    } else if (err != 0) {
      Fail(err, "cannot keep a copy of '" + path + "'");
    }
    cleanup.keepTmp = &keepTmp;
  }

  if (int err = Injected(WriteStage::Rename, path)) Fail(err, "cannot replace '" + path + "'");
  // rename replaces the target in one step: a reader opening the path gets the whole old file or
  // the whole new one.
  if (::rename(tmp.c_str(), path.c_str()) != 0) Fail(errno, "cannot replace '" + path + "'");
  // The temporary name no longer exists; an empty string stops Cleanup from unlinking it.
  tmp.clear();
  if (!keepTmp.empty()) {
    // The new content is in place; failing to rotate the old copy loses nothing of it.
    if (::rename(keepTmp.c_str(), keepPreviousAs.c_str()) == 0) {
      keepTmp.clear();
    } else {
      // keepTmp stays set here, so Cleanup removes the extra name on the way out.
      Debug::LogWarning("Could not keep the previous version of '" + path + "' as '" +
                        keepPreviousAs + "': " + std::strerror(errno));
    }
  }
  SyncDirectoryAfterRename(dir);
}

void FileIO::Rename(const std::string& from, const std::string& to) {
  // The injector is given the destination, not the source.
  if (int err = Injected(WriteStage::Rename, to))
    Fail(err, "cannot rename '" + from + "' to '" + to + "'");
  if (::rename(from.c_str(), to.c_str()) != 0)
    Fail(errno, "cannot rename '" + from + "' to '" + to + "'");
  SyncDirectoryAfterRename(DirectoryOf(to));
}

std::string FileIO::MoveAside(const std::string& path) {
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string base = path + ".damaged-" + stamp;
  // Within the same second a second file gets "-2" after the stamp, the next "-3", so an earlier
  // damaged file is not overwritten. The stamp is in UTC.
  std::string target = base;
  for (int n = 2; Exists(target); ++n) target = base + "-" + std::to_string(n);
  Rename(path, target);
  return target;
}

bool FileIO::Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  // A file already gone is a normal answer, not an error; other failures throw.
  if (errno == ENOENT) return false;
  Fail(errno, "cannot remove '" + path + "'");
}

bool FileIO::IsTemporaryName(std::string_view name) {
  // The tail is 5 + 6 = 11 characters and something must stand before it: "a.tmp-Ab12Cd" passes,
  // ".tmp-Ab12Cd" does not.
  const std::size_t tail = kTempMarker.size() + kTempRandomLength;
  if (name.size() <= tail) return false;
  if (name.substr(name.size() - tail, kTempMarker.size()) != kTempMarker) return false;
  for (char c : name.substr(name.size() - kTempRandomLength)) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// Call this while no write is under way in the directory, since a temporary file in use looks the
// same as a stale one. An empty prefix matches all temporaries, and a directory that cannot be
// opened counts as 0 removed.
int FileIO::RemoveStaleTemporaries(const std::string& directory, std::string_view prefix) {
  DIR* d = ::opendir(directory.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (!IsTemporaryName(name) || name.substr(0, prefix.size()) != prefix) continue;
    std::string full = directory + "/" + std::string(name);
    if (FileIO::Exists(full) && ::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

// Decodes each character and checks its value, since well-formed bit patterns alone are not
// enough. E2 82 AC gives 0x02, then 0x82, then 0x20AC, which is accepted.
bool FileIO::IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    // Checked before the following bytes are touched, so a character cut off at the end does not
    // read past it.
    if (end - p < len) return false;
    for (int i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin holds the smallest value that needs each length. C0 AF decodes to 0x2F, below 0x80, and
    // is refused as overlong; surrogate halves and values above 0x10FFFF are refused too.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

void FileIO::SetFaultInjector(FaultInjector injector) {
  // An empty function switches injection off again.
  std::lock_guard lock(InjectorMutex());
  Injector() = std::move(injector);
}

void FileIO::SetWriteLimiter(WriteLimiter limiter) {
  std::lock_guard lock(InjectorMutex());
  Limiter() = std::move(limiter);
}

int FileIO::InjectedFault(WriteStage stage, const std::string& path) {
  return Injected(stage, path);
}

void FileIO::WriteAt(int fd, std::string_view bytes, long long offset, const std::string& path) {
  std::size_t allowed = bytes.size();
  {
    std::lock_guard lock(InjectorMutex());
    // The limiter says how many bytes may reach the file. With 100 bytes and a limit of 40, the
    // first 40 are really written and then EIO is thrown, leaving the torn file of a power cut.
    if (auto& limit = Limiter()) allowed = std::min(allowed, limit(path, bytes.size()));
  }
  const char* p = bytes.data();
  std::size_t left = allowed;
  long long at = offset;
  while (left > 0) {
    // Either call may write less than asked, so the loop goes on with the rest. pwrite does not
    // move the file position, hence at is advanced by hand.
    ssize_t n = at < 0 ? ::write(fd, p, left) : ::pwrite(fd, p, left, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot write '" + path + "'");
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    if (at >= 0) at += n;
  }
  if (allowed < bytes.size()) Fail(EIO, "cannot write '" + path + "' (power cut simulated)");
}

}  // namespace tl
