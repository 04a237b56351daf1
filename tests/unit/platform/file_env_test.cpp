// The file seam: bounded whole reads, writes that survive short writes and
// interruptions, atomic replacement that leaves the old file whole on every
// failure, and owner-only creation.
#include "platform/file_env.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/failing_files.hpp"
#include "support/test_support.hpp"

namespace {

using tqz::platform::FileCalls;
using tqz::platform::FileResult;
using tqz::platform::FileStep;
using tqztest::FailingFileCalls;
using tqztest::ScopedFileCalls;

// Notes the flags of the temporary file and what each fsync was given.
class WatchingCalls : public FileCalls {
 public:
  int createTemp(std::string& pathTemplate, int flags) override {
    tempFlags = flags;
    // Copied before the base call, which takes the template by non-const reference and so may
    // rewrite it; the test wants the template as replaceFile passed it.
    tempTemplate = pathTemplate;
    return FileCalls::createTemp(pathTemplate, flags);
  }
  int fsync(int fd) override {
    // Only a descriptor arrives here, so fstat has to tell a folder from a file; entries keep call
    // order, which lets a test check the order of the syncs as well.
    struct stat st {};
    ::fstat(fd, &st);
    synced.push_back(S_ISDIR(st.st_mode) ? "folder" : "file");
    return FileCalls::fsync(fd);
  }
  int tempFlags = 0;
  std::string tempTemplate;
  std::vector<std::string> synced;
};

// googletest builds a new fixture for each test, so makeTempDir runs anew each time.
class FileEnv : public ::testing::Test {
 protected:
  // Must stay declared before path: members are initialised in declaration order, and path is
  // built from dir.
  std::string dir = tqztest::makeTempDir("env");
  std::string path = dir + "/file";
  // Sorted because a folder's entries come in no fixed order. Tests compare the whole list, so a
  // temporary file left behind shows up as an extra name.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    EXPECT_TRUE(tqz::platform::listFolder(dir, names).ok());
    std::sort(names.begin(), names.end());
    return names;
  }
  mode_t modeOf(const std::string& p) const {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits, so a regular file with mode 0644 compares equal to 0644;
    // set-id and sticky bits stay visible.
    return st.st_mode & 07777;
  }
};

TEST_F(FileEnv, WholeReadTakesUpToTheLimitAndRefusesOneByteMore) {
  // 1000 + 1 + 3 = 1004 bytes, with a NUL inside so that contents handled as a C string would come
  // back cut short.
  tqztest::writeFile(path, std::string(1000, 'x') + std::string(1, '\0') + "end");
  std::string out;
  ASSERT_TRUE(tqz::platform::readWholeFile(path, 1004, out).ok());
  EXPECT_EQ(out, std::string(1000, 'x') + std::string(1, '\0') + "end");
  // One byte under the file's size. out still holds the 1004 bytes of the read before, so finding
  // it empty shows that a refusal clears it.
  FileResult r = tqz::platform::readWholeFile(path, 1003, out);
  EXPECT_EQ(r.step, FileStep::kTooLarge);
  EXPECT_EQ(r.error, EFBIG);
  EXPECT_TRUE(out.empty());
  tqztest::writeFile(path, "");
  // A limit of 0 is met, not exceeded, by an empty file.
  EXPECT_TRUE(tqz::platform::readWholeFile(path, 0, out).ok());
  EXPECT_TRUE(out.empty());
}

TEST_F(FileEnv, WholeReadOfAFileWithoutAKnownSizeStillStopsAtTheLimit) {
  // /proc reports size 0 for its files; the limit holds while reading.
  std::string out;
  ASSERT_TRUE(tqz::platform::readWholeFile("/proc/self/status", 1 << 20, out).ok());
  ASSERT_GT(out.size(), 10u);
  // The assertion before this proved the file longer than 10 bytes, so this limit must be hit even
  // though the reported size gives no warning.
  FileResult r = tqz::platform::readWholeFile("/proc/self/status", 10, out);
  EXPECT_EQ(r.step, FileStep::kTooLarge);
  EXPECT_TRUE(out.empty());
}

TEST_F(FileEnv, FailedOpenAndReadAreToldApart) {
  // Starts non-empty so that the check after the failed open proves the output was cleared.
  std::string out = "stale";
  FileResult missing = tqz::platform::readWholeFile(dir + "/none", 100, out);
  EXPECT_EQ(missing.step, FileStep::kOpen);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_TRUE(out.empty());

  tqztest::writeFile(path, "text");
  FailingFileCalls failing(FailingFileCalls::kRead);
  ScopedFileCalls installed(failing);
  FileResult broken = tqz::platform::readWholeFile(path, 100, out);
  EXPECT_EQ(broken.step, FileStep::kRead);
  EXPECT_EQ(broken.error, EIO);
  EXPECT_EQ(tqz::platform::readFilePrefix(path, 100, out).step, FileStep::kRead);
}

TEST_F(FileEnv, InterruptedAndShortCallsLoseNoByte) {
  std::string text;
  // The cast wraps at 256, so all byte values occur, NUL included, and the last 44 characters
  // repeat the values 0 to 43.
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i);
  tqztest::StutteringFileCalls stuttering;
  ScopedFileCalls installed(stuttering);

  int fd = -1;
  ASSERT_TRUE(tqz::platform::createFile(path, O_TRUNC, 0600, &fd).ok());
  ASSERT_TRUE(tqz::platform::writeAll(fd, text.data(), text.size()).ok());
  // Overwrites bytes 10 to 12 inside the text already written; the length stays 300, so
  // text.size() is still a sufficient limit for the read below.
  ASSERT_TRUE(tqz::platform::writeAllAt(fd, "ABC", 3, 10).ok());
  ::close(fd);
  std::string expected = text;
  expected.replace(10, 3, "ABC");
  std::string out;
  ASSERT_TRUE(tqz::platform::readWholeFile(path, text.size(), out).ok());
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(tqz::platform::readFilePrefix(path, 7, out).ok());
  EXPECT_EQ(out, expected.substr(0, 7));

  // Replacement runs under the same stuttering calls; the result must be the plain text again,
  // without the ABC patched in above.
  ASSERT_TRUE(tqz::platform::replaceFile(path, text.data(), text.size()).ok());
  EXPECT_EQ(tqztest::readFile(path), text);
}

TEST_F(FileEnv, WriteThatMakesNoProgressFailsInsteadOfSpinning) {
  // Returning 0 is neither an error nor progress: a loop that merely retried until all bytes were
  // out would never end. The write functions must turn it into EIO themselves.
  struct Stuck : FileCalls {
    ssize_t write(int, const void*, std::size_t) override { return 0; }
    ssize_t pwrite(int, const void*, std::size_t, off_t) override { return 0; }
  } stuck;
  ScopedFileCalls installed(stuck);
  int fd = -1;
  ASSERT_TRUE(tqz::platform::createFile(path, O_TRUNC, 0600, &fd).ok());
  FileResult r = tqz::platform::writeAll(fd, "x", 1);
  EXPECT_EQ(r.step, FileStep::kWrite);
  EXPECT_EQ(r.error, EIO);
  EXPECT_EQ(tqz::platform::writeAllAt(fd, "x", 1, 5).error, EIO);
  // Nothing is left to write, so this succeeds even with calls that never make progress.
  EXPECT_TRUE(tqz::platform::writeAll(fd, "", 0).ok());
  ::close(fd);
}

TEST_F(FileEnv, PrefixReadCutsAtItsLimit) {
  tqztest::writeFile(path, "first second");
  std::string out;
  ASSERT_TRUE(tqz::platform::readFilePrefix(path, 5, out).ok());
  EXPECT_EQ(out, "first");
  // Unlike the whole read, a prefix read treats its limit as a cut and not as an error; a limit
  // past the end yields all 12 bytes.
  ASSERT_TRUE(tqz::platform::readFilePrefix(path, 100, out).ok());
  EXPECT_EQ(out, "first second");
  ASSERT_TRUE(tqz::platform::readFilePrefix(path, 0, out).ok());
  EXPECT_EQ(out, "");
}

TEST_F(FileEnv, ReplacementPutsTheNewFileInPlaceWithItsModeAndSyncsFileAndFolder) {
  tqztest::writeFile(path, "old");
  ::chmod(path.c_str(), 0640);
  WatchingCalls watching;
  {
    // The inner block ends the recording, so the replacements further down add nothing to what
    // watching noted.
    ScopedFileCalls installed(watching);
    tqz::platform::ReplaceOptions options;
    options.mode = 0644;
    // With this mask a file created with 0644 would end up 0600, so the check shows the mode is
    // set apart from creation. The mask is process-wide, hence restored before an assertion can
    // leave the test.
    mode_t umask = ::umask(077);
    FileResult r = tqz::platform::replaceFile(path, "new text", 8, options);
    ::umask(umask);
    ASSERT_TRUE(r.ok());
  }
  EXPECT_EQ(tqztest::readFile(path), "new text");
  EXPECT_EQ(modeOf(path), 0644u);  // exactly, whatever the umask
  EXPECT_EQ(watching.tempFlags & (O_CLOEXEC | O_NOFOLLOW), O_CLOEXEC | O_NOFOLLOW);
  // rfind with position 0 can match only at the start. Sharing the path as prefix puts both names
  // in one folder, and a rename cannot cross file systems.
  EXPECT_EQ(watching.tempTemplate.rfind(path, 0), 0u) << "the temporary file sits beside the file";
  // The order matters: the new contents are synced first, then the folder that holds the name.
  EXPECT_EQ(watching.synced, (std::vector<std::string>{"file", "folder"}));
  EXPECT_EQ(listing(), std::vector<std::string>{"file"});

  // The mode of the file replaced is kept when asked; a new file gets the
  // mode given.
  tqz::platform::ReplaceOptions keep;
  // The existing 0604 must win over the 0600 given here, while the fresh file has no earlier mode
  // and takes 0600.
  keep.keepExistingMode = true;
  keep.mode = 0600;
  ::chmod(path.c_str(), 0604);
  ASSERT_TRUE(tqz::platform::replaceFile(path, "again", 5, keep).ok());
  EXPECT_EQ(modeOf(path), 0604u);
  ASSERT_TRUE(tqz::platform::replaceFile(dir + "/fresh", "x", 1, keep).ok());
  EXPECT_EQ(modeOf(dir + "/fresh"), 0600u);
}

TEST_F(FileEnv, FailedReplacementLeavesTheOldFileWholeAndReportsTheStep) {
  struct Case {
    FailingFileCalls::Step fail;
    FileStep step;
    int error;
  };
  // Old and new text differ in both letter and length, so a partly overwritten or truncated file
  // could not pass for the old one.
  const std::string old(3000, 'o');
  const std::string text(5000, 'n');
  // Each case pairs the call made to fail with the step and errno expected back; a temporary file
  // that cannot be created is reported as kOpen.
  for (const Case& c : {Case{FailingFileCalls::kCreateTemp, FileStep::kOpen, ENOSPC},
                        Case{FailingFileCalls::kWrite, FileStep::kWrite, ENOSPC},
                        Case{FailingFileCalls::kSync, FileStep::kSync, EIO},
                        Case{FailingFileCalls::kRename, FileStep::kRename, EXDEV}}) {
    SCOPED_TRACE(tqztest::stepName(c.fail));
    tqztest::writeFile(path, old);
    // Declared before the scoped installation, and so destroyed after it: the calls object
    // outlives its use.
    FailingFileCalls failing(c.fail);
    ScopedFileCalls installed(failing);
    FileResult r = tqz::platform::replaceFile(path, text.data(), text.size());
    EXPECT_EQ(r.step, c.step);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(tqztest::readFile(path), old);
    EXPECT_EQ(listing(), std::vector<std::string>{"file"}) << "the temporary file is removed";
  }
}

TEST_F(FileEnv, HooksAroundTheRenameCanStopItAndHearHowItWent) {
  tqztest::writeFile(path, "old");
  std::vector<std::string> heard;
  tqz::platform::ReplaceOptions options;
  options.beforeRename = [&](int fd) {
    // The file handed over is the complete, new one.
    std::string seen(16, '\0');
    // pread at offset 0 reads from the start wherever the writing left the descriptor's position;
    // 16 bytes exceed the longest text used here, and resize trims to what was read.
    seen.resize(static_cast<std::size_t>(::pread(fd, seen.data(), seen.size(), 0)));
    heard.push_back("before:" + seen);
    return seen != "refuse";
  };
  options.afterRename = [&](bool renamed) { heard.push_back(renamed ? "renamed" : "not renamed"); };

  ASSERT_TRUE(tqz::platform::replaceFile(path, "new", 3, options).ok());
  EXPECT_EQ(heard, (std::vector<std::string>{"before:new", "renamed"}));

  heard.clear();
  FileResult refused = tqz::platform::replaceFile(path, "refuse", 6, options);
  // A refusal by the hook is reported as the rename step, though no rename was tried.
  EXPECT_EQ(refused.step, FileStep::kRename);
  EXPECT_EQ(heard, std::vector<std::string>{"before:refuse"}) << "no after-call when before said no";
  EXPECT_EQ(tqztest::readFile(path), "new");

  heard.clear();
  // Here the hook agrees and the rename itself fails, so the after-call does come, with false.
  FailingFileCalls failing(FailingFileCalls::kRename);
  ScopedFileCalls installed(failing);
  EXPECT_FALSE(tqz::platform::replaceFile(path, "other", 5, options).ok());
  EXPECT_EQ(heard, (std::vector<std::string>{"before:other", "not renamed"}));
  EXPECT_EQ(tqztest::readFile(path), "new");
  EXPECT_EQ(listing(), std::vector<std::string>{"file"});
}

TEST_F(FileEnv, OwnerOnlyFileIsEmptiedMadePrivateAndNeverReachedThroughALink) {
  tqztest::writeFile(path, "earlier contents");
  ::chmod(path.c_str(), 0644);
  int fd = -1;
  // The file exists with mode 0644, and a mode passed to open counts only for a file it creates,
  // so ending at 0600 shows that an existing file is tightened too.
  ASSERT_TRUE(tqz::platform::createOwnerOnly(path, fd).ok());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ::close(fd);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(tqztest::readFile(path), "");

  const std::string link = dir + "/link";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  tqztest::writeFile(path, "target");
  // fd still holds the number of the descriptor closed above, so the -1 expected below shows it is
  // reset on failure. Had the link been followed, the target would have been emptied.
  FileResult r = tqz::platform::createOwnerOnly(link, fd);
  EXPECT_EQ(r.step, FileStep::kOpen);
  EXPECT_EQ(r.error, ELOOP);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(tqztest::readFile(path), "target");
}

TEST_F(FileEnv, CreateLeavesAnExistingFileAloneUnlessToldToEmptyIt) {
  tqztest::writeFile(path, "kept");
  // Neither this call nor the next asks for the descriptor; only the O_TRUNC flag differs between
  // them.
  ASSERT_TRUE(tqz::platform::createFile(path, 0, 0666).ok());
  EXPECT_EQ(tqztest::readFile(path), "kept");
  ASSERT_TRUE(tqz::platform::createFile(path, O_TRUNC, 0666).ok());
  EXPECT_EQ(tqztest::readFile(path), "");
  FailingFileCalls failing(FailingFileCalls::kOpen);
  ScopedFileCalls installed(failing);
  FileResult r = tqz::platform::createFile(dir + "/new", 0, 0666);
  EXPECT_EQ(r.step, FileStep::kOpen);
  EXPECT_EQ(r.error, EACCES);
}

TEST_F(FileEnv, FolderListingLeavesOutTheDotEntries) {
  tqztest::writeFile(dir + "/a", "");
  ::mkdir((dir + "/b").c_str(), 0700);
  EXPECT_EQ(listing(), (std::vector<std::string>{"a", "b"}));
  // Pre-filled so that the failed listing has to clear it.
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(tqz::platform::listFolder(dir + "/none", names).error, ENOENT);
  EXPECT_TRUE(names.empty());
}

}  // namespace
