/*
 * Keeps the latest content in a file of two equal slots, where each append overwrites the slot
 * with the older record. A write cut short therefore spoils the slot being written and leaves the
 * newest finished record readable. Records carry a sequence number, a stamp of a base file and a
 * checksum, by which ReadRecords drops broken slots and puts the newest first. Open continues an
 * existing journal from such a record, while Append lays out a new file when none is open or the
 * content has outgrown its slot.
 */
#include "platform/storage/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/storage/FileIO.h"

namespace tl {
namespace {

constexpr char kMagic[4] = {'T', 'L', 'J', '1'};
constexpr std::size_t kBlock = 4096;

[[noreturn]] void Fail(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

// Lowest byte first whatever the machine's own order: 0x0102 is stored as 02 01 and six zero
// bytes.
void Put64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint64_t Get64(const char* p) {
  std::uint64_t v = 0;
  // The cast to unsigned char stops bytes from 0x80 up from being sign-extended and spoiling the
  // higher bits.
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
std::uint32_t Get32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Leaves room for the content to double before a new file is needed. With the 52 bytes Encode puts
// in front, 3000 bytes of content want 2 * 3052 = 6104, rounded up to 8192.
std::size_t SlotSizeFor(std::size_t contentSize) {
  std::size_t want = 2 * (Journal::kHeaderSize + contentSize);
  return std::max(kBlock, (want + kBlock - 1) / kBlock * kBlock);
}

}  // namespace

std::uint32_t Journal::Crc32(std::string_view bytes, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting at both ends allows chaining: passing the checksum of one part as crc gives the
  // checksum of both parts joined, so head and content need not be copied together.
  crc = ~crc;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::optional<Journal::Stamp> Journal::StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  Stamp s;
  s.dev = static_cast<std::uint64_t>(st.st_dev);
  s.ino = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
  s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// The layout is magic at 0, seq at 4, dev at 12, ino at 20, size at 28, time at 36, length at 44,
// checksum at 48 and content at 52. ReadRecords uses these offsets as plain numbers, so both must
// change together.
std::string Journal::Encode(std::uint64_t seq, const Stamp& base, std::string_view content) {
  std::string out(kMagic, sizeof kMagic);
  Put64(out, seq);
  Put64(out, base.dev);
  Put64(out, base.ino);
  Put64(out, base.size);
  Put64(out, static_cast<std::uint64_t>(base.mtimeNs));
  Put32(out, static_cast<std::uint32_t>(content.size()));
  // At this point out holds exactly the first 48 bytes, so the checksum covers the header before
  // it and the content.
  Put32(out, Crc32(content, Crc32(out)));
  out.append(content);
  return out;
}

std::vector<Journal::Record> Journal::ReadRecords(const std::string& path) {
  std::vector<Record> records;
  if (FileIO::KindOf(path) == FileIO::Kind::Missing) return records;
  std::string bytes;
  {
    auto raw = FileIO::ReadAllBytes(path);
    bytes.assign(raw.begin(), raw.end());
  }
  // Two slots of whole blocks make a multiple of 8192 bytes; another size yields no records.
  if (bytes.size() < 2 * kBlock || bytes.size() % (2 * kBlock) != 0) return records;
  const std::size_t slot = bytes.size() / 2;
  for (int i = 0; i < 2; ++i) {
    const char* p = bytes.data() + i * slot;
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0) continue;
    std::uint32_t length = Get32(p + 44);
    // Tested before the checksum runs, because a damaged length could otherwise lead past the
    // slot.
    if (length > slot - kHeaderSize) continue;
    std::uint32_t crc = Get32(p + 48);
    std::string_view head(p, 48), content(p + kHeaderSize, length);
    if (Crc32(content, Crc32(head)) != crc) continue;
    Record r;
    r.seq = Get64(p + 4);
    r.base = {Get64(p + 12), Get64(p + 20), Get64(p + 28),
              static_cast<std::int64_t>(Get64(p + 36))};
    r.content.assign(content);
    r.slot = i;
    records.push_back(std::move(r));
  }
  // Newest first, whichever slot it lies in; r.slot still tells where it was.
  if (records.size() == 2 && records[1].seq > records[0].seq) std::swap(records[0], records[1]);
  return records;
}

Journal::~Journal() {
  Close();
}

void Journal::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Builds a whole new file with the new record in slot 0 and the previous one, if given, in slot 1.
// The slot must hold the larger of the two.
void Journal::Lay(std::uint64_t seq, const Stamp& base, std::string_view content,
                  const Record* previous) {
  Close();
  std::size_t biggest = content.size();
  if (previous) biggest = std::max(biggest, previous->content.size());
  const std::size_t slot = SlotSizeFor(biggest);
  // Every block of both slots is written, so that appends later only overwrite data.
  std::string image(2 * slot, '\0');
  std::string first = Encode(seq, base, content);
  image.replace(0, first.size(), first);
  if (previous) {
    std::string second = Encode(previous->seq, previous->base, previous->content);
    image.replace(slot, second.size(), second);
  }
  FileIO::Replace(path_, image);
  if (int err = FileIO::InjectedFault(FileIO::WriteStage::Open, path_))
    Fail(err, "cannot open '" + path_ + "'");
  // Replace has put a different file under this name, so a descriptor opened earlier would still
  // write to the old one. The fields below change once the new file is open.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) Fail(errno, "cannot open '" + path_ + "'");
  slotSize_ = slot;
  newestSlot_ = 0;
  lastSeq_ = seq;
  lastBase_ = base;
  lastContent_.assign(content);
}

// Takes over a journal without rewriting it and answers false instead of throwing. The record must
// be the newest from ReadRecords, since its slot is the one the next Append spares.
bool Journal::Open(const Record& newest) {
  Close();
  if (FileIO::InjectedFault(FileIO::WriteStage::Open, path_)) return false;
  int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(2 * kBlock) ||
      st.st_size % (2 * kBlock) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  slotSize_ = static_cast<std::size_t>(st.st_size) / 2;
  newestSlot_ = newest.slot;
  lastSeq_ = newest.seq;
  lastBase_ = newest.base;
  lastContent_ = newest.content;
  return true;
}

void Journal::Append(std::uint64_t seq, const Stamp& base, std::string_view content) {
  // A slot of 4096 bytes takes 4044 bytes of content after the 52-byte header.
  if (fd_ < 0 || kHeaderSize + content.size() > slotSize_) {
    // Too big for a slot (or no journal yet): a new journal, the newest record kept beside.
    Record previous{lastSeq_, lastBase_, lastContent_, 0};
    Lay(seq, base, content, fd_ >= 0 || lastSeq_ > 0 ? &previous : nullptr);
    return;
  }
  // Slots alternate 0, 1, 0, so the newest finished record is not touched by this write.
  const int target = 1 - newestSlot_;
  std::string record = Encode(seq, base, content);
  if (int err = FileIO::InjectedFault(FileIO::WriteStage::JournalWrite, path_))
    Fail(err, "cannot write '" + path_ + "'");
  // Bytes of a longer, older record may remain behind this one; the stored length keeps them out.
  FileIO::WriteAt(fd_, record, static_cast<long long>(target) * static_cast<long long>(slotSize_),
                  path_);
  if (int err = FileIO::InjectedFault(FileIO::WriteStage::JournalSync, path_))
    Fail(err, "cannot write '" + path_ + "'");
  if (::fdatasync(fd_) != 0) Fail(errno, "cannot write '" + path_ + "'");
  // Moved on after the flush has succeeded. If a step above throws, the next Append aims at the
  // same slot again and the last good record survives.
  newestSlot_ = target;
  lastSeq_ = seq;
  lastBase_ = base;
  lastContent_.assign(content);
}

}  // namespace tl
