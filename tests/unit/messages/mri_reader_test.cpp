// Reading texts by number from message files: the core message file as built,
// files made here with our compiler tool, and files that are missing or no
// message file at all.
#include <gtest/gtest.h>
#include <pthread.h>

#include <clocale>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "mri_test_files.hpp"
#include "nls/PiNlStrFile.hpp"

using mritest::moduleNotFound;
using mritest::notFound;
using mritest::Texts;

namespace {

class MessageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    tqztest::installMessageFiles();
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(MessageFile, EveryCoreTextReadsBackAsWritten) {
  Texts texts = mritest::readSource(mritest::coreSource());
  ASSERT_FALSE(texts.empty());
  for (const auto& [number, text] : texts) {
    EXPECT_EQ(CO_MsgFile.gets(number), text) << "message " << number;
    EXPECT_EQ(CO_MsgFile.getw(number), PiNlString::other(text.c_str())) << "message " << number;
  }
}

TEST_F(MessageFile, NumberWithoutTextGivesNotFoundWithTheNumber) {
  // 1143 shares its block with texts that exist; 0 shares block 1 with 8;
  // the others have no block at all.
  for (unsigned int id : {1143u, 0u, 60000u, 65535u, 4000000000u}) {
    char buffer[100];
    std::string expected = notFound("tqzcomsg.dll", id);
    EXPECT_EQ(CO_MsgFile.gets(id, buffer, sizeof buffer), expected.size()) << id;
    EXPECT_EQ(std::string(buffer), expected) << id;
  }
}

TEST_F(MessageFile, MissingFileGivesModuleNotFoundCutToTheBuffer) {
  struct Case {
    unsigned long size;
    const char* text;
  };
  const Case cases[] = {{100, "TQZNL0202 - tqznone.dll(956)"}, {29, "TQZNL0202 - tqznone.dll(956)"},
                        {28, "TQZNL0202 - tqznone.dll(956"}, {8, "TQZNL02"},
                        {1, ""}};
  PiNlStrFile file("tqznone.dll");
  for (const Case& c : cases) {
    std::vector<char> buffer(c.size + 4, '#');
    EXPECT_EQ(file.gets(956, buffer.data(), c.size), std::strlen(c.text)) << c.size;
    EXPECT_STREQ(buffer.data(), c.text) << c.size;
    EXPECT_EQ(std::string(buffer.end() - 4, buffer.end()), "####") << "written past size " << c.size;
  }
  char untouched = '#';
  EXPECT_EQ(file.gets(956, &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(file.hModule(), nullptr);
}

TEST_F(MessageFile, NotAMessageFileStaysUnmappedUntilReplacedByOne) {
  std::string path = tqztest::messageFolder() + "junk.dll";
  tqztest::writeFile(path, "MZ this is plain text, not a module");
  PiNlStrFile file("junk.dll");
  EXPECT_EQ(file.gets(1), PiNlString(moduleNotFound("junk.dll", 1)));
  EXPECT_EQ(file.hModule(), nullptr);

  // A file that was not there or not usable is tried again on the next request.
  mritest::compileIntoLanguageFolder({{1, "now here"}}, "junk.dll");
  EXPECT_EQ(file.gets(1), PiNlString("now here"));
  EXPECT_NE(file.hModule(), nullptr);
}

TEST_F(MessageFile, TextsAtBlockEdgesComeFromTheirOwnEntry) {
  // Text n is entry n % 16 of block n / 16 + 1.
  Texts texts = {{0, "zero"}, {15, "fifteen"}, {16, "sixteen"}, {31, "thirty-one"},
                 {32, "thirty-two"}, {65520, "first of the last block"}, {65535, "last"}};
  mritest::compileIntoLanguageFolder(texts, "edges.dll");
  PiNlStrFile file("edges.dll");
  for (const auto& [number, text] : texts) EXPECT_EQ(file.gets(number), text) << number;
  for (unsigned int id : {1u, 14u, 17u, 30u, 33u, 48u, 65534u, 65536u})
    EXPECT_EQ(file.gets(id), notFound("edges.dll", id)) << id;
}

TEST_F(MessageFile, NarrowTextIsCutOrRefusedButNeverWrittenPastTheBuffer) {
  const std::string text = "A text of some length: %1 and %2.";
  mritest::compileIntoLanguageFolder({{7, text}}, "cut.dll");
  PiNlStrFile file("cut.dll");
  const std::string refused =
      notFound("cut.dll", 93000 + E2BIG) + " codeset=UTF-8 path=" + tqztest::messageFolder();
  for (unsigned long size = 1; size <= text.size() + 3; ++size) {
    std::vector<char> buffer(size + 8, '#');
    unsigned long written = file.gets(7, buffer.data(), size);
    ASSERT_LT(written, size);
    EXPECT_EQ(buffer[written], '\0') << size;
    EXPECT_EQ(std::string(buffer.end() - 8, buffer.end()), "########") << "written past size " << size;
    if (size > text.size())
      EXPECT_EQ(std::string(buffer.data()), text);
    else  // the conversion does not fit: a not-found text, cut to the buffer
      EXPECT_EQ(std::string(buffer.data()), refused.substr(0, size - 1));
  }
}

TEST_F(MessageFile, WideTextIsCutAndAlwaysTerminated) {
  const std::string text = "Grüße, %1";  // 9 characters, 11 bytes
  mritest::compileIntoLanguageFolder({{3, text}}, "wide.dll");
  PiNlStrFile file("wide.dll");
  const std::wstring wide = L"Grüße, %1";
  EXPECT_EQ(file.getw(3), PiNlWString(wide));
  for (unsigned long length = 1; length <= wide.size() + 2; ++length) {
    std::vector<wchar_t> buffer(length + 2, L'#');
    unsigned long bytes = file.gets(3, buffer.data(), length);
    std::size_t expected = std::min<std::size_t>(wide.size(), length - 1);
    EXPECT_EQ(bytes, expected * 4) << length;
    EXPECT_EQ(std::wstring(buffer.data()), wide.substr(0, expected)) << length;
    EXPECT_EQ(buffer[length], L'#') << "written past length " << length;
  }
}

TEST_F(MessageFile, TextIsConvertedToTheLocaleCodeSet) {
  mritest::compileIntoLanguageFolder({{1, "café"}, {2, "5 €"}}, "codeset.dll");
  PiNlStrFile file("codeset.dll");
  EXPECT_EQ(file.gets(1), PiNlString("caf\xc3\xa9"));  // C.UTF-8

  // The plain C locale names its code set "ANSI_X3.4-1968", read as ISO-8859-1.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(file.gets(1), PiNlString("caf\xe9"));
  std::string expected = notFound("codeset.dll", 93000 + EILSEQ) +
                         " codeset=ISO-8859-1 path=" + tqztest::messageFolder();
  EXPECT_EQ(file.gets(2), PiNlString(expected));
}

TEST_F(MessageFile, LanguageFolderIsBelowTheInstallFolder) {
  CO_MsgFile.gets(5999);
  EXPECT_EQ(PiNlStrFile::languageFolder(), PiNlString(tqztest::messageFolder()));
  char buffer[600];
  PiNlStrFile name("tqzcomsg.dll");
  EXPECT_EQ(name.full(buffer, sizeof buffer), tqztest::messageFolder().size() + 12);
  EXPECT_EQ(std::string(buffer), tqztest::messageFolder() + "tqzcomsg.dll");
  EXPECT_EQ(name.full(buffer, 5), 4u);
  EXPECT_EQ(std::string(buffer), tqztest::messageFolder().substr(0, 4));
}

TEST_F(MessageFile, NameOnlyObjectsKnowNoTexts) {
  PiNlMriFile name("tqzcomsg.dll");
  EXPECT_EQ(name.gets(956), PiNlString("PiNlMriFile::gets() should not be called"));
  const PiNlMriFile& viaBase = CO_MsgFile;
  EXPECT_EQ(viaBase.gets(955), mritest::readSource(mritest::coreSource())[955]);
}

TEST_F(MessageFile, NamesAreCutKeptAndCompared) {
  EXPECT_EQ(PiNlMriFile(std::string(300, 'n')).nameLength(), PiNlMriFile::kMaxNameLength);
  EXPECT_EQ(PiNlMriFile("tqzcomsg.dllXYZ", 12), PiNlMriFile("tqzcomsg.dll"));
  EXPECT_EQ(PiNlMriFile(PiNlString("a.dll"), PiNlString("b.dll")), PiNlMriFile("a.dll"));
  EXPECT_NE(PiNlMriFile("a.dll"), PiNlMriFile("a.dl"));
}

TEST_F(MessageFile, CopiesMapTheFileForThemselves) {
  Texts texts = mritest::readSource(mritest::coreSource());
  auto first = std::make_unique<PiNlStrFile>("tqzcomsg.dll");
  ASSERT_EQ(first->gets(956), texts[956]);
  PiNlStrFile copy(*first);
  EXPECT_EQ(copy.hModule(), nullptr);
  first.reset();
  EXPECT_EQ(copy.gets(955), texts[955]);

  PiNlStrFile other("tqznone.dll");
  other = copy;  // takes the name; the target's own mapping is let go
  EXPECT_EQ(other, copy);
  EXPECT_EQ(other.gets(961), texts[961]);
  other = PiNlStrFile("tqznone.dll");
  EXPECT_EQ(other.hModule(), nullptr);
  EXPECT_EQ(other.gets(961), PiNlString(moduleNotFound("tqznone.dll", 961)));
}

// How often the file is mapped into this process right now.
int mappingsOf(const std::string& path) {
  std::istringstream maps(tqztest::readFile("/proc/self/maps"));
  std::string line;
  int count = 0;
  while (std::getline(maps, line))
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) ++count;
  return count;
}

TEST_F(MessageFile, SharedFileIsMappedOnceWhenManyThreadsAskFirst) {
  Texts texts = mritest::readSource(mritest::coreSource());
  const std::vector<unsigned int> ids = {955, 956, 961, 962, 964, 2001, 2003, 4014};
  constexpr int kThreads = 8;
  pthread_barrier_t start;
  pthread_barrier_init(&start, nullptr, kThreads);
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      pthread_barrier_wait(&start);
      for (unsigned int id : ids) seen[t].push_back(CO_MsgFile.gets(id));
    });
  for (auto& th : threads) th.join();
  pthread_barrier_destroy(&start);

  for (int t = 0; t < kThreads; ++t)
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(seen[t][i], texts[ids[i]]) << "thread " << t;
  EXPECT_EQ(mappingsOf(tqztest::messageFolder() + "tqzcomsg.dll"), 1);
  EXPECT_NE(CO_MsgFile.hModule(), nullptr);
}

}  // namespace
