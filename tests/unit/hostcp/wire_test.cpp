// The generator's two forms of a table agree with each other: the item the
// central server sends, saved by the table cache, gives the generator's file.
#include <gtest/gtest.h>

#include <filesystem>

#include "hostcp_test_util.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"

using namespace hostcptest;

namespace {

TEST(HostTableForms, SavedWireItemEqualsTheGeneratedFile) {
  installTables();
  const std::string dir = tqz::platform::installDir() + "/conv_tables/";
  struct Pair {
    unsigned long source, target;
  } pairs[] = {{37, 13488}, {37, 273}, {930, 13488}, {13488, 939}, {13488, 1399}, {1399, 13488}, {943, 930}};
  for (const auto& p : pairs) {
    char name[32];
    std::snprintf(name, sizeof name, "%04lx%04lx.tbl", p.source, p.target);
    SCOPED_TRACE(name);
    const std::string generated = tqztest::readFile(dir + name);
    ASSERT_FALSE(generated.empty());
    const std::string wire = tqztest::runPython(
        "tests/tools/make_conv_tables.py", {"--wire", std::to_string(p.source), std::to_string(p.target)});
    PiNlConversionTable* table = PiNlConversionTable::getConversionTable(p.source, p.target, nullptr);
    ASSERT_TRUE(table->hasImage());
    std::filesystem::remove(dir + name);
    ASSERT_EQ(table->save(reinterpret_cast<const unsigned char*>(wire.data()), wire.size()), 0u);
    const std::string saved = tqztest::readFile(dir + name);
    EXPECT_TRUE(saved == generated) << "saved " << saved.size() << " bytes, generated " << generated.size();
  }
}

// 1390 shares the double-byte codes of 1399, the ones that stand for a
// character with a variation selector or a combining mark among them
// ('か゚', ECB5): the item the central server sends, where such codes hold
// U+FFFD, saved by the table cache gives the generator's file with its map.
TEST(HostTableForms, Ccsid1390SavedWireItemsKeepTheMarkedCharactersOf1399) {
  installTables();
  const std::string dir = tqz::platform::installDir() + "/conv_tables/";
  for (const auto& [source, target] : {std::pair<unsigned long, unsigned long>{1390, 13488}, {13488, 1390}}) {
    char name[32];
    std::snprintf(name, sizeof name, "%04lx%04lx.tbl", source, target);
    SCOPED_TRACE(name);
    const std::string generated = tqztest::readFile(dir + name);
    ASSERT_FALSE(generated.empty());
    const std::string wire =
        tqztest::runPython("tests/tools/make_conv_tables.py", {"--wire", std::to_string(source), std::to_string(target)});
    PiNlConversionTable* table = PiNlConversionTable::getConversionTable(source, target, nullptr);
    ASSERT_TRUE(table->hasImage());
    std::filesystem::remove(dir + name);
    ASSERT_EQ(table->save(reinterpret_cast<const unsigned char*>(wire.data()), wire.size()), 0u);
    const std::string saved = tqztest::readFile(dir + name);
    EXPECT_TRUE(saved == generated) << "saved " << saved.size() << " bytes, generated " << generated.size();
  }
}

}  // namespace
