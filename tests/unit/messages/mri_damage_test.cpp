// Damaged and hostile message files: whatever the bytes say, a text request
// gives the text, "message not found" or "module not found", and never reads
// outside the file. The parser runs over exact-size heap copies here, so the
// address sanitizer sees any read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "mri_test_files.hpp"
#include "nls/PiNlStrFile.hpp"
#include "nls/mriPeImage.hpp"

using mritest::moduleNotFound;
using mritest::notFound;
using mritest::Texts;
using Bytes = std::vector<unsigned char>;

namespace {

const Texts kTexts = {{1, "one"}, {17, "seventeen"}, {18, "eighteen"}, {40, "forty"}};
const std::vector<unsigned int> kAskedIds = {0, 1, 2, 17, 18, 40, 100, 5000, 65535};

// Field positions of a file our tool wrote, found by following its headers.
struct Layout {
  explicit Layout(const Bytes& f) : file(f) {
    pe = u32(60);
    section = pe + 248;
    raw = u32(section + 20);
    typeDir = raw + (u32(raw + 20) & 0x7fffffff);
    firstBlockDir = raw + (u32(typeDir + 20) & 0x7fffffff);   // block 1: texts 0 to 15
    firstDataEntry = raw + u32(firstBlockDir + 20);
    firstBlockData = raw + u32(firstDataEntry) - u32(section + 12);
    std::size_t lastBlockDir = raw + (u32(typeDir + 16 + 8 * 2 + 4) & 0x7fffffff);  // block 3: text 40
    lastBlockData = raw + u32(raw + u32(lastBlockDir + 20)) - u32(section + 12);
  }
  std::uint32_t u32(std::size_t at) const {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | std::uint32_t(file[at + 3]) << 24;
  }
  const Bytes& file;
  std::size_t pe, section, raw, typeDir, firstBlockDir, firstDataEntry, firstBlockData, lastBlockData;
};

void put16(Bytes& f, std::size_t at, std::uint16_t v) {
  f[at] = v & 0xff;
  f[at + 1] = v >> 8;
}
void put32(Bytes& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = (v >> (8 * i)) & 0xff;
}

Bytes goodFile() {
  std::string path = mritest::compileIntoLanguageFolder(kTexts, "good.dll");
  std::string bytes = tqztest::readFile(path);
  return Bytes(bytes.begin(), bytes.end());
}

// What the parser makes of the bytes: the text of every asked id, "" for none;
// nullopt-like marker when the module itself is refused.
struct Reading {
  bool module = false;
  std::map<unsigned int, std::string> texts;
};

Reading parse(const Bytes& bytes) {
  // An exact-size heap copy, so reading one byte too far is caught.
  std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() + (bytes.empty() ? 1 : 0)]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  Reading r;
  tqz::nls::mri::StringTables where;
  r.module = tqz::nls::mri::locateStringTables(copy.get(), bytes.size(), where);
  if (!r.module) return r;
  for (unsigned int id : kAskedIds) {
    const unsigned char* units = nullptr;
    std::size_t count = 0;
    if (!tqz::nls::mri::findText(copy.get(), bytes.size(), where, id, &units, &count)) continue;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>(units[2 * i]);  // ASCII texts
    r.texts[id] = text;
  }
  return r;
}

// Every text found is one the file was written with, under its own number.
void expectOnlyTrueTexts(const Reading& r, const std::string& what) {
  for (const auto& [id, text] : r.texts) {
    auto it = kTexts.find(id);
    EXPECT_TRUE(it != kTexts.end() && it->second == text) << what << ": id " << id << " read as " << text;
  }
}

TEST(DamagedMessageFile, EachDamageGivesNotFoundNeverACrash) {
  enum Expect { kModuleRefused, kFirstBlockLost, kLastBlockLost, kAllTexts };
  struct Damage {
    const char* name;
    std::function<void(Bytes&, const Layout&)> apply;
    Expect expect;
  };
  const Damage damages[] = {
      {"empty file", [](Bytes& f, const Layout&) { f.clear(); }, kModuleRefused},
      {"cut inside the DOS header", [](Bytes& f, const Layout&) { f.resize(30); }, kModuleRefused},
      {"cut inside the signature", [](Bytes& f, const Layout& l) { f.resize(l.pe + 2); }, kModuleRefused},
      {"cut inside the section table", [](Bytes& f, const Layout& l) { f.resize(l.section + 20); },
       kModuleRefused},
      {"cut inside the resource root", [](Bytes& f, const Layout& l) { f.resize(l.raw + 8); }, kModuleRefused},
      {"no MZ", [](Bytes& f, const Layout&) { f[1] = 'X'; }, kModuleRefused},
      {"signature offset past the end", [](Bytes& f, const Layout&) { put32(f, 60, 0xfffffff0); },
       kModuleRefused},
      {"signature offset at the last bytes", [](Bytes& f, const Layout&) { put32(f, 60, f.size() - 2); },
       kModuleRefused},
      {"section count runs past the end",
       [](Bytes& f, const Layout& l) {
         put16(f, l.pe + 6, 0xffff);
         f[l.section + 4] = 'x';  // no section is named .rsrc any more
       },
       kModuleRefused},
      {"resource section offset past the end", [](Bytes& f, const Layout& l) { put32(f, l.section + 20, 0x7ffffff0); },
       kModuleRefused},
      {"resource section offset wraps", [](Bytes& f, const Layout& l) { put32(f, l.section + 20, 0xffffffff); },
       kModuleRefused},
      {"root ID count runs past the end",
       [](Bytes& f, const Layout& l) {
         put16(f, l.raw + 14, 0xffff);
         put32(f, l.raw + 16, 7);  // the string-table entry is gone
       },
       kModuleRefused},
      {"named count pushes the root entries past the end", [](Bytes& f, const Layout& l) { put16(f, l.raw + 12, 0xffff); },
       kModuleRefused},
      {"string-table directory past the end", [](Bytes& f, const Layout& l) { put32(f, l.raw + 20, 0xfffffff0); },
       kModuleRefused},
      {"string-table entry is data, not a directory",
       [](Bytes& f, const Layout& l) { put32(f, l.raw + 20, l.u32(l.raw + 20) & 0x7fffffff); }, kModuleRefused},
      {"block directory past the end", [](Bytes& f, const Layout& l) { put32(f, l.typeDir + 20, 0xfffffff0); },
       kFirstBlockLost},
      {"block ID count runs past the end", [](Bytes& f, const Layout& l) { put16(f, l.typeDir + 14, 0xffff); },
       kAllTexts},
      {"block has no language", [](Bytes& f, const Layout& l) { put16(f, l.firstBlockDir + 14, 0); },
       kFirstBlockLost},
      {"language entry is a directory",
       [](Bytes& f, const Layout& l) { put32(f, l.firstBlockDir + 20, l.u32(l.firstBlockDir + 20) | 0x80000000u); },
       kFirstBlockLost},
      {"data entry past the end", [](Bytes& f, const Layout& l) { put32(f, l.firstBlockDir + 20, 0x7ffffff8); },
       kFirstBlockLost},
      {"block data address past the end", [](Bytes& f, const Layout& l) { put32(f, l.firstDataEntry, 0xfffffff0); },
       kFirstBlockLost},
      {"block data address before the section", [](Bytes& f, const Layout& l) { put32(f, l.firstDataEntry, 0); },
       kFirstBlockLost},
      {"zero-length block", [](Bytes& f, const Layout& l) { put32(f, l.firstDataEntry + 4, 0); }, kFirstBlockLost},
      {"block longer than the file", [](Bytes& f, const Layout& l) { put32(f, l.firstDataEntry + 4, 0xffffffff); },
       kFirstBlockLost},
      {"block size cuts the text short",
       [](Bytes& f, const Layout& l) { put32(f, l.firstDataEntry + 4, 2 + 2 + 2 * 3 - 1); }, kFirstBlockLost},
      {"text length runs past the block", [](Bytes& f, const Layout& l) { put16(f, l.firstBlockData, 0xffff); },
       kFirstBlockLost},
      {"file cut inside the last block", [](Bytes& f, const Layout& l) { f.resize(l.lastBlockData + 20); },
       kLastBlockLost},
  };

  const Bytes good = goodFile();
  const Layout layout(good);
  for (const Damage& d : damages) {
    Bytes bytes = good;
    d.apply(bytes, layout);
    Reading r = parse(bytes);
    expectOnlyTrueTexts(r, d.name);
    std::set<unsigned int> lost;
    if (d.expect == kFirstBlockLost) lost = {1};
    if (d.expect == kLastBlockLost) lost = {40};
    EXPECT_EQ(r.module, d.expect != kModuleRefused) << d.name;
    if (!r.module) continue;
    for (const auto& [id, text] : kTexts)
      EXPECT_EQ(r.texts.count(id), lost.count(id) ? 0u : 1u) << d.name << ": id " << id;
  }
}

TEST(DamagedMessageFile, DamagedFilesOnDiskGiveTheNotFoundTexts) {
  const Bytes good = goodFile();
  const Layout layout(good);
  auto install = [](const std::string& name, const Bytes& bytes) {
    tqztest::writeFile(tqztest::messageFolder() + name, std::string(bytes.begin(), bytes.end()));
  };
  Bytes cut(good.begin(), good.begin() + layout.raw + 8);
  install("cut.dll", cut);
  Bytes empty = good;
  put32(empty, layout.firstDataEntry + 4, 0);
  install("emptyblock.dll", empty);
  install("nothing.dll", {});

  for (const char* name : {"cut.dll", "nothing.dll"}) {
    PiNlStrFile file(name);
    EXPECT_EQ(file.gets(1), PiNlString(moduleNotFound(name)));
    EXPECT_EQ(file.hModule(), nullptr) << name;
  }
  PiNlStrFile file("emptyblock.dll");
  EXPECT_EQ(file.gets(1), PiNlString(notFound("emptyblock.dll", 1)));
  EXPECT_EQ(file.gets(17), PiNlString("seventeen"));
}

TEST(DamagedMessageFile, EveryCutOfTheFileReadsSafely) {
  const Bytes good = goodFile();
  const Layout layout(good);
  for (std::size_t length = 0; length <= good.size(); ++length) {
    Bytes bytes(good.begin(), good.begin() + length);
    Reading r = parse(bytes);
    expectOnlyTrueTexts(r, "cut at " + std::to_string(length));
    if (length >= layout.lastBlockData + 64) {  // all the texts are still there
      EXPECT_TRUE(r.module) << length;
      EXPECT_EQ(r.texts.size(), kTexts.size()) << length;
    }
  }
}

TEST(DamagedMessageFile, EveryChangedByteReadsSafely) {
  const Bytes good = goodFile();
  const Layout layout(good);
  std::size_t end = layout.lastBlockData + 64;  // past that the file is padding
  for (std::size_t at = 0; at < end; ++at)
    for (unsigned char value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
      Bytes bytes = good;
      bytes[at] = value;
      // A changed text or length byte may well change what is read; what
      // matters is that every text found lies inside the file.
      Reading r = parse(bytes);
      for (const auto& [id, text] : r.texts) EXPECT_LE(text.size() * 2, bytes.size()) << at;
    }
}

}  // namespace
