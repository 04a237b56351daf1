// Our message-file writer and reader checked against tools that are not ours:
// llvm-rc and lld-link build a module from the same texts, and llvm-readobj
// reads the string tables of both. A misreading of the file format shared by
// our writer and our reader shows up here.
#include <gtest/gtest.h>

#include <clocale>

#include "mri_test_files.hpp"
#include "nls/PiNlStrFile.hpp"

using mritest::Texts;

namespace {

// Texts that stress the format and the script syntax of the other tools.
const Texts kAwkward = {
    {0, "first of all"},
    {15, "quote \" and backslash \\ and 100%"},
    {16, "tab-free but spaced    out"},
    {31, "Grüße – ünïcödé ≠ ascii"},
    {32, "日本語のテキスト %1"},
    {4095, "x"},
    {65535, "the very last number"},
};

class OracleFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Builds the texts with llvm-rc and lld-link into the language folder.
  static std::string buildWithLlvm(const std::string& source, const std::string& fileName) {
    std::string out = tqztest::messageFolder() + fileName;
    std::filesystem::create_directories(tqztest::messageFolder());
    tqztest::runPython("tests/unit/messages/rc_oracle.py", {"build", source, out, tqztest::makeTempDir("rc")});
    return out;
  }
  static std::string blocks(const std::string& module) {
    return tqztest::runPython("tests/unit/messages/rc_oracle.py", {"blocks", module});
  }
};

TEST_F(OracleFile, ReaderReadsEveryTextOfAModuleBuiltByLlvm) {
  struct Source {
    std::string path;
    std::string fileName;
  };
  const Source sources[] = {{mritest::coreSource(), "llvmcore.dll"},
                            {mritest::writeSource(kAwkward), "llvmawkward.dll"}};
  for (const Source& s : sources) {
    buildWithLlvm(s.path, s.fileName);
    PiNlStrFile file(s.fileName.c_str());
    Texts texts = mritest::readSource(s.path);
    for (const auto& [number, text] : texts) EXPECT_EQ(file.gets(number), text) << s.fileName << " " << number;
    for (unsigned int id : {1u, 14u, 17u, 4094u, 65534u}) {
      if (texts.count(id) == 0) {
        EXPECT_EQ(file.gets(id), mritest::notFound(s.fileName, id)) << id;
      }
    }
  }
}

TEST_F(OracleFile, OurWriterMakesTheSameStringTablesAsLlvm) {
  tqztest::installMessageFiles();
  std::string ours = tqztest::messageFolder() + "tqzcomsg.dll";
  std::string theirs = buildWithLlvm(mritest::coreSource(), "llvmcore.dll");
  std::string ourBlocks = blocks(ours);
  ASSERT_FALSE(ourBlocks.empty()) << "llvm-readobj found no string table in our module";
  EXPECT_EQ(ourBlocks, blocks(theirs));

  std::string awkward = mritest::writeSource(kAwkward);
  EXPECT_EQ(blocks(mritest::compileIntoLanguageFolder(kAwkward, "awkward.dll")),
            blocks(buildWithLlvm(awkward, "llvmawkward.dll")));
}

TEST(MessageCompiler, RefusesSourcesItCannotWriteFaithfully) {
  struct Case {
    const char* what;
    std::string source;
  };
  const Case cases[] = {
      {"no tab", "12 text\n"},
      {"number not a number", "1x\ttext\n"},
      {"number above 65535", "65536\ttext\n"},
      {"number given twice", "5\tone\n5\ttwo\n"},
      {"empty text", "5\t\n"},
      {"character outside UCS-2", "5\tclef \xf0\x9d\x84\x9e\n"},
      {"text longer than the reader takes", "5\t" + std::string(1000, 'a') + "\n"},
      {"not UTF-8", "5\tcaf\xe9\n"},
  };
  for (const Case& c : cases) {
    std::string source = tqztest::makeTempDir("bad") + "/bad.txt";
    tqztest::writeFile(source, c.source);
    int status = 0;
    tqztest::runPython("core/messages/mricompile.py", {source, source + ".dll"}, &status);
    EXPECT_EQ(status, 1) << c.what;
  }
}

}  // namespace
