// Damaged and hostile message files: whatever the bytes say, a text request
// gives the text, "message not found" or "module not found", and never reads
// outside the file. The parser runs over exact-size heap copies here, so the
// address sanitizer sees any read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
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
    EXPECT_EQ(file.gets(1), PiNlString(moduleNotFound(name, 1)));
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

// The bytes each asked text is read through: the headers every lookup
// passes, the string-table directory up to its block's entry, the block's
// language directory and data entry, and its data up to the end of the text.
// A change to any other byte must leave the text as it was.
class ReadPaths {
 public:
  explicit ReadPaths(const Layout& l) {
    add(shared_, 0, 2);                  // "MZ"
    add(shared_, 60, 4);                 // where the signature is
    add(shared_, l.pe, 4);               // the signature
    add(shared_, l.pe + 6, 2);           // section count
    add(shared_, l.section, 8);          // section name
    add(shared_, l.section + 12, 4);     // its address in memory
    add(shared_, l.section + 20, 4);     // its place in the file
    add(shared_, l.raw + 12, 4);         // root directory counts
    add(shared_, l.raw + 16, 8);         // its string-table entry
    add(shared_, l.typeDir + 12, 4);     // string-table directory counts
    const std::size_t blocks = l.u32(l.typeDir + 12) >> 16;
    const std::uint32_t rva = l.u32(l.section + 12);
    for (std::size_t i = 0; i < blocks; ++i) {
      const std::size_t entry = l.typeDir + 16 + 8 * i;
      const unsigned int block = l.u32(entry);
      std::set<std::size_t> path = shared_;
      add(path, l.typeDir + 16, 8 * (i + 1));  // the entries searched before it is found
      const std::size_t languageDir = l.raw + (l.u32(entry + 4) & 0x7fffffff);
      add(path, languageDir + 12, 4);
      add(path, languageDir + 20, 4);
      const std::size_t dataEntry = l.raw + l.u32(languageDir + 20);
      add(path, dataEntry, 8);
      std::size_t at = l.raw + l.u32(dataEntry) - rva;
      for (unsigned int id = (block - 1) * 16; id < block * 16; ++id) {
        const std::size_t end = at + 2 + 2 * std::size_t(l.file[at] | l.file[at + 1] << 8);
        add(path, at, end - at);
        paths_[id] = path;
        at = end;
      }
    }
    missingBlock_ = shared_;
    add(missingBlock_, l.typeDir + 16, 8 * blocks);  // every entry is searched in vain
  }
  // Whether the text of id is read through the byte at offset.
  bool uses(unsigned int id, std::size_t offset) const {
    auto it = paths_.find(id);
    return (it != paths_.end() ? it->second : missingBlock_).count(offset) != 0;
  }

 private:
  static void add(std::set<std::size_t>& to, std::size_t from, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) to.insert(from + i);
  }
  std::set<std::size_t> shared_, missingBlock_;
  std::map<unsigned int, std::set<std::size_t>> paths_;
};

TEST(DamagedMessageFile, ChangedByteLeavesTextsReadThroughOtherBytesWhole) {
  const Bytes good = goodFile();
  const Layout layout(good);
  const ReadPaths paths(layout);
  std::size_t end = layout.lastBlockData + 64;  // past that the file is padding
  for (std::size_t at = 0; at < end; ++at)
    for (unsigned char value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
      Bytes bytes = good;
      bytes[at] = value;
      Reading r = parse(bytes);
      ASSERT_TRUE(r.module || paths.uses(0, at)) << "module refused after a change at " << at;
      for (unsigned int id : kAskedIds) {
        const auto read = r.texts.find(id);
        if (paths.uses(id, at)) {
          // A changed text or length byte may well change what is read, but
          // never to more than the file holds.
          if (read != r.texts.end()) {
            EXPECT_LE(read->second.size() * 2, bytes.size()) << at;
          }
          continue;
        }
        const auto truth = kTexts.find(id);
        if (truth == kTexts.end()) {
          EXPECT_TRUE(read == r.texts.end()) << "byte " << at << " = " << int(value) << ": id " << id
                                             << " has no text but read as " << read->second;
        } else {
          EXPECT_TRUE(read != r.texts.end() && read->second == truth->second)
              << "byte " << at << " = " << int(value) << ": id " << id << " lost its text "
              << truth->second;
        }
      }
    }
}

}  // namespace
