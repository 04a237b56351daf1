/*
 * Drives tqzINI, which loads an ini file into memory, edits it around a current category and a
 * current value, and writes it back on Write or Close(true). Find, First, Next and Create calls
 * move that cursor, and later calls act on it, so their order matters. A second Open argument of
 * true gives a read-only open. The tests cover parsing, cursor edits, refused texts, failing file
 * calls and damaged input, mostly by comparing the bytes left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <string>

#include "base/settings/tqzINI.hpp"
#include "support/failing_files.hpp"
#include "support/test_support.hpp"

namespace {

class IniEngine : public ::testing::Test {
 protected:
  // Only the directory is made here. Tests that need content write the file first; the others
  // start from a missing one.
  std::string path = tqztest::makeTempDir("ini") + "/f.ini";
};

TEST_F(IniEngine, ExampleFileLoadsAndRewritesToTheDocumentedBytes) {
  tqztest::writeFile(path, "a=1\n[S]\n; note\n k  =  v  \nbad\n\n[s]\nx=2\n");
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(true, false), 0);
  std::string name, data;
  ASSERT_EQ(ini.FindCategory("s"), 0);
  ASSERT_EQ(ini.CurrentCategory(name), 0);
  EXPECT_EQ(name, "S");  // the first of the two, found ignoring case
  ASSERT_EQ(ini.FirstValue(name, data), 0);
  // Blanks between name and "=" are dropped while those in front of the name stay. With data it is
  // the other way round: leading blanks go and trailing ones stay.
  EXPECT_EQ(name, " k");
  EXPECT_EQ(data, "v  ");
  // The comment and the line "bad", which has no "=", are passed over, so " k" is the only value
  // the walk gives.
  EXPECT_NE(ini.NextValue(name, data), 0);
  // A comment is still kept as an entry, and its whole text serves as the name to find it by.
  ASSERT_EQ(ini.FindValue("; note", data), 0);
  ASSERT_EQ(ini.FirstCategory(name), 0);
  // Only walking reaches the second section, because FindCategory stops at the first match.
  ASSERT_EQ(ini.NextCategory(name), 0);
  EXPECT_EQ(name, "s");
  ASSERT_EQ(ini.FindValue("X", data), 0);
  EXPECT_EQ(data, "2");
  ASSERT_EQ(ini.Write(), 0);
  // The rewrite drops "bad" and the empty line, keeps the value in front of the first header, and
  // does not merge the two sections.
  EXPECT_EQ(tqztest::readFile(path), "a=1\n[S]\n; note\n k=v  \n[s]\nx=2\n");
  EXPECT_EQ(ini.Close(false), 0);
}

TEST_F(IniEngine, MissingFileIsCreatedOnlyWhenWritable) {
  tqzINI ro(path.c_str());
  EXPECT_EQ(ro.Open(false, true), tqzINI::kFailed);
  tqzINI rw(path.c_str());
  // The file exists as soon as Open returns, before any Write.
  EXPECT_EQ(rw.Open(true, false), 0);
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(rw.Close(false), 0);
  EXPECT_EQ(rw.Close(false), tqzINI::kFailed);  // not open any more
}

TEST_F(IniEngine, OverlongLineStaysOneEntry) {
  std::string data(1500, 'x');
  tqztest::writeFile(path, "[K]\nlong=" + data + "\n");
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(false, false), 0);
  ASSERT_EQ(ini.FindCategory("K"), 0);
  std::string name, got;
  ASSERT_EQ(ini.FirstValue(name, got), 0);
  EXPECT_EQ(name, "long");
  // All 1500 characters come back as one value, and the failing NextValue below shows that no rest
  // was split off as a second entry.
  EXPECT_EQ(got, data);
  EXPECT_NE(ini.NextValue(name, got), 0);
  ASSERT_EQ(ini.Close(true), 0);
  EXPECT_EQ(tqztest::readFile(path), "[K]\nlong=" + data + "\n");
}

TEST_F(IniEngine, CreateValueOfExistingNameChangesNothing) {
  tqztest::writeFile(path, "[K]\nName=1\n");
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(false, false), 0);
  ASSERT_EQ(ini.FindCategory("K"), 0);
  // Names collide regardless of case, so "NAME" meets the existing "Name" and is refused rather
  // than overwriting it.
  EXPECT_EQ(ini.CreateValue("NAME", "2", false), tqzINI::kFailed);
  std::string data;
  ASSERT_EQ(ini.FindValue("name", data), 0);
  EXPECT_EQ(data, "1");
  // This changes the value FindValue has just made current. Only its data changes; the spelling
  // "Name" stays in the file.
  EXPECT_EQ(ini.ChangeValueData("3"), 0);
  ASSERT_EQ(ini.Close(true), 0);
  EXPECT_EQ(tqztest::readFile(path), "[K]\nName=3\n");
}

TEST_F(IniEngine, CategoryOfOnlyCommentsHasNoFirstValue) {
  tqztest::writeFile(path, "[K]\n;one\n;two\n");
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(false, true), 0);
  ASSERT_EQ(ini.FindCategory("K"), 0);
  std::string n, d;
  // Comments are entries but not values, so the search runs to the end of the section and must
  // report failure instead of handing out a comment.
  EXPECT_EQ(ini.FirstValue(n, d), tqzINI::kFailed);
  ini.Close(false);
}

TEST_F(IniEngine, SecondOpenKeepsInMemoryEdits) {
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(true, false), 0);
  ASSERT_EQ(ini.CreateCategory("K", false), 0);
  // Opening an object that is already open must not load the file again, or the category that so
  // far exists only in memory would be lost.
  ASSERT_EQ(ini.Open(true, false), 0);
  EXPECT_EQ(ini.FindCategory("K"), 0);
  ASSERT_EQ(ini.Close(true), 0);
  EXPECT_EQ(tqztest::readFile(path), "[K]\n");
}

TEST_F(IniEngine, CategoriesAndValuesGoWhereTheCursorSays) {
  tqztest::writeFile(path, "[B]\nb=2\n");
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(false, false), 0);
  // The flag picks the side of the current entry, false in front and true behind, and the new
  // entry becomes current. The categories thus go from B to A B and then to A C B.
  ASSERT_EQ(ini.CreateCategory("A", false), 0);  // in front of the current one (B)
  ASSERT_EQ(ini.CreateCategory("C", true), 0);   // behind the current one (A)
  ASSERT_EQ(ini.FindCategory("B"), 0);
  ASSERT_EQ(ini.CreateValue("a", "1", false), 0);  // in front of b
  // The values now stand as a, c, b, because "a" became current when it was created. Deleting b
  // leaves a and c.
  ASSERT_EQ(ini.CreateValue("c", "3", true), 0);   // behind a
  std::string d;
  ASSERT_EQ(ini.FindValue("b", d), 0);
  ASSERT_EQ(ini.DeleteValue(), 0);
  ASSERT_EQ(ini.FindCategory("c"), 0);
  ASSERT_EQ(ini.DeleteCategory(), 0);
  ASSERT_EQ(ini.Close(true), 0);
  EXPECT_EQ(tqztest::readFile(path), "[A]\n[B]\na=1\nc=3\n");
}

TEST_F(IniEngine, TextsThatWouldChangeTheFileStructureAreRefused) {
  tqztest::writeFile(path, "[K]\nv=1\n");
  const std::string before = tqztest::readFile(path);
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(true, false), 0);
  // A row with a category tries CreateCategory; a row without one tries its name and data in
  // CreateValue and its data in ChangeValueData.
  struct Case {
    const char* what;
    std::string category, name, data;
  } cases[] = {
      {"LF in a category", "K\n[X", "", ""},
      {"] in a category", "K]x", "", ""},
      {"CR in a category", "K\rX", "", ""},
      {"LF in a value name", "", "a\nb", "1"},
      {"= in a value name", "", "a=b", "1"},
      {"header-like value name", "", "[X", "1"},
      {"comment-like value name", "", ";x", "1"},
      {"LF in data", "", "a", "1\n[X]"},
      {"CR in data", "", "a", "1\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.category.empty()) {
      EXPECT_EQ(ini.CreateCategory(c.category.c_str(), false), tqzINI::kFailed);
    } else {
      ASSERT_EQ(ini.FindCategory("K"), 0);
      EXPECT_EQ(ini.CreateValue(c.name.c_str(), c.data.c_str(), false), tqzINI::kFailed);
      std::string d;
      // ChangeValueData acts on the current value, so the cursor is put back on v first.
      ASSERT_EQ(ini.FindValue("v", d), 0);
      // Rows with data "1" have only a bad name, so changing v to "1" succeeds and leaves it as it
      // was. That is why the file can still equal its old bytes at the end.
      EXPECT_EQ(ini.ChangeValueData(c.data.c_str()), c.data == "1" ? 0 : tqzINI::kFailed);
    }
  }
  ASSERT_EQ(ini.Close(true), 0);
  EXPECT_EQ(tqztest::readFile(path), before);
}

TEST_F(IniEngine, FailedRewriteIsReportedAndLeavesTheOldFileWhole) {
  using tqztest::FailingFileCalls;
  const std::string old = "[K]\nold=1\n";
  for (FailingFileCalls::Step step : FailingFileCalls::kWriterSteps) {
    SCOPED_TRACE(tqztest::stepName(step));
    tqztest::writeFile(path, old);
    tqzINI ini(path.c_str());
    ASSERT_EQ(ini.Open(true, false), 0);
    ASSERT_EQ(ini.FindCategory("K"), 0);
    // The new value makes the rewritten file differ clearly from the old one, so even a partial
    // replacement would show.
    ASSERT_EQ(ini.CreateValue("new", std::string(5000, 'n').c_str(), false), 0);
    {
      // The inner block limits the failing calls to Close; the checks that follow it use the
      // normal ones again.
      FailingFileCalls failing(step);
      tqztest::ScopedFileCalls installed(failing);
      EXPECT_EQ(ini.Close(true), tqzINI::kFailed);
      // Proves that the chosen step was really reached, so that Close did not fail for some other
      // reason.
      EXPECT_GT(failing.failures(), 0);
    }
    EXPECT_EQ(tqztest::readFile(path), old);
    // No temporary file is left behind, and the lock was let go.
    std::string listing = tqztest::runCommand("ls -A " + path.substr(0, path.rfind('/')), nullptr);
    // With -A the listing includes names that start with a dot, so a hidden temporary file would
    // be seen too.
    EXPECT_EQ(listing, "f.ini\n");
    tqzINI again(path.c_str());
    EXPECT_EQ(again.Open(true, false), 0);
    again.Close(false);
  }
}

TEST_F(IniEngine, FileThatCannotBeReadIsNotOpenedNorRecreated) {
  tqztest::writeFile(path, "[K]\nold=1\n");
  {
    tqztest::FailingFileCalls failing(tqztest::FailingFileCalls::kRead);
    tqztest::ScopedFileCalls installed(failing);
    tqzINI ini(path.c_str());
    // This mode creates a missing file. A file that exists but cannot be read must not be taken
    // for a missing one, or its content would be replaced by an empty file.
    EXPECT_EQ(ini.Open(true, false), tqzINI::kFailed);
    EXPECT_FALSE(ini.isOpen());
  }
  EXPECT_EQ(tqztest::readFile(path), "[K]\nold=1\n");
  // The failed open let the lock go.
  tqzINI again(path.c_str());
  EXPECT_EQ(again.Open(true, false), 0);
  again.Close(false);
}

TEST_F(IniEngine, OversizedFileIsRefusedInsteadOfReadWhole) {
  // A sparse file: 64 MiB and one byte, without the disk space.
  tqztest::writeFile(path, "[K]\n");
  ASSERT_EQ(::truncate(path.c_str(), (64 << 20) + 1), 0);
  tqzINI ini(path.c_str());
  EXPECT_EQ(ini.Open(false, true), tqzINI::kFailed);
  EXPECT_EQ(ini.Open(true, false), tqzINI::kFailed);
  // The limit itself is allowed: 64 << 20 is 67108864 bytes and loads, while one byte more is
  // refused in either mode.
  ASSERT_EQ(::truncate(path.c_str(), 64 << 20), 0);
  EXPECT_EQ(ini.Open(false, true), 0);
  ini.Close(false);
}

TEST_F(IniEngine, RewriteKeepsTheFilePermissions) {
  tqztest::writeFile(path, "[K]\n");
  ::chmod(path.c_str(), 0640);
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(true, false), 0);
  ASSERT_EQ(ini.Close(true), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type bits from st_mode, leaving just the permission bits to compare
  // with 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniEngine, WriteToReadOnlyOpenIsReported) {
  tqztest::writeFile(path, "[K]\n");
  tqzINI ini(path.c_str());
  ASSERT_EQ(ini.Open(false, true), 0);
  EXPECT_EQ(ini.Write(), tqzINI::kFailed);
  ini.Close(false);
}

}  // namespace

namespace {

// Whatever bytes the file holds, reading never fails or reaches past them,
// and a rewrite is a fixed point: reading and writing it again changes nothing.
TEST(IniEngineDamage, ArbitraryBytesLoadAndRewriteStably) {
  const std::string dir = tqztest::makeTempDir("dmg");
  // The base text has one of each kind of line: a value before any section, headers, a comment, a
  // value with blanks and a typed value.
  std::string base = "a=1\n[S]\n; note\n k  =  v  \n[T]\nx=attr_dwd:0x00000001\n";
  // The fixed start value gives the same 300 damaged texts on each run, so a failing round can be
  // repeated.
  unsigned seed = 7;
  for (int round = 0; round < 300; ++round) {
    std::string text = base;
    for (int j = 0; j < 3; ++j) {
      seed = seed * 1103515245u + 12345u;
      // The position is taken from the higher bits because the low bits of such a generator repeat
      // after a short cycle.
      size_t at = (seed >> 8) % text.size();
      seed = seed * 1103515245u + 12345u;
      text[at] = static_cast<char>(seed >> 16);  // any byte, NUL and line breaks included
    }
    const std::string path = dir + "/d" + std::to_string(round) + ".ini";
    tqztest::writeFile(path, text);
    tqzINI first(path.c_str());
    ASSERT_EQ(first.Open(false, false), 0);
    ASSERT_EQ(first.Close(true), 0);
    // The first rewrite may already differ from the damaged text, since lines that cannot be
    // parsed are dropped. Only the first and second rewrites must agree.
    const std::string once = tqztest::readFile(path);
    tqzINI second(path.c_str());
    ASSERT_EQ(second.Open(false, false), 0);
    ASSERT_EQ(second.Close(true), 0);
    ASSERT_EQ(tqztest::readFile(path), once) << "round " << round;
  }
}

}  // namespace
