// Conversion tables the workstation lacks, downloaded from the simulated
// host's central server: the exchange and the table request as the host reads
// them, the saved file against the table generator's own, a second process
// that loads it with the host gone, refusals and broken replies that leave no
// file, the refetch rule of the stale pairs, folders other users can write,
// and a failed download that is tried again later.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>

#include "nls/PiNlConversionTable.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/table_folders.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"
#include "system_test_util.hpp"
#include "tqznl.h"

namespace systest {
namespace {

namespace fs = std::filesystem;
using tqztest::HostSim;
using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string hexOf(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : b) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Converted {
  unsigned rc = 0;
  Bytes out;
};

Converted convert(PiNlConverter& c, const Bytes& in) {
  Converted r;
  r.out.assign(in.size() * 4 + 16, 0);
  PiNlConversionDetail d;
  r.rc = c.convert(in.data(), r.out.data(), in.size(), r.out.size(), d);
  r.out.resize(static_cast<std::size_t>(d.bytesWritten));
  return r;
}

bool sawMessage(unsigned id, const std::wstring& part = L"") {
  for (const PiSvMessage& m : PiSvMessage::getMessageList())
    if (m.getHelpID() == id && (part.empty() || m.getText().find(part) != std::wstring::npos)) return true;
  return false;
}

// "Hello" and two kanji in CCSID 937 (mixed EBCDIC), and the same in UTF-16BE.
const Bytes k937Text = {0xC8, 0x85, 0x93, 0x93, 0x96, 0x0E, 0x4C, 0x4B, 0x4C, 0x4D, 0x0F};

class TableDownload : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    hostSecurity(2);
    shared_ = tqz::platform::installDir() + "/conv_tables";
    tqz::nls::setTableRetryDelayForTesting(std::chrono::milliseconds(-1));
  }
  void TearDown() override { tqz::nls::setTableRetryDelayForTesting(std::chrono::milliseconds(-1)); }

  // The table file the generator writes for the pair.
  Bytes generated(unsigned long s, unsigned long t) {
    const std::string dir = tqztest::makeTempDir("gen");
    tqztest::runPython("tests/tools/make_conv_tables.py", {dir, std::to_string(s) + ":" + std::to_string(t)});
    char name[32];
    std::snprintf(name, sizeof name, "%04lx%04lx.tbl", s, t);
    return bytesOf(tqztest::readFile(dir + "/" + name));
  }
  std::string fileOf(unsigned long s, unsigned long t, const std::string& folder = "") const {
    char name[32];
    std::snprintf(name, sizeof name, "/%04lx%04lx.tbl", s, t);
    return (folder.empty() ? shared_ : folder) + name;
  }
  std::vector<std::string> tableRequests() const { return host.events("table_request"); }
  // The requests for one pair (conversions on the way to the host may need
  // tables of their own).
  std::size_t requestsFor(long long s, long long t) const {
    std::size_t n = 0;
    for (const std::string& line : tableRequests())
      if (HostSim::number(line, "source") == s && HostSim::number(line, "target") == t) ++n;
    return n;
  }

  std::string shared_;
};

TEST_F(TableDownload, SingleByteTableIsDownloadedSavedWithMode0644AndMatchesTheGenerator) {
  SystemPtr system = makeSystem();
  PiNlConverter* c = PiNlConverter::getMeAConverter(37, 13488, true, {}, system.get(), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->constructionResult(), 0u);
  EXPECT_EQ(c->conversionType(), 2u);  // over the table, not iconv
  ASSERT_NE(c->table(), nullptr);
  EXPECT_TRUE(c->table()->hasImage());

  auto exchanges = host.events("central_attributes");
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_GT(HostSim::number(exchanges[0], "client_ccsid"), 0);
  auto requests = tableRequests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(HostSim::number(requests[0], "source"), 37);
  EXPECT_EQ(HostSim::number(requests[0], "target"), 13488);
  EXPECT_EQ(HostSim::number(requests[0], "list_length"), 256);
  EXPECT_EQ(HostSim::text(requests[0], "list_exact"), "true");
  EXPECT_EQ(HostSim::text(requests[0], "ok"), "true") << HostSim::text(requests[0], "problems");
  // The request's header as the Part lays it out: server 0xE000, template 14.
  bool seen = false;
  for (const std::string& line : requestsWithID(0x1201)) {
    seen = true;
    EXPECT_EQ(HostSim::number(line, "server_id"), 0xE000);
    EXPECT_EQ(HostSim::number(line, "template_length"), 14);
    EXPECT_EQ(HostSim::number(line, "length"), 40 + 256);
  }
  EXPECT_TRUE(seen);

  const std::string path = fileOf(37, 13488);
  EXPECT_EQ(bytesOf(tqztest::readFile(path)), generated(37, 13488));
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_TRUE(sawMessage(1903, L"002534b0.tbl"));
  // The central server was given back: its end template went out.
  EXPECT_FALSE(host.waitForEvents("end_template", 1).empty());

  Converted r = convert(*c, {0xC8, 0x85, 0x93, 0x93, 0x96, 0x5A});
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hexOf(r.out), "00480065006C006C006F0021");
}

TEST_F(TableDownload, MixedTableBringsItsSingleBytePartAndASecondProcessLoadsBothWithTheHostGone) {
  SystemPtr system = makeSystem();
  PiNlConverter* c = PiNlConverter::getMeAConverter(937, 13488, true, {}, system.get(), 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->constructionResult(), 0u);
  EXPECT_EQ(c->conversionType(), 12u);
  // The double-byte table by its double-byte component, then the single-byte
  // part its header carries.
  auto requests = tableRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(HostSim::number(requests[0], "source"), 835);
  EXPECT_EQ(HostSim::text(requests[0], "ok"), "true") << HostSim::text(requests[0], "problems");
  EXPECT_EQ(HostSim::number(requests[1], "source"), 28709);  // 937's single-byte part, not all of 37
  EXPECT_EQ(host.events("central_attributes").size(), 1u);  // once per connection
  EXPECT_EQ(bytesOf(tqztest::readFile(fileOf(937, 13488))), generated(937, 13488));
  EXPECT_EQ(modeOf(fileOf(937, 13488)), 0644u);

  Converted here = convert(*c, k937Text);
  ASSERT_EQ(here.rc, 0u);
  const std::string address = host.address();
  host.command(R"("cmd": "stop")");

  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  int status = -1;
  std::string out = tqztest::runCommand(
      "TQZ_TEST_TABLE_INSTALL='" + tqz::platform::installDir() + "' TQZ_TEST_TABLE_HOST='" + address +
          "' TQZ_TEST_TABLE_EXPECT='" + hexOf(here.out) + "' '" + self +
          "' --gtest_also_run_disabled_tests --gtest_filter=TableDownloadChild.* 2>&1",
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// For a child process run by a test: the parent's install folder and a system
// object for its host, both named in the environment.
SystemPtr childSystem() {
  const char* install = std::getenv("TQZ_TEST_TABLE_INSTALL");
  const char* address = std::getenv("TQZ_TEST_TABLE_HOST");
  if (install == nullptr || address == nullptr) return SystemPtr();
  tqz::platform::setInstallDirForTesting(install);
  PiCoSystem* raw = nullptr;
  if (PiCoSystem::create(&raw, address, nullptr) != 0) return SystemPtr();
  PiSvMessage::clearMessageList();
  return SystemPtr(raw);
}

// Run by the test above in a process of its own.
TEST(TableDownloadChild, DISABLED_LoadsTheSavedTablesWithoutAskingTheHost) {
  const char* expect = std::getenv("TQZ_TEST_TABLE_EXPECT");
  SystemPtr system = childSystem();
  ASSERT_TRUE(system && expect);
  system->setConnectTimeout(2);
  PiNlConverter* c = PiNlConverter::getMeAConverter(937, 13488, true, {}, system.get(), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->conversionType(), 12u);
  ASSERT_NE(c->table(), nullptr);
  EXPECT_TRUE(c->table()->hasImage());
  EXPECT_FALSE(c->table()->downloadFailed());
  EXPECT_FALSE(sawMessage(1901));  // no connection to the host was tried
  Converted r = convert(*c, k937Text);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hexOf(r.out), expect);
}

// A central server that takes the connection and never answers is waited for
// once per process: the other tables go to iconv at once. Its marker tells the
// next process, which does not wait for it again until the retry delay has
// passed since the failed attempt.
TEST_F(TableDownload, ACentralServerThatNeverAnswersIsWaitedForOncePerProcessAndNoteTakenByTheNext) {
  host.command(R"("cmd": "misbehave", "port": 8470, "action": "silent", "count": -1)");
  auto centralAccepts = [&] {
    std::size_t n = 0;
    for (const std::string& line : host.events("accept"))
      if (HostSim::number(line, "port") == 8470) ++n;
    return n;
  };
  SystemPtr system = makeSystem();
  ASSERT_EQ(system->setReceiveTimeout(300, 1), 0u);
  const std::pair<unsigned long, unsigned long> pairs[] = {{37, 13488}, {273, 13488}, {500, 13488}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::to_string(pair.first) + "->" + std::to_string(pair.second));
    PiNlConverter* c = PiNlConverter::getMeAConverter(pair.first, pair.second, true, {}, system.get(), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->dependsOnFailedDownload());
    EXPECT_EQ(c->conversionType(), 49u);  // served by iconv
    // The fallback converts: "Hi" is C8 89 in 37, 273 and 500.
    EXPECT_EQ(hexOf(convert(*c, {0xC8, 0x89}).out), "00480069");
  }
  EXPECT_EQ(centralAccepts(), 1u);
  for (const auto& pair : pairs)
    EXPECT_EQ(tqztest::readFile(fileOf(pair.first, pair.second) + ".iconv"), "central server did not answer\n");
  const std::string marker = fileOf(37, 13488) + ".iconv";

  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  auto child = [&](bool expectAsked) {
    int status = -1;
    std::string out = tqztest::runCommand(
        "TQZ_TEST_TABLE_INSTALL='" + tqz::platform::installDir() + "' TQZ_TEST_TABLE_HOST='" + host.address() +
            "' TQZ_TEST_TABLE_ASKED=" + (expectAsked ? "1" : "0") + " '" + self +
            "' --gtest_also_run_disabled_tests --gtest_filter=TableDownloadSilentChild.* 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  };
  child(false);
  EXPECT_EQ(centralAccepts(), 1u);
  // Once the note is older than the retry delay, the next process asks again.
  struct utimbuf old {};
  old.actime = old.modtime = ::time(nullptr) - 3600;
  ASSERT_EQ(::utime(marker.c_str(), &old), 0);
  child(true);
  EXPECT_EQ(centralAccepts(), 2u);
}

// Run by the test above in a process of its own.
TEST(TableDownloadSilentChild, DISABLED_TakesIconvAndAsksTheCentralServerOnlyWhenNoRecentNoteSaysItIsSilent) {
  const char* asked = std::getenv("TQZ_TEST_TABLE_ASKED");
  SystemPtr system = childSystem();
  ASSERT_TRUE(system && asked);
  system->setPortLookupMode(2);
  system->setConnectTimeout(10);
  ASSERT_EQ(system->setReceiveTimeout(300, 1), 0u);
  ASSERT_EQ(system->setUserID(kUser), 0u);
  ASSERT_EQ(system->setPassword(kPassword), 0u);
  PiNlConverter* c = PiNlConverter::getMeAConverter(37, 13488, true, {}, system.get(), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->conversionType(), 49u);
  EXPECT_TRUE(c->dependsOnFailedDownload());
  EXPECT_EQ(sawMessage(1901), std::string(asked) == "1");  // 1901: a connection to the host was tried
}

TEST_F(TableDownload, HostRefusalLogs2005AndLeavesNoTableFile) {
  host.command(R"("cmd": "tables", "refuse": [4, 17])");
  SystemPtr system = makeSystem();
  PiNlConverter* c = PiNlConverter::getMeAConverter(37, 500, true, {}, system.get(), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(sawMessage(2005, L"(class 4, return code 17)"));
  EXPECT_TRUE(sawMessage(2004));
  EXPECT_EQ(requestsFor(37, 500), 1u);
  EXPECT_FALSE(fs::exists(fileOf(37, 500)));
  for (const std::string& name : namesIn(shared_)) EXPECT_EQ(name.find(".tbl."), name.find(".tbl.iconv")) << name;
  EXPECT_TRUE(c->dependsOnFailedDownload());
  PiNlConversionTable* table = PiNlConversionTable::getConversionTable(37, 500, nullptr);
  EXPECT_TRUE(table->downloadFailed());
  EXPECT_FALSE(table->hasImage());
}

struct Broken {
  const char* what;
  const char* command;
  unsigned message;
};

TEST_F(TableDownload, TableItemsThatDoNotFitTheirLayoutAreNeverSaved) {
  const Broken cases[] = {
      {"table shorter than a single-byte map", R"("cmd": "tables", "cut": 200)", 2004},
      {"item length past the reply", R"("cmd": "tables", "item_length": 100000)", 2004},
      {"item length below its own head", R"("cmd": "tables", "item_length": 3)", 2004},
      {"no item at all", R"("cmd": "tables", "empty": true)", 4021},
  };
  unsigned long target = 273;
  for (const Broken& b : cases) {
    SCOPED_TRACE(b.what);
    PiSvMessage::clearMessageList();
    host.command(R"("cmd": "tables", "clear": true)");
    host.command(b.command);
    SystemPtr system = makeSystem();
    // A pair of its own each time, so no cached table answers.
    PiNlConversionTable* table = PiNlConversionTable::getConversionTable(37, target, system.get());
    EXPECT_FALSE(table->hasImage());
    EXPECT_TRUE(table->downloadFailed());
    EXPECT_TRUE(sawMessage(b.message));
    EXPECT_FALSE(fs::exists(fileOf(37, target)));
    target = target == 273 ? 277 : target == 277 ? 278 : 280;
  }
  for (unsigned long t : {273, 277, 278, 280}) EXPECT_EQ(requestsFor(37, t), 1u) << t;
}

TEST_F(TableDownload, StalePairIsFetchedAgainUntilItsFileIsNewerThanTheFix) {
  fs::create_directories(shared_);
  const std::string path = fileOf(937, 13488);
  const Bytes good = generated(937, 13488);
  struct Case {
    time_t mtime;
    bool fetched;
  } cases[] = {{1560556800, true}, {1560556801, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mtime);
    tqztest::writeFile(path, std::string(good.begin(), good.end()));
    ::chmod(path.c_str(), 0644);
    struct utimbuf times {k.mtime, k.mtime};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    const std::size_t before = tableRequests().size();
    SystemPtr system = makeSystem();
    PiNlConversionTable table(937, 13488, system.get());
    EXPECT_TRUE(table.hasImage());
    std::size_t asked = 0;
    for (std::size_t i = before; i < tableRequests().size(); ++i)
      if (HostSim::number(tableRequests()[i], "source") == 835) ++asked;
    EXPECT_EQ(asked, k.fetched ? 1u : 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime > 1560556801, k.fetched);
  }
}

// The file a driver saved when its record of the code set took `extra` lead
// bytes more, after `last` (rows of U+FFFD here): the table of the record as
// it is, with rows behind and the counts and maps grown for them.
Bytes widened(const Bytes& table, unsigned last, unsigned extra) {
  constexpr std::size_t kHeader = 1280, kRow = 2 * 191;
  Bytes out(table);
  const auto le = [&out](std::size_t at) { return std::uint32_t(out[at]) | std::uint32_t(out[at + 1]) << 8; };
  const auto putLe = [&out](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  const unsigned leads = le(72);
  for (unsigned k = 0; k < extra; ++k) {
    out[768 + last + 1 + k] = static_cast<unsigned char>(leads + k);
    for (std::size_t i = 0; i < kRow; i += 2) {
      out.push_back(0xFF);
      out.push_back(0xFD);
    }
  }
  putLe(72, leads + extra, 2);
  putLe(0, static_cast<std::uint32_t>(out.size()), 4);
  putLe(kHeader, static_cast<std::uint32_t>(out.size() - kHeader), 4);
  return out;
}

// Tables of 930 and 933 that the last driver saved while it took the lead
// bytes of their user-defined characters into their records (to 0x7F, to
// 0xDD) are laid out for no record the host answers: each is fetched again
// with the record's list, then kept.
TEST_F(TableDownload, ATableSavedForMoreLeadBytesThanItsRecordIsFetchedAgainThenKept) {
  fs::create_directories(shared_);
  struct Case {
    unsigned long ccsid;
    long long component;
    unsigned last, extra;
    long long list;  // 2 x lead bytes x trail bytes of the record
  } cases[] = {{930, 300, 0x72, 13, 2 * 51 * 191}, {933, 834, 0xDA, 3, 2 * 128 * 191}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ccsid);
    const std::string path = fileOf(k.ccsid, 13488);
    const Bytes good = generated(k.ccsid, 13488);
    ASSERT_EQ(good.size(), 1280 + 6 + static_cast<std::size_t>(k.list));  // no variation map behind the table
    const Bytes old = widened(good, k.last, k.extra);
    tqztest::writeFile(path, std::string(old.begin(), old.end()));
    ::chmod(path.c_str(), 0644);
    for (const bool first : {true, false}) {
      SCOPED_TRACE(first ? "the widened file" : "the file fetched again");
      const std::size_t before = requestsFor(k.component, 13488);
      SystemPtr system = makeSystem();
      PiNlConversionTable table(k.ccsid, 13488, system.get());
      EXPECT_TRUE(table.hasImage());
      EXPECT_FALSE(table.downloadFailed());
      ASSERT_EQ(requestsFor(k.component, 13488) - before, first ? 1u : 0u);
      EXPECT_EQ(bytesOf(tqztest::readFile(path)), good);
    }
    for (const std::string& line : tableRequests()) {
      if (HostSim::number(line, "source") != k.component) continue;
      EXPECT_EQ(HostSim::number(line, "list_length"), k.list);
      EXPECT_EQ(HostSim::text(line, "ok"), "true") << HostSim::text(line, "problems");
    }
  }
}

TEST_F(TableDownload, TablesInAFolderOthersCanWriteAreIgnoredAndNewOnesGoToThePerUserFolder) {
  fs::create_directories(shared_);
  // A planted table that maps every byte to "X".
  Bytes planted = generated(37, 13488);
  for (std::size_t i = 6; i + 1 < planted.size(); i += 2) {
    planted[i] = 0x00;
    planted[i + 1] = 0x58;
  }
  tqztest::writeFile(fileOf(37, 13488), std::string(planted.begin(), planted.end()));
  ::chmod(fileOf(37, 13488).c_str(), 0644);
  ASSERT_EQ(::chmod(shared_.c_str(), 0777), 0);

  SystemPtr system = makeSystem();
  PiNlConverter* c = PiNlConverter::getMeAConverter(37, 13488, true, {}, system.get(), 0);
  ASSERT_NE(c, nullptr);
  Converted r = convert(*c, {0xC8, 0x85});
  EXPECT_EQ(hexOf(r.out), "00480065");
  const std::string user = tqz::nls::userTableFolder();
  EXPECT_EQ(bytesOf(tqztest::readFile(fileOf(37, 13488, user))), generated(37, 13488));
  EXPECT_EQ(modeOf(user), 0700u);
  ::chmod(shared_.c_str(), 0755);
}

TEST_F(TableDownload, TableFilesOthersCouldHaveWrittenOrThatAreLinksAreNotLoaded) {
  fs::create_directories(shared_);
  const Bytes good = generated(37, 13488);
  const std::string path = fileOf(37, 13488);
  const std::string elsewhere = tqztest::makeTempDir("elsewhere") + "/002534b0.tbl";
  tqztest::writeFile(elsewhere, std::string(good.begin(), good.end()));
  ::chmod(elsewhere.c_str(), 0644);
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"group-writable file", [&] {
         tqztest::writeFile(path, std::string(good.begin(), good.end()));
         ::chmod(path.c_str(), 0664);
       }},
      {"symbolic link", [&] { fs::create_symlink(elsewhere, path); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::error_code ec;
    fs::remove(path, ec);
    k.plant();
    PiNlConversionTable table(37, 13488, nullptr);  // no system: nothing to download from
    EXPECT_FALSE(table.hasImage());
    EXPECT_TRUE(table.downloadFailed());
  }
  std::error_code ec;
  fs::remove(path, ec);
}

TEST_F(TableDownload, AFailedDownloadIsTriedAgainAfterTheRetryDelayAndNotBefore) {
  host.command(R"("cmd": "tables", "refuse": [2, 1])");
  SystemPtr system = makeSystem();
  PiNlConverter* first = PiNlConverter::getMeAConverter(37, 285, true, {}, system.get(), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->dependsOnFailedDownload());
  // Within the delay the failure stands: the host is not asked again.
  EXPECT_EQ(PiNlConverter::getMeAConverter(37, 285, true, {}, system.get(), 0), first);
  EXPECT_EQ(requestsFor(37, 285), 1u);

  host.command(R"("cmd": "tables", "clear": true)");
  tqz::nls::setTableRetryDelayForTesting(std::chrono::milliseconds(0));
  PiNlConverter* second = PiNlConverter::getMeAConverter(37, 285, true, {}, system.get(), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->dependsOnFailedDownload());
  EXPECT_EQ(requestsFor(37, 285), 2u);
  EXPECT_TRUE(second->table()->hasImage());
  EXPECT_TRUE(PiNlConverter::isValid(*first));  // the old one stays usable by those who hold it
  // Once loaded, the table stays.
  EXPECT_EQ(PiNlConverter::getMeAConverter(37, 285, true, {}, system.get(), 0), second);
  EXPECT_EQ(requestsFor(37, 285), 2u);
}

// A retry that fails as the first attempt did builds nothing to keep beside
// what the cache holds (which callers may hold): the same converter and
// table stay, now dated and reasoned by the retry, so the next one waits
// for the delay again, also where the first failure was for want of a
// system. A long-running program kept a converter, a table and iconv
// descriptors per pair and per delay otherwise.
TEST_F(TableDownload, ARetryThatFailsAgainKeepsTheCachedConverterAndWaitsTheDelayAgain) {
  host.command(R"("cmd": "tables", "refuse": [2, 1])");
  SystemPtr system = makeSystem();
  PiNlConverter* first = PiNlConverter::getMeAConverter(37, 297, true, {}, nullptr, PiNlConverter::kNoSystemObject);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->dependsOnFailedDownload());
  const PiNlConversionTable* table = first->table();
  EXPECT_EQ(requestsFor(37, 297), 0u);  // nothing to ask through

  // A system at hand: asked at once, refused again.
  EXPECT_EQ(PiNlConverter::getMeAConverter(37, 297, true, {}, system.get(), 0), first);
  EXPECT_EQ(requestsFor(37, 297), 1u);
  EXPECT_EQ(first->table(), table);
  // Within the delay of that retry, not again.
  EXPECT_EQ(PiNlConverter::getMeAConverter(37, 297, true, {}, system.get(), 0), first);
  EXPECT_EQ(requestsFor(37, 297), 1u);
  tqz::nls::setTableRetryDelayForTesting(std::chrono::milliseconds(0));
  EXPECT_EQ(PiNlConverter::getMeAConverter(37, 297, true, {}, system.get(), 0), first);
  EXPECT_EQ(requestsFor(37, 297), 2u);

  // The table comes at last: a converter with it takes the key.
  host.command(R"("cmd": "tables", "clear": true)");
  PiNlConverter* loaded = PiNlConverter::getMeAConverter(37, 297, true, {}, system.get(), 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, first);
  EXPECT_FALSE(loaded->dependsOnFailedDownload());
  EXPECT_TRUE(loaded->table()->hasImage());
  EXPECT_EQ(requestsFor(37, 297), 3u);
  EXPECT_TRUE(PiNlConverter::isValid(*first));
}

// A sign-on converts the host's message texts while it holds its system's
// lock; a download through that system would sign on again and wait for
// itself. The sign-on finishes without a download, and the first conversion
// after it fetches the table.
TEST_F(TableDownload, ConversionsInsideASignonDownloadNothingAndTheNextOneOutsideDoes) {
  host.command(R"("cmd": "signon", "server_level": 5, "messages": [{"id": "CPF2345", "text": "PASSWORD EXPIRES SOON",)"
               R"( "severity": 30}])");
  SystemPtr system = makeSystem();
  system->setResourceSignon(1);
  system->setResourceTextW(L"*SIGNON");
  ASSERT_EQ(system->signon(), 0u);
  EXPECT_EQ(host.waitForEvents("get_signon", 1).size(), 1u);
  EXPECT_TRUE(tableRequests().empty());
  EXPECT_FALSE(fs::exists(fileOf(37, 13488)));

  PiNlString text = tqz::nls::converted(PiNlString(std::string("\xC8\x85\x93\x93\x96"), 37), 1200);
  EXPECT_EQ(hexOf(bytesOf(text)), "00480065006C006C006F");
  EXPECT_EQ(requestsFor(37, 13488), 1u);
  EXPECT_EQ(bytesOf(tqztest::readFile(fileOf(37, 13488))), generated(37, 13488));
}

// A C caller has no system object to hand over: a table the workstation
// lacks comes through the most recent one, as for the library's own
// conversions, both for a one-shot conversion and for a converter handle.
TEST_F(TableDownload, TheCInterfaceConversionsDownloadATableTheWorkstationLacks) {
  SystemPtr system = makeSystem();
  const Bytes hello = {0xC8, 0x85, 0x93, 0x93, 0x96, 0x5A};  // "Hello!" in CCSID 37
  Bytes out(32, 0);
  unsigned long substitutions = 9, first = 9, needed = 0;
  ASSERT_EQ(tqzNL_ConvertCodePagesEx(37, 13488, hello.size(), out.size(), hello.data(), out.data(), &substitutions,
                                     &first, &needed, 0),
            0u);
  EXPECT_EQ(hexOf(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(needed))),
            "00480065006C006C006F0021");
  EXPECT_EQ(requestsFor(37, 13488), 1u);
  EXPECT_EQ(bytesOf(tqztest::readFile(fileOf(37, 13488))), generated(37, 13488));

  unsigned long handle = 0;
  ASSERT_EQ(tqzNL_CreateConverterEx(500, 13488, &handle, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(requestsFor(500, 13488), 1u);
  EXPECT_EQ(bytesOf(tqztest::readFile(fileOf(500, 13488))), generated(500, 13488));
  std::fill(out.begin(), out.end(), 0);
  // "Hello" alone: 0x5A is "]" in CCSID 500.
  ASSERT_EQ(tqzNL_Convert(handle, 5, out.size(), hello.data(), out.data(), nullptr, nullptr, &needed, 0), 0u);
  EXPECT_EQ(hexOf(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(needed))), "00480065006C006C006F");
}

TEST_F(TableDownload, SystemObjectForConversionsIsTheGivenOneTheMostRecentOrNone) {
  SystemPtr system = makeSystem();
  const unsigned long before = system->useCount();
  PiCoSystem* got = PiNlConverter::getAnNlSysObj(system.get(), nullptr);
  EXPECT_EQ(got, system.get());
  EXPECT_EQ(system->useCount(), before + 1);
  tqz::nls::releaseSystem(got);
  EXPECT_EQ(system->useCount(), before);

  got = PiNlConverter::getAnNlSysObj(nullptr, nullptr);  // the most recent one
  EXPECT_EQ(got, system.get());
  tqz::nls::releaseSystem(got);

  PiCoSystem* named = PiNlConverter::getAnNlSysObj(nullptr, "OTHERSYS");
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->getSystemName(), "OTHERSYS");
  tqz::nls::releaseSystem(named);

  system.reset();
  PiSvMessage::clearMessageList();
  // No object and no default system: messages 2008 and 1148, and none; no
  // object is tried with the empty name (its complaint, 1418, stays away).
  EXPECT_EQ(PiNlConverter::getAnNlSysObj(nullptr, nullptr), nullptr);
  EXPECT_TRUE(sawMessage(2008));
  EXPECT_TRUE(sawMessage(1148));
  EXPECT_FALSE(sawMessage(1418));
}

}  // namespace
}  // namespace systest
