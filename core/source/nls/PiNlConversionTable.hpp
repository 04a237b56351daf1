#pragma once
// The mapping data of one (source CCSID, target CCSID) pair: a table file in
// the install folder's "conv_tables", fetched from the host when missing, or
// else an iconv descriptor. Tables are shared process-wide and live until the
// process ends or the library is unloaded.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/picoos.hpp"
#include "nls/nls_services.hpp"
#include "base/os/fork_guard.hpp"

class PiCoSystem;
class PiNlCodePage;

namespace tqz::nls {
// One iconv descriptor with the lock that keeps its shift state to one caller
// at a time.
struct IconvChannel {
  void* descriptor = reinterpret_cast<void*>(-1);
  std::mutex lock;
  tqz::os::ForkHoldMember lockForFork{lock};
  unsigned long source = 0;
  unsigned long target = 0;
  // UTF-16 into a single-byte code set: what iconv made of each unit met so
  // far (kUnitUnknown, kUnitRefused, kUnitOther or kUnitByte | the byte),
  // learned and read under the lock; made at the first such conversion.
  std::unique_ptr<std::uint16_t[]> units;
};
constexpr std::uint16_t kUnitUnknown = 0;
constexpr std::uint16_t kUnitByte = 0x100;
constexpr std::uint16_t kUnitRefused = 0x200;
constexpr std::uint16_t kUnitOther = 0x300;  // no byte or several: left to iconv

// Byte layout of the double-byte table file.
constexpr std::size_t kDbcsHeaderSize = 1280;
constexpr std::size_t kTableItemPrefix = 6;     // size word and code point
constexpr std::uint32_t kMinTableFile = 5;
constexpr std::uint32_t kMaxTableFile = 200000;
constexpr std::uint32_t kSbcsFileSize = 6 + 256;
constexpr std::uint32_t kSbcsUnicodeFileSize = 6 + 512;

// Whether a column of the trail-byte map names a trail byte. 255 stands for
// "no such byte", but in a table whose rows are 256 wide (every byte is a
// trail byte, as in the Unicode code pages) it is also the last column: the
// units U+xxFF (U+00FF, many ideographs) are characters like any other.
inline bool isTrailColumn(unsigned column, unsigned rowWidth) { return column != 0xFF || rowWidth > 0xFF; }

inline std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline void putLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putLe16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// A table (or converter) whose download failed is built again on a request
// this long after it was built, so one failure is not kept for the life of
// the process, while a host that is down is not asked on every request.
std::chrono::milliseconds tableRetryDelay();
// Test seam, not a user setting: a negative value goes back to the default.
void setTableRetryDelayForTesting(std::chrono::milliseconds delay);

// Checks a whole table image against the size its layout needs, before any
// lookup may index into it; "" when it is sound, else why not.
std::string checkTableImage(const unsigned char* image, std::size_t size, unsigned long sourceCcsid,
                            unsigned long targetCcsid);
}  // namespace tqz::nls

struct DBCSDataHeader {
  unsigned char bytes[tqz::nls::kDbcsHeaderSize];
};

class PiNlConversionTable : private tqz::nls::TableSink {
 public:
  static PiNlConversionTable* getConversionTable(unsigned long sourceCcsid, unsigned long targetCcsid,
                                                 PiCoSystem* system);
  // First cached table of the pair; the caller holds the cache lock.
  static PiNlConversionTable* find(unsigned long sourceCcsid, unsigned long targetCcsid);

  // Builds the table: file, else download, else iconv (see the .cpp).
  PiNlConversionTable(unsigned long sourceCcsid, unsigned long targetCcsid, PiCoSystem* system);
  ~PiNlConversionTable() override;
  PiNlConversionTable(const PiNlConversionTable&) = delete;
  PiNlConversionTable& operator=(const PiNlConversionTable&) = delete;

  std::uint32_t toUtf32(std::uint16_t code) const;
  std::uint16_t fromUtf32(std::uint32_t value, bool& found) const;
  void initializeHeader(DBCSDataHeader& header) const;

  unsigned long sourceCCSID() const { return source_; }
  unsigned long targetCCSID() const { return target_; }
  bool hasImage() const { return !image_.empty(); }
  const unsigned char* image() const { return image_.empty() ? nullptr : image_.data(); }
  std::uint32_t tableSize() const { return tableSize_; }
  bool isVersion2() const { return version2_; }
  // Settled when the table is built and never changed after, so readers need
  // no lock (the channel list itself grows under lock_).
  bool usesIconv() const { return viaIconv_; }
  const std::string& path() const { return path_; }
  // The table was neither in a file nor downloaded, because the download
  // could not be made or failed.
  bool downloadFailed() const { return downloadFailed_; }
  // The download could not be tried for want of a system object.
  bool failedWithoutSystem() const { return downloadFailed_ && noSystem_.load(std::memory_order_relaxed); }
  // A failed download to be tried again by a request of this requester (which
  // may bring no system): the retry delay has passed, or the failure was for
  // want of a system object and the requester brings one. Under the cache's
  // lock.
  bool retryDue(const PiCoSystem* requester) const;
  std::string fileName() const override { return fileName_; }
  const std::map<std::uint32_t, std::uint32_t>& variationMap() const { return map_; }

  // A Unicode-to-double-byte table of a code set whose record stops short of
  // the host's user-defined characters (300, 834, 930, 931, 933, 939): the
  // codes it writes outside the record's lead and trail bytes, each with the
  // character that writes it, or kWrittenBySeveral where more than one does.
  // Empty for every other table.
  std::map<std::uint16_t, std::uint32_t> codesPastRecord() const;
  static constexpr std::uint32_t kWrittenBySeveral = 0xFFFFFFFF;
  // Of those, the codes written by several characters (sorted): no reading
  // can tell which one was written, so a write refuses them all.
  const std::vector<std::uint16_t>& codesWrittenBySeveral() const { return writtenBySeveral_; }

  // The iconv channel for one direction of the pair (the table's own, or the
  // reverse one that a Unicode-to-single-byte converter needs); opened once.
  // Null when the table is not served by iconv or the direction cannot be opened.
  tqz::nls::IconvChannel* iconvChannel(unsigned long sourceCcsid, unsigned long targetCcsid);

  // Writes a table item as the host sends it (big-endian size word, code
  // point, table) to the table file: into a temporary file first, renamed into
  // place only when complete and sound. 0 or 6102.
  unsigned save(const unsigned char* item, std::size_t length) override;
  // Reads and checks the table file. 0 or 6102.
  unsigned load();
  // The file a table item makes (header, rebuilt table, variation map), as
  // save writes it once the file checks pass; 0 or 6102.
  unsigned buildImage(const unsigned char* item, std::size_t length, std::vector<unsigned char>& out);

 private:
  // The trusted file of the pair that may be loaded ("" when none): the
  // install folder's first, then the per-user one's.
  std::string locate() const;
  unsigned download(PiCoSystem* system, bool* serverSilent);
  // Whether another process left word, a moment ago, that the central server
  // did not answer for this pair.
  bool silenceNoted() const;
  void buildMapFromReverse();
  // The codes past the record of a table from one of those code sets into
  // Unicode, read from the table that writes them.
  void readPastRecordThroughReverse();
  bool writeFileAtomically(const std::vector<unsigned char>& bytes);

  unsigned long source_;
  unsigned long target_;
  std::uint32_t tableSize_ = 0;
  std::vector<unsigned char> image_;
  bool version2_ = false;
  bool wroteFile_ = false;
  std::string fileName_;
  std::string path_;
  const PiNlCodePage* sourceCp_;
  const PiNlCodePage* targetCp_;
  std::map<std::uint32_t, std::uint32_t> map_;
  std::vector<std::uint16_t> writtenBySeveral_;
  // The table that gives the codes past the record could not be had (for
  // want of a system object): this one is built again when that is tried
  // again.
  bool reverseFailed_ = false;
  bool reverseLackedSystem_ = false;
  PiCoBaseCritSect lock_;
  tqz::os::ForkHoldMember lockForFork_{lock_};
  std::vector<std::unique_ptr<tqz::nls::IconvChannel>> channels_;  // under lock_ once built
  bool viaIconv_ = false;
  // Borrowed for the length of construction: the tables a download needs
  // besides its own (the single-byte part of a double-byte header) come
  // through the same system.
  PiCoSystem* system_ = nullptr;
  bool downloadFailed_ = false;
  // When and why the download last failed: a retry that fails again brings
  // them up to date in the table the cache keeps (builtAt_ under the cache's
  // lock; noSystem_ is also read by converters being built).
  std::atomic<bool> noSystem_{false};
  std::chrono::steady_clock::time_point builtAt_ = std::chrono::steady_clock::now();
  bool superseded_ = false;  // a newer table of the pair took its place in the cache
};
