#pragma once
// A two-slot journal beside a file: durable whole-content writes at one flush each.
//
// The journal is a file of two equal slots, made once with all its blocks written, so that a
// later write changes no metadata (no size, no new extent). Each slot holds one record:
//
//   "TLJ1" | sequence u64 | base stamp (dev, inode, size, mtime ns of the file the record was
//   written on top of) | length u32 | CRC-32 of all before it and of the content | content
//
// Append puts the new record into the slot that does not hold the newest one and flushes it
// with fdatasync: the other slot keeps the last good record whatever a crash does to the write.
// A record that no longer fits its slot re-lays the journal (a new file with larger slots, by
// atomic replace). Readers take the valid record (checksum right) with the highest sequence.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

class Journal {
 public:
  // Which version of a file a record was written on top of.
  struct Stamp {
    std::uint64_t dev = 0, ino = 0, size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  // The stamp of the file at `path`; none when there is no file.
  static std::optional<Stamp> StampOf(const std::string& path);

  struct Record {
    std::uint64_t seq = 0;
    Stamp base;
    std::string content;
    int slot = 0;
  };
  // The valid records of the journal at `path`, newest first (none for a missing file, a file
  // of another shape, torn or damaged slots). Throws std::system_error when it cannot be read.
  static std::vector<Record> ReadRecords(const std::string& path);

  // Bytes in front of the content in a slot.
  static constexpr std::size_t kHeaderSize = 4 + 8 + 32 + 4 + 4;

  explicit Journal(std::string path) : path_(std::move(path)) {}
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Makes a new journal (atomic replace of any old one) holding `record` in slot 0 and, when
  // given, `previous` in slot 1, with slots large enough for twice the larger content.
  void Lay(std::uint64_t seq, const Stamp& base, std::string_view content,
           const Record* previous = nullptr);
  // Opens an existing journal for appending after its newest record `newest` (from
  // ReadRecords). False when it cannot be used (then Lay a new one).
  bool Open(const Record& newest);
  // Writes a record durably: one write and one fdatasync, or a re-lay when it does not fit.
  // Throws std::system_error; the older record stays readable whatever happens.
  void Append(std::uint64_t seq, const Stamp& base, std::string_view content);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::size_t SlotSize() const { return slotSize_; }

  static std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

 private:
  static std::string Encode(std::uint64_t seq, const Stamp& base, std::string_view content);
  void Close();

  std::string path_;
  int fd_ = -1;
  std::size_t slotSize_ = 0;
  int newestSlot_ = 0;
  std::string lastContent_;  // the newest record, kept for a re-lay
  std::uint64_t lastSeq_ = 0;
  Stamp lastBase_;
};

}  // namespace tl
