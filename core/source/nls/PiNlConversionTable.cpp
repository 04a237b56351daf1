#include "nls/PiNlConversionTable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/os/picoos.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/charset_names.hpp"
#include "nls/table_folders.hpp"
#include "nls/unicode_units.hpp"
#include "nls/varsel.hpp"
#include "platform/build_config.hpp"
#include "platform/file_env.hpp"
#include "platform/return_codes.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

using tqz::nls::kDbcsHeaderSize;
using tqz::nls::kTableItemPrefix;

namespace {

// Guards g_list; built on first use, so no start-up order matters.
PiCoBaseCritSect& g_fast() {
  static PiCoBaseCritSect& lock = tqz::keep<PiCoBaseCritSect>();
  static const tqz::os::ForkHold forFork(lock);
  return lock;
}
std::vector<PiNlConversionTable*>& g_list() {
  // Tables live with the list, until the process ends (a call still running
  // on another thread as it ends may be reading one) or the library is
  // unloaded.
  static std::vector<PiNlConversionTable*>& list = tqz::keep<tqz::OwningList<PiNlConversionTable>>();
  return list;
}

bool isVariationTarget(unsigned long c) {
  return c == 1371 || c == 1377 || c == 1379 || c == 1388 || c == 1390 || c == 1399 || c == 16684;
}
bool isVariationUnicode(unsigned long c) { return c == 1200 || c == 61952 || c == 13488; }

// The code sets whose records' lead bytes stop short of the rows where the
// host's tables write user-defined characters (past 0x72 in 300, past 0xDA
// in 834). Their tables into Unicode read those rows through the code-point
// map, from the host's table the other way.
bool userDefinedPastRecord(unsigned long c) {
  return c == 300 || c == 834 || c == 930 || c == 931 || c == 933 || c == 939;
}

// What a fallback marker holds when the central server did not answer (an
// empty marker: the table was not to be had for another reason).
constexpr char kSilenceNote[] = "central server did not answer\n";

// Whether the file of the pair holds a single-byte table (source of family 0).
bool singleByteSource(const PiNlCodePage& s) { return s.family == PiNlCodePage::kSingleByte; }

// Every double-byte code of a record, in the order of its default list.
template <class F>
void forEachCode(const PiNlCodePage& cp, F&& f) {
  tqz::nls::forEachInRanges(cp.leadRanges, [&](unsigned char lead) {
    tqz::nls::forEachInRanges(cp.trailRanges, [&](unsigned char trail) { f(static_cast<std::uint16_t>(lead << 8 | trail)); });
  });
}

// Whether a stored table of a double-byte source carries the lead-byte and
// trail-byte maps of the source's record. The converters index a table by
// the maps it carries: one written before the record took in the rows of the
// user-defined characters lacks those rows, and is fetched anew. Only the
// header is read (the load reads the whole file once it is chosen); a file
// that cannot be read so far is for the load to judge.
bool laidOutByRecord(const std::string& path, const PiNlCodePage& source) {
  if (singleByteSource(source)) return true;
  std::string file;
  if (!tqz::platform::readFilePrefix(path, kDbcsHeaderSize, file).ok() || file.size() < kDbcsHeaderSize) return true;
  unsigned char leads[256];
  unsigned char trails[256];
  source.fillMapTable(leads, 1);
  source.fillMapTable(trails, 2);
  return std::memcmp(file.data() + 768, leads, sizeof leads) == 0 &&
         std::memcmp(file.data() + 1024, trails, sizeof trails) == 0;
}

}  // namespace


namespace tqz::nls {
namespace {
constexpr std::chrono::milliseconds kDefaultRetryDelay{60000};
std::atomic<long long> g_retryDelayMs{kDefaultRetryDelay.count()};
}  // namespace

std::chrono::milliseconds tableRetryDelay() { return std::chrono::milliseconds(g_retryDelayMs.load()); }

void setTableRetryDelayForTesting(std::chrono::milliseconds delay) {
  g_retryDelayMs.store(delay.count() < 0 ? kDefaultRetryDelay.count() : delay.count());
}
}  // namespace tqz::nls

bool PiNlConversionTable::retryDue(const PiCoSystem* requester) const {
  if (!downloadFailed_ || tqz::nls::TableDownloadHold::active()) return false;
  // Nobody was asked: a request that brings a system may ask at once.
  if (noSystem_.load(std::memory_order_relaxed) && requester != nullptr) return true;
  return std::chrono::steady_clock::now() - builtAt_ >= tqz::nls::tableRetryDelay();
}

PiNlConversionTable* PiNlConversionTable::find(unsigned long s, unsigned long t) {
  for (auto* table : g_list())
    if (table->source_ == s && table->target_ == t && !table->superseded_) return table;
  return nullptr;
}

PiNlConversionTable* PiNlConversionTable::getConversionTable(unsigned long s, unsigned long t, PiCoSystem* system) {
  s &= 0xFFFF;
  t &= 0xFFFF;
  std::size_t seen;
  PiNlConversionTable* stale = nullptr;
  {
    std::lock_guard<PiCoBaseCritSect> g(g_fast());
    if (auto* hit = find(s, t)) {
      if (!hit->retryDue(system)) return hit;
      stale = hit;  // its download failed a while ago: try again
    }
    seen = g_list().size();
  }
  // Built outside the lock: it may read a file, download or open iconv.
  auto* built = new PiNlConversionTable(s, t, system);
  std::lock_guard<PiCoBaseCritSect> g(g_fast());
  if (g_list().size() != seen) {
    auto* hit = find(s, t);
    if (hit != nullptr && hit != stale) {
      // Built meanwhile by another thread, or by a nested request of this one
      // (a conversion while this table was downloaded): the first one stays
      // unless its download failed and this one's did not.
      if (!hit->downloadFailed_ || built->downloadFailed_) {
        delete built;
        return hit;
      }
      hit->superseded_ = true;
    }
  }
  // A retry that failed as the first attempt did built nothing better than
  // the table the cache holds (converters may point into that one): it stays,
  // with this attempt's time and reason, and the new one goes. Kept beside
  // it, every retry would hold a table and its iconv descriptors for the life
  // of the process, one a retry delay for each pair the host has no table of.
  if (stale != nullptr && !stale->superseded_ && built->downloadFailed_) {
    stale->builtAt_ = built->builtAt_;
    stale->noSystem_.store(built->noSystem_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    delete built;
    return stale;
  }
  if (tqz::nls::traceActive())
    tqz::nls::trace("NL CNTB:Adding scp=" + std::to_string(s) + " tcp=" + std::to_string(t));
  // The table it replaces stays alive (converters may point into it) but is
  // no longer found.
  if (stale != nullptr) stale->superseded_ = true;
  g_list().push_back(built);
  return built;
}

PiNlConversionTable::PiNlConversionTable(unsigned long s, unsigned long t, PiCoSystem* system)
    : source_(s & 0xFFFF),
      target_(t & 0xFFFF),
      sourceCp_(&PiNlCodePage::getCodePage(static_cast<long>(source_))),
      targetCp_(&PiNlCodePage::getCodePage(static_cast<long>(target_))) {
  char name[32];
  std::snprintf(name, sizeof name, "%04lx%04lx.tbl", source_, target_);
  fileName_ = name;
  channels_.push_back(std::make_unique<tqz::nls::IconvChannel>());

  struct Borrow {
    PiCoSystem*& slot;
    ~Borrow() { slot = nullptr; }
  } borrow{system_ = system};
  unsigned rc;
  bool silent = false;
  bool silenceHonoured = false;
  std::string found = locate();
  if (found.empty() && system != nullptr && silenceNoted()) {
    // Another process waited for this server a moment ago; the table is asked
    // for again once the delay has passed.
    tqz::nls::trace("NL CNTB:download: central server did not answer another process");
    rc = tqz::rc::kTableNotAvailable;
    downloadFailed_ = true;
    silenceHonoured = true;
  } else if (found.empty()) {
    rc = download(system, &silent);
    if (rc == 0) rc = load();
    downloadFailed_ = rc != 0;
  } else {
    path_ = found;
    rc = load();
  }
  if (rc == 0) {
    // Served, but without the characters the table of the other way would
    // have given it: both are tried again when that one is.
    if (reverseFailed_) {
      downloadFailed_ = true;
      noSystem_.store(reverseLackedSystem_, std::memory_order_relaxed);
    }
    return;
  }

  tqz::nls::trace("NL CNTB:del");
  image_.clear();
  tableSize_ = 0;
  map_.clear();
  // Only a file this process wrote is removed: one that another process put in
  // place is its to replace.
  if (wroteFile_) ::unlink(path_.c_str());
  void* cd = tqz::getIconvTable(source_, target_);
  if (cd == reinterpret_cast<void*>(-1)) {
    tqz::nls::logMessage(nullptr, 2002, tqz::nls::kError, {path_.empty() ? fileName_ : path_});
    return;
  }
  channels_[0]->descriptor = cd;
  channels_[0]->source = source_;
  channels_[0]->target = target_;
  viaIconv_ = true;
  // The marker of an honoured silence stays as it is: its time says when the
  // server was last asked.
  if (silenceHonoured) return;
  const std::string folder = tqz::nls::tableWriteFolder();
  if (folder.empty()) {
    tqz::nls::trace("NL CNTB:iconv trigger rc=" + std::to_string(EACCES));
    return;
  }
  // When the server did not answer, the marker says so, for the processes
  // that start within the retry delay.
  int fd = -1;
  tqz::platform::FileResult marker =
      tqz::platform::createFile(folder + "/" + fileName_ + ".iconv", O_TRUNC | O_NOFOLLOW, 0644, &fd);
  if (marker.ok() && silent)
    marker = tqz::platform::writeAll(fd, kSilenceNote, sizeof kSilenceNote - 1);
  if (fd >= 0) ::close(fd);
  if (!marker.ok()) tqz::nls::trace("NL CNTB:iconv trigger rc=" + std::to_string(marker.error));
}

bool PiNlConversionTable::silenceNoted() const {
  for (const std::string& folder : tqz::nls::tableReadFolders()) {
    const std::string path = folder + "/" + fileName_ + ".iconv";
    struct stat st {};
    if (!tqz::nls::trustedTableFile(path, &st) || st.st_size != static_cast<off_t>(sizeof kSilenceNote - 1))
      continue;
    const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                         std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    const auto age = std::chrono::system_clock::now() - written;
    // A time in the future (a clock set back) counts as old.
    if (age < std::chrono::seconds(0) || age >= tqz::nls::tableRetryDelay()) continue;
    std::string text;
    if (tqz::nls::readTableFile(path, sizeof kSilenceNote, text) == 0 && text == kSilenceNote) return true;
  }
  return false;
}

PiNlConversionTable::~PiNlConversionTable() {
  for (auto& c : channels_) tqz::freeIconvTable(c->descriptor);
}

tqz::nls::IconvChannel* PiNlConversionTable::iconvChannel(unsigned long s, unsigned long t) {
  if (!usesIconv()) return nullptr;
  std::lock_guard<PiCoBaseCritSect> g(lock_);
  for (auto& c : channels_)
    if (c->source == s && c->target == t) return c.get();
  void* cd = tqz::getIconvTable(s, t);
  if (cd == reinterpret_cast<void*>(-1)) return nullptr;
  auto c = std::make_unique<tqz::nls::IconvChannel>();
  c->descriptor = cd;
  c->source = s;
  c->target = t;
  channels_.push_back(std::move(c));
  return channels_.back().get();
}

std::string PiNlConversionTable::locate() const {
  // Tables of these pairs written before the host's fix are stale.
  const bool refetchStale = target_ == 13488 && (source_ == 1371 || source_ == 937);
  for (const std::string& folder : tqz::nls::tableReadFolders()) {
    const std::string candidate = folder + "/" + fileName_;
    struct stat st {};
    if (!tqz::nls::trustedTableFile(candidate, &st)) continue;
    // The stale file stays until a download renames a new one over it.
    if (refetchStale && st.st_mtime <= 1560556800) continue;
    if (!laidOutByRecord(candidate, *sourceCp_)) {
      tqz::nls::trace("NL CNTB:stale layout " + candidate);
      continue;
    }
    return candidate;
  }
  return std::string();
}

unsigned PiNlConversionTable::download(PiCoSystem* system, bool* serverSilent) {
  std::string found = locate();
  if (!found.empty()) {
    // Another process wrote it meanwhile.
    path_ = found;
    tqz::nls::logMessage(nullptr, 80, tqz::nls::kError, {fileName_});
    return 0;
  }
  if (system == nullptr) {
    noSystem_ = true;
    // Held back for now (see TableDownloadHold): nothing is wrong to report.
    if (tqz::nls::TableDownloadHold::active()) {
      tqz::nls::trace("NL CNTB:download: held back on this thread");
      return tqz::rc::kTableNotAvailable;
    }
    tqz::nls::logMessage(nullptr, 2008, tqz::nls::kError);
    return tqz::rc::kTableNotAvailable;
  }
  // A table that could not be kept is not worth asking the host for.
  const std::string folder = tqz::nls::tableWriteFolder();
  if (folder.empty()) {
    tqz::nls::logMessage(nullptr, 2002, tqz::nls::kError, {tqz::nls::sharedTableFolder() + "/" + fileName_});
    tqz::nls::trace("NL CNTB:download: open failed");
    return tqz::rc::kTableFileFailed;
  }
  return tqz::nls::downloadTable(*system, source_, target_, *this, serverSilent);
}

bool PiNlConversionTable::writeFileAtomically(const std::vector<unsigned char>& bytes) {
  const std::string folder = tqz::nls::tableWriteFolder();
  const std::string target = (folder.empty() ? tqz::nls::sharedTableFolder() : folder) + "/" + fileName_;
  if (folder.empty()) {
    tqz::nls::logMessage(nullptr, 2002, tqz::nls::kError, {target});
    tqz::nls::trace("NL CNTB:download: open failed");
    return false;
  }
  // Renamed over the file only when complete: no process ever opens a
  // half-written table.
  tqz::platform::ReplaceOptions options;
  options.mode = 0644;
  tqz::platform::FileResult written = tqz::platform::replaceFile(target, bytes.data(), bytes.size(), options);
  if (written.ok()) {
    path_ = target;
    wroteFile_ = true;
    return true;
  }
  if (written.step == tqz::platform::FileStep::kOpen) {
    tqz::nls::logMessage(nullptr, 2002, tqz::nls::kError, {target});
    tqz::nls::trace("NL CNTB:download: open failed");
  }
  return false;
}

unsigned PiNlConversionTable::save(const unsigned char* item, std::size_t length) {
  std::vector<unsigned char> file;
  unsigned rc = buildImage(item, length, file);
  if (rc != 0) return rc;
  std::string why = tqz::nls::checkTableImage(file.data(), file.size(), source_, target_);
  if (!why.empty()) {
    tqz::nls::trace("NL CNTB:save: refused " + why);
    return tqz::rc::kTableFileFailed;
  }
  if (!writeFileAtomically(file)) {
    tqz::nls::trace(singleByteSource(*sourceCp_) ? "NL CNTB:save: write sbcs failed"
                                                 : "NL CNTB:save: write dbcs failed");
    return tqz::rc::kTableFileFailed;
  }
  return 0;
}

unsigned PiNlConversionTable::buildImage(const unsigned char* item, std::size_t length,
                                         std::vector<unsigned char>& out) {
  if (item == nullptr || length < kTableItemPrefix || length > tqz::nls::kMaxTableFile) return tqz::rc::kTableFileFailed;
  // The size word travels big-endian; the file holds it little-endian.
  std::uint32_t wire = std::uint32_t(item[0]) << 24 | std::uint32_t(item[1]) << 16 | std::uint32_t(item[2]) << 8 | item[3];
  if (wire != length) return tqz::rc::kTableFileFailed;
  std::vector<unsigned char> table(item, item + length);
  tqz::nls::putLe32(table.data(), static_cast<std::uint32_t>(length));
  if (singleByteSource(*sourceCp_)) {
    out = std::move(table);
    return 0;
  }
  if (sourceCp_->ccsid == 0 && targetCp_->ccsid == 0) {
    tqz::nls::trace("NL CNTB:save: bad cp");
    return tqz::rc::kTableFileFailed;
  }
  map_.clear();
  std::vector<unsigned char> block;
  if (isVariationTarget(source_) && isVariationUnicode(target_)) {
    // Units that are high surrogates: the pair becomes one map entry and the
    // table keeps a single U+FFFD in its place.
    std::vector<unsigned char> data(table.begin() + kTableItemPrefix, table.end());
    std::vector<unsigned char> kept;
    kept.reserve(data.size());
    std::size_t pos = 0;
    forEachCode(*sourceCp_, [&](std::uint16_t code) {
      if (pos + 2 > data.size()) return;
      if (data[pos] >= 0xD8 && data[pos] <= 0xDB) {
        std::size_t used;
        std::uint32_t v = tqz::nls::read_utf32_value_from_utf16(data.data() + pos, data.size() - pos, used, true);
        if (tqz::nls::isScalarValue(v)) map_[code] = v;
        kept.push_back(0xFF);
        kept.push_back(0xFD);
        pos += used;
      } else {
        kept.push_back(data[pos]);
        kept.push_back(data[pos + 1]);
        pos += 2;
      }
    });
    kept.insert(kept.end(), data.begin() + static_cast<std::ptrdiff_t>(std::min(pos, data.size())), data.end());
    for (const auto& e : tqz::nls::dbc2bpv(source_, target_)) map_[e.first] = e.second;
    table.resize(kTableItemPrefix);
    table.insert(table.end(), kept.begin(), kept.end());
    tqz::nls::putLe32(table.data(), static_cast<std::uint32_t>(table.size()));
  } else if (isVariationUnicode(source_) && isVariationTarget(target_)) {
    // The host sends a mixed stream, one entry per source code; it becomes one
    // big-endian unit per code, the low 256 codes also as a single-byte block.
    const std::size_t units = sourceCp_->defListBytes() / 2;
    std::vector<unsigned char> flat(units * 2);
    for (std::size_t i = 0; i < units; ++i) {
      flat[2 * i] = static_cast<unsigned char>(targetCp_->subChar1 >> 8);
      flat[2 * i + 1] = static_cast<unsigned char>(targetCp_->subChar1);
    }
    block.assign(512, 0);
    for (std::size_t i = 0; i < 256; ++i) block[2 * i + 1] = target_ == 1377 ? 0x3F : 0x6F;
    std::vector<std::uint16_t> codes;
    codes.reserve(units);
    forEachCode(*sourceCp_, [&](std::uint16_t c) { codes.push_back(c); });
    bool dbcsMode = targetCp_->sosiFlag == 0;
    std::size_t next = 0;
    const unsigned char* p = item + kTableItemPrefix;
    const unsigned char* end = item + length;
    while (length > kTableItemPrefix && p < end && next < units) {
      std::uint16_t code = next < codes.size() ? codes[next] : 0;
      if (!dbcsMode) {
        unsigned char b = *p++;
        if (b == 0x0E && code != 0x000E) {
          dbcsMode = true;
          continue;
        }
        flat[2 * next] = 0;
        flat[2 * next + 1] = b;
        if (code < 256) block[2 * code + 1] = b;
        ++next;
      } else {
        if (*p == 0x0F && targetCp_->sosiFlag) {
          ++p;
          dbcsMode = false;
          continue;
        }
        if (end - p < 2) break;
        flat[2 * next] = p[0];
        flat[2 * next + 1] = p[1];
        p += 2;
        ++next;
      }
    }
    table.assign(kTableItemPrefix, 0);
    table.insert(table.end(), flat.begin(), flat.end());
    tqz::nls::putLe32(table.data(), static_cast<std::uint32_t>(table.size()));
  }
  tableSize_ = static_cast<std::uint32_t>(table.size());
  DBCSDataHeader header;
  initializeHeader(header);
  if (!block.empty()) std::memcpy(header.bytes + 256, block.data(), 512);
  out.assign(header.bytes, header.bytes + kDbcsHeaderSize);
  out.insert(out.end(), table.begin(), table.end());
  if (!map_.empty()) {
    unsigned char word[6];
    tqz::nls::putLe32(word, static_cast<std::uint32_t>(map_.size()));
    out.insert(out.end(), word, word + 4);
    for (const auto& e : map_) {
      tqz::nls::putLe16(word, static_cast<std::uint16_t>(e.first));
      tqz::nls::putLe32(word + 2, e.second);
      out.insert(out.end(), word, word + 6);
    }
  }
  return out.size() > tqz::nls::kMaxTableFile ? tqz::rc::kTableFileFailed : 0;
}

void PiNlConversionTable::initializeHeader(DBCSDataHeader& header) const {
  using tqz::nls::putLe16;
  using tqz::nls::putLe32;
  unsigned char* h = header.bytes;
  std::memset(h, 0, kDbcsHeaderSize);
  std::uint32_t mapSize = map_.empty() ? 0 : static_cast<std::uint32_t>(4 + 6 * map_.size());
  putLe32(h, tableSize_ + static_cast<std::uint32_t>(kDbcsHeaderSize) + mapSize);
  std::memcpy(h + 4, "VERSION 2", 9);
  putLe16(h + 64, sourceCp_->dbcsSpace);
  putLe16(h + 66, sourceCp_->subChar1);
  putLe16(h + 68, sourceCp_->subChar2);
  putLe16(h + 70, sourceCp_->trailCount);
  putLe16(h + 72, sourceCp_->leadCount);
  putLe16(h + 96, targetCp_->dbcsSpace);
  putLe16(h + 98, targetCp_->subChar1);
  putLe16(h + 100, targetCp_->subChar2);
  putLe32(h + 128, 256);
  putLe32(h + 132, 128);
  putLe32(h + 136, 768);
  putLe32(h + 140, 1024);
  putLe32(h + 144, 640);
  putLe32(h + 148, mapSize ? tableSize_ + static_cast<std::uint32_t>(kDbcsHeaderSize) : 0);
  bool mixed = static_cast<std::int64_t>(source_) != sourceCp_->dbcsCcsid ||
               static_cast<std::int64_t>(target_) != targetCp_->dbcsCcsid || sourceCp_->sosiFlag;
  if (mixed && sourceCp_->sbcsCcsid != 0 && targetCp_->sbcsCcsid != 0) {
    auto* sb = getConversionTable(static_cast<unsigned long>(sourceCp_->sbcsCcsid),
                                  static_cast<unsigned long>(targetCp_->sbcsCcsid), system_);
    if (sb->hasImage() && sb->image_.size() <= 768 - 250) std::memcpy(h + 250, sb->image(), sb->image_.size());
  }
  sourceCp_->fillMapTable(h + 768, 1);
  sourceCp_->fillMapTable(h + 1024, 2);
}

unsigned PiNlConversionTable::load() {
  std::string file;
  if (path_.empty() || tqz::nls::readTableFile(path_, tqz::nls::kMaxTableFile, file) != 0)
    return tqz::rc::kTableFileFailed;
  unsigned rc = tqz::rc::kTableFileFailed;
  // The size word must say what the file holds, no more and no less.
  if (file.size() >= 4) {
    std::vector<unsigned char> img(file.begin(), file.end());
    std::uint32_t size = tqz::nls::le32(img.data());
    if (size >= tqz::nls::kMinTableFile && size == img.size()) {
      std::string why = tqz::nls::checkTableImage(img.data(), img.size(), source_, target_);
      if (why.empty()) {
        image_ = std::move(img);
        tableSize_ = size;
        rc = 0;
      } else {
        tqz::nls::trace("NL CNTB:load: refused " + why);
      }
    }
  }
  if (rc != 0 || singleByteSource(*sourceCp_)) return rc;

  const unsigned char* h = image_.data();
  if (targetCp_->sosiFlag) {
    static const unsigned char sig[16] = {'V', 'E', 'R', 'S', 'I', 'O', 'N', ' ', '2'};
    bool anySet = false;
    for (int i = 4; i < 64; ++i) anySet = anySet || h[i] != 0;
    version2_ = anySet && std::memcmp(h + 4, sig, 16) == 0;
  }
  std::uint32_t mapOffset = tqz::nls::le32(h + 148);
  map_.clear();
  if (mapOffset == 0) {
    if (isVariationUnicode(source_) && isVariationTarget(target_)) buildMapFromReverse();
  } else {
    std::uint32_t count = tqz::nls::le32(h + mapOffset);
    const unsigned char* e = h + mapOffset + 4;
    for (std::uint32_t i = 0; i < count; ++i, e += 6) map_[tqz::nls::le16(e)] = tqz::nls::le32(e + 2);
  }
  if (userDefinedPastRecord(source_) && targetCp_->family == PiNlCodePage::kUnicode) readPastRecordThroughReverse();
  writtenBySeveral_.clear();
  for (const auto& e : codesPastRecord())
    if (e.second == kWrittenBySeveral) writtenBySeveral_.push_back(e.first);
  return 0;
}

std::map<std::uint16_t, std::uint32_t> PiNlConversionTable::codesPastRecord() const {
  std::map<std::uint16_t, std::uint32_t> past;
  if (image_.empty() || !userDefinedPastRecord(target_) || sourceCp_->family != PiNlCodePage::kUnicode) return past;
  unsigned char leads[256];
  unsigned char trails[256];
  targetCp_->fillMapTable(leads, 1);
  targetCp_->fillMapTable(trails, 2);
  // Indexed by the maps the image carries, which the load checked against
  // the image's size.
  const unsigned char* img = image_.data();
  const unsigned rowWidth = tqz::nls::le16(img + 70);
  const unsigned char* data = img + kDbcsHeaderSize + kTableItemPrefix;
  for (unsigned hi = 0; hi < 256; ++hi) {
    const unsigned row = img[768 + hi];
    if (row >= 254) continue;
    for (unsigned lo = 0; lo < 256; ++lo) {
      const unsigned column = img[1024 + lo];
      if (!tqz::nls::isTrailColumn(column, rowWidth)) continue;
      const unsigned char* e = data + 2 * (static_cast<std::size_t>(row) * rowWidth + column);
      const std::uint16_t code = static_cast<std::uint16_t>(e[0] << 8 | e[1]);
      const unsigned lead = e[0];
      const unsigned trail = e[1];
      // Substitutes, and what is no double-byte code of EBCDIC at all.
      if (code == targetCp_->subChar1 || code == targetCp_->subChar2 || lead < 0x40 || lead > 0xFE ||
          trail < 0x40 || trail > 0xFE)
        continue;
      if (leads[lead] != 0xFF && trails[trail] != 0xFF) continue;
      const auto placed = past.emplace(code, hi << 8 | lo);
      if (!placed.second) placed.first->second = kWrittenBySeveral;
    }
  }
  return past;
}

void PiNlConversionTable::readPastRecordThroughReverse() {
  PiNlConversionTable* reverse = getConversionTable(target_, source_, system_);
  if (reverse->downloadFailed()) {
    reverseFailed_ = true;
    reverseLackedSystem_ = reverse->failedWithoutSystem();
  }
  // A code several characters write reads as the substitute: it stays out.
  for (const auto& e : reverse->codesPastRecord())
    if (e.second != kWrittenBySeveral) map_.emplace(e.first, e.second);
}

void PiNlConversionTable::buildMapFromReverse() {
  auto* reverse = getConversionTable(target_, source_, system_);
  for (const auto& e : reverse->map_) map_[e.second] = e.first;
  for (const auto& e : tqz::nls::bpv2dbc(source_, target_)) map_[e.first] = e.second;
}

std::uint32_t PiNlConversionTable::toUtf32(std::uint16_t code) const {
  auto it = map_.find(code);
  return it != map_.end() ? it->second : targetCp_->subChar1;
}

std::uint16_t PiNlConversionTable::fromUtf32(std::uint32_t value, bool& found) const {
  auto it = map_.find(value);
  found = it != map_.end();
  return found ? static_cast<std::uint16_t>(it->second) : targetCp_->subChar1;
}
