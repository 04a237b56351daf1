// Conversion-table files: save and load, the checks a table passes before any
// lookup, the iconv fallback and its marker, and conversions over tables built
// from Python's codecs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "nls/PiNlConversionTable.hpp"
#include "nls_test_util.hpp"
#include "platform/build_config.hpp"
#include "support/failing_files.hpp"
#include "support/test_support.hpp"

using namespace nlstest;
namespace fs = std::filesystem;

namespace {

class TableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tqz::platform::installDir() + "/conv_tables";
    fs::create_directories(dir_);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  Bytes item(const std::vector<std::string>& args) {
    std::string out = tqztest::makeTempDir("item") + "/item";
    std::vector<std::string> all = {args[0], out};
    all.insert(all.end(), args.begin() + 1, args.end());
    tqztest::runPython("tests/unit/nls/table_oracle.py", all);
    return bytesOf(tqztest::readFile(out));
  }
  // Code page 932's tables from Python's codec, saved for 943 and its
  // single-byte part 897, to and from UTF-16.
  void saveCp932Tables() {
    Bytes sb = item({"sbcs", "cp932"});
    ASSERT_EQ(PiNlConversionTable(897, 13488, nullptr).save(sb.data(), sb.size()), 0u);
    Bytes to = item({"dbcs", "cp932", "81-9F,E0-FC", "40-7E,80-FC"});
    ASSERT_EQ(PiNlConversionTable(943, 13488, nullptr).save(to.data(), to.size()), 0u);
    Bytes from = item({"fromucs", "cp932", "00-06,09-11,18,1E-27,29,2E-A4,AC-D7,E0-FF", "00-FF", "FCFC"});
    ASSERT_EQ(PiNlConversionTable(13488, 943, nullptr).save(from.data(), from.size()), 0u);
  }
  // The file a save of the item must produce for a single-byte pair.
  static Bytes asFile(Bytes item) {
    std::uint32_t n = static_cast<std::uint32_t>(item.size());
    for (int i = 0; i < 4; ++i) item[i] = static_cast<unsigned char>(n >> (8 * i));
    return item;
  }
  static mode_t modeOf(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

TEST_F(TableFiles, SingleByteSaveAndLoadRoundTripIsByteIdentical) {
  Bytes it = item({"sbcs", "cp037"});
  ASSERT_EQ(it.size(), 518u);
  PiNlConversionTable table(37, 13488, nullptr);
  EXPECT_TRUE(table.usesIconv());  // no file, no host: iconv serves it meanwhile
  ASSERT_EQ(table.save(it.data(), it.size()), 0u);
  EXPECT_EQ(bytesOf(tqztest::readFile(path("002534b0.tbl"))), asFile(it));
  ASSERT_EQ(table.load(), 0u);
  ASSERT_TRUE(table.hasImage());
  EXPECT_EQ(Bytes(table.image(), table.image() + table.tableSize()), asFile(it));
  // No temporary file stays behind.
  EXPECT_EQ(names(), (std::vector<std::string>{"002534b0.tbl", "002534b0.tbl.iconv"}));
}

TEST_F(TableFiles, DoubleByteSaveWritesHeaderTableAndLoadsBackIdentically) {
  Bytes sb = item({"sbcs", "cp932"});
  PiNlConversionTable single(897, 13488, nullptr);
  ASSERT_EQ(single.save(sb.data(), sb.size()), 0u);
  Bytes it = item({"dbcs", "cp932", "81-9F,E0-FC", "40-7E,80-FC"});
  PiNlConversionTable table(943, 13488, nullptr);
  ASSERT_EQ(table.save(it.data(), it.size()), 0u);
  Bytes file = bytesOf(tqztest::readFile(path("03af34b0.tbl")));
  ASSERT_EQ(file.size(), 1280 + it.size());
  EXPECT_EQ(tqz::nls::le32(file.data()), file.size());
  EXPECT_EQ(std::string(file.begin() + 4, file.begin() + 13), "VERSION 2");
  EXPECT_EQ(Bytes(file.begin() + 1286, file.end()), Bytes(it.begin() + 6, it.end()));
  EXPECT_EQ(Bytes(file.begin() + 250, file.begin() + 768), asFile(sb));  // the single-byte part
  ASSERT_EQ(table.load(), 0u);
  EXPECT_EQ(Bytes(table.image(), table.image() + table.tableSize()), file);
  // Saving again what was loaded gives the same file.
  PiNlConversionTable again(943, 13488, nullptr);
  EXPECT_EQ(Bytes(again.image(), again.image() + again.tableSize()), file);
}

TEST_F(TableFiles, MixedAsciiToAndFromUtf16OverTablesFromPythonCodecs) {
  ASSERT_NO_FATAL_FAILURE(saveCp932Tables());

  // "A", halfwidth katakana, two kanji, a fullwidth digit, "z"
  const std::string units = "0041FF716F225B57FF11007A";
  Bytes sjis = fromHex(tqztest::runPython("tests/unit/nls/table_oracle.py", {"text", "cp932", units}));
  ASSERT_FALSE(sjis.empty());
  PiNlConverter* in = converter(943, 13488);
  ASSERT_EQ(in->conversionType(), 7u);
  Result r = run(*in, sjis, 64);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.out, fromHex(units));

  PiNlConverter* out = converter(13488, 943);
  ASSERT_EQ(out->conversionType(), 20u);
  Result back = run(*out, fromHex(units), 64);
  EXPECT_EQ(back.rc, 0u);
  EXPECT_EQ(back.out, sjis);
  // A unit with no mapping becomes "?" and is counted.
  Result sub = run(*out, fromHex("0041 0E01"), 64);
  EXPECT_EQ(sub.rc, 6107u);
  EXPECT_EQ(hex(sub.out), "41 3F");
  EXPECT_EQ(sub.d.firstSubstitutionIndex, 2u);
}

// A unit whose low byte is FF is in the last column of a table from
// Unicode: a character like any other (U+5BFF and U+7AFF are kanji of code
// page 932), never a byte the table lacks.
TEST_F(TableFiles, UnitsEndingInFFConvertThroughAMixedAsciiTable) {
  ASSERT_NO_FATAL_FAILURE(saveCp932Tables());

  const std::string units = "00415BFF7AFF0062";
  Bytes sjis = fromHex(tqztest::runPython("tests/unit/nls/table_oracle.py", {"text", "cp932", units}));
  ASSERT_EQ(sjis.size(), 6u);
  Result back = run(*converter(13488, 943), fromHex(units), 16);
  EXPECT_EQ(back.rc, 0u);
  EXPECT_EQ(hex(back.out), hex(sjis));
  Result in = run(*converter(943, 13488), sjis, 16);
  EXPECT_EQ(in.rc, 0u);
  EXPECT_EQ(hex(in.out), hex(fromHex(units)));
}

struct Broken {
  const char* what;
  Bytes bytes;
};

TEST_F(TableFiles, FileOfTheWrongSizeIsRefusedAndLeftToItsWriter) {
  Bytes good = asFile(item({"sbcs", "cp037"}));
  Bytes shortTable = good;
  shortTable.resize(262);
  shortTable[0] = 0x06;
  shortTable[1] = 0x01;
  Bytes longer = good;
  longer.push_back(0);
  Bytes tiny = {4, 0, 0, 0};
  Bytes huge = {0x41, 0x0D, 0x03, 0x00};  // 200001
  Bytes cut = good;
  cut.resize(300);
  for (const Broken& b : {Broken{"single-byte map too short for a Unicode target", shortTable},
                          Broken{"bytes after the declared size", longer}, Broken{"size 4", tiny},
                          Broken{"size 200001", huge}, Broken{"file shorter than its size word", cut}}) {
    SCOPED_TRACE(b.what);
    tqztest::writeFile(path("002534b0.tbl"), std::string(b.bytes.begin(), b.bytes.end()));
    PiNlConversionTable table(37, 13488, nullptr);
    EXPECT_FALSE(table.hasImage());
    EXPECT_TRUE(table.usesIconv());
    // Another process wrote it: this one does not remove it.
    EXPECT_TRUE(fs::exists(path("002534b0.tbl")));
  }
}

TEST_F(TableFiles, DoubleByteTableIsCheckedBeforeAnyLookup) {
  Bytes sb = item({"sbcs", "cp932"});
  ASSERT_EQ(PiNlConversionTable(897, 13488, nullptr).save(sb.data(), sb.size()), 0u);
  Bytes it = item({"dbcs", "cp932", "81-9F,E0-FC", "40-7E,80-FC"});
  ASSERT_EQ(PiNlConversionTable(943, 13488, nullptr).save(it.data(), it.size()), 0u);
  const Bytes file = bytesOf(tqztest::readFile(path("03af34b0.tbl")));
  auto check = [](const Bytes& f) { return tqz::nls::checkTableImage(f.data(), f.size(), 943, 13488); };
  EXPECT_EQ(check(file), "");
  Bytes leadPastTable = file;
  leadPastTable[768 + 0x81] = 200;  // a row beyond the table
  EXPECT_NE(check(leadPastTable), "");
  Bytes wideRows = file;
  wideRows[70] = 0xFF;  // row width beyond what the table holds
  EXPECT_NE(check(wideRows), "");
  Bytes badItem = file;
  badItem[1280] ^= 0x01;  // item length no longer matches the file
  EXPECT_NE(check(badItem), "");
  Bytes badMap = file;
  badMap[148] = 1;  // a map offset that is not behind the table
  EXPECT_NE(check(badMap), "");
  // A damaged file on disk is refused by load.
  tqztest::writeFile(path("03af34b0.tbl"), std::string(leadPastTable.begin(), leadPastTable.end()));
  PiNlConversionTable table(943, 13488, nullptr);
  EXPECT_FALSE(table.hasImage());
}

TEST_F(TableFiles, SaveRefusesAnItemItsLoadWouldRefuse) {
  Bytes it = item({"sbcs", "cp037"});
  PiNlConversionTable table(37, 13488, nullptr);
  Bytes shortItem(it.begin(), it.begin() + 262);
  shortItem[2] = 0x01;
  shortItem[3] = 0x06;  // size word 262: a map for a single-byte target
  EXPECT_EQ(table.save(shortItem.data(), shortItem.size()), 6102u);
  Bytes lying = it;
  lying[3] ^= 1;  // size word disagrees with the item
  EXPECT_EQ(table.save(lying.data(), lying.size()), 6102u);
  EXPECT_FALSE(fs::exists(path("002534b0.tbl")));
}

TEST_F(TableFiles, FailedSaveIsReportedAndLeavesTheOldTableWhole) {
  using tqztest::FailingFileCalls;
  const Bytes old = asFile(item({"sbcs", "cp037"}));
  const Bytes other = item({"sbcs", "cp500"});  // another table for the same pair
  ASSERT_NE(asFile(other), old);
  for (FailingFileCalls::Step step : FailingFileCalls::kWriterSteps) {
    SCOPED_TRACE(tqztest::stepName(step));
    tqztest::writeFile(path("002534b0.tbl"), std::string(old.begin(), old.end()));
    PiNlConversionTable table(37, 13488, nullptr);
    ASSERT_TRUE(table.hasImage());
    {
      FailingFileCalls failing(step);
      tqztest::ScopedFileCalls installed(failing);
      EXPECT_EQ(table.save(other.data(), other.size()), 6102u);
      EXPECT_GT(failing.failures(), 0);
    }
    EXPECT_EQ(bytesOf(tqztest::readFile(path("002534b0.tbl"))), old);
    EXPECT_EQ(names(), std::vector<std::string>{"002534b0.tbl"}) << "no temporary file stays behind";
    // The old table still loads whole.
    ASSERT_EQ(table.load(), 0u);
    EXPECT_EQ(Bytes(table.image(), table.image() + table.tableSize()), old);
  }
  // Without an earlier table a failed save leaves none, and a later one works.
  fs::remove(path("002534b0.tbl"));
  PiNlConversionTable fresh(37, 13488, nullptr);
  {
    FailingFileCalls failing(FailingFileCalls::kSync);
    tqztest::ScopedFileCalls installed(failing);
    EXPECT_EQ(fresh.save(other.data(), other.size()), 6102u);
  }
  EXPECT_FALSE(fs::exists(path("002534b0.tbl")));
  ASSERT_EQ(fresh.save(other.data(), other.size()), 0u);
  EXPECT_EQ(bytesOf(tqztest::readFile(path("002534b0.tbl"))), asFile(other));
  EXPECT_EQ(modeOf(path("002534b0.tbl")), 0644u);
}

TEST_F(TableFiles, StaleTableOfARefetchedPairIsNotLoaded) {
  // A 937 table written before the host's fix is fetched again; without a
  // host it is not used, and it stays for the process that can replace it.
  Bytes it = item({"dbcs", "cp037", "40-91,C2-E2", "40-FE"});
  ASSERT_EQ(PiNlConversionTable(937, 13488, nullptr).save(it.data(), it.size()), 0u);
  EXPECT_TRUE(PiNlConversionTable(937, 13488, nullptr).hasImage());
  struct utimbuf old = {1560556800, 1560556800};
  ASSERT_EQ(::utime(path("03a934b0.tbl").c_str(), &old), 0);
  EXPECT_FALSE(PiNlConversionTable(937, 13488, nullptr).hasImage());
  EXPECT_TRUE(fs::exists(path("03a934b0.tbl")));
}

TEST_F(TableFiles, IconvFallbackWritesItsMarker) {
  PiNlConversionTable* t = PiNlConversionTable::getConversionTable(819, 13488, nullptr);
  EXPECT_TRUE(t->usesIconv());
  EXPECT_FALSE(t->hasImage());
  struct stat st;
  ASSERT_EQ(::stat(path("033334b0.tbl.iconv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_FALSE(fs::exists(path("033334b0.tbl")));
  // The same table comes back, also for a pair nothing can serve.
  EXPECT_EQ(PiNlConversionTable::getConversionTable(819, 13488, nullptr), t);
  PiNlConversionTable* none = PiNlConversionTable::getConversionTable(937, 13488, nullptr);
  EXPECT_FALSE(none->usesIconv());
  EXPECT_FALSE(none->hasImage());
  EXPECT_EQ(PiNlConversionTable::getConversionTable(937, 13488, nullptr), none);
  EXPECT_FALSE(fs::exists(path("03a934b0.tbl.iconv")));
}

}  // namespace
