// Smaller parts of the engine: the script runs of a text, the tashkeel bytes
// of code page 864, and the maps after shaping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bidi/engine.hpp"
#include "bidi/reorder.hpp"
#include "bidi/sbcs.hpp"
#include "bidi/script_runs.hpp"
#include "bidi_test_util.hpp"

using namespace bidites;
using namespace tqz::bidi;

namespace {

// "kind:start+length" for each run.
std::string runs(const std::u32string& text) {
  const U32 t = utf32(text);
  LangRun* list = getLang(t.data(), t.size());
  std::string out;
  for (const LangRun* r = list; r != nullptr; r = r->next) {
    if (!out.empty()) out += " ";
    out += std::to_string(r->kind) + ":" + std::to_string(r->start) + "+" + std::to_string(r->length);
  }
  freeMultiLingual(list);
  return out;
}

TEST(ScriptRuns, EachScriptItsRunWithTheNeutralsThatFollowIt) {
  EXPECT_EQ(runs(U""), "");
  EXPECT_EQ(runs(U"abc"), "1:0+3");
  EXPECT_EQ(runs(U"ab אב"), "1:0+3 2:3+2");
  EXPECT_EQ(runs(U"12 שלום world"), "2:0+8 1:8+5");  // leading digits go with the first letters
  EXPECT_EQ(runs(U"سلام 12 אב x"), "3:0+8 2:8+3 1:11+1");
  EXPECT_EQ(runs(U"12 ,"), "0:0+4");                    // no letters at all
  freeMultiLingual(nullptr);
}

TEST(Tashkeel864, OnlyTheShaddaFormsCountAndNoLetterIsEverRemoved) {
  // Of 0xF0-0xFA only the shadda forms are marks (U+FE7D, U+FE7C in the
  // published mapping); the rest hold letters (noon 0xF2, heh 0xF3, ...) and
  // lam-alef forms, which tashkeel removal must keep. Nothing else counts.
  for (int b = 0; b < 256; ++b) {
    const bool expected = b == 0xF0 || b == 0xF1;
    EXPECT_EQ(isTashkeelsb(2, static_cast<unsigned char>(b)), expected) << std::hex << b;
  }
}

TEST(Tashkeel864, RemovalKeepsTheLengthAndTheOtherBytesInOrder) {
  Layout l("Arabic.864");
  unsigned char bytes[] = {0xA8, 0xF0, 0xA8, 0xF5, 0xA8};
  tashkeelsb(*l.get()->engine, *l.get(), bytes, sizeof bytes);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 5), (std::vector<unsigned char>{0x20, 0xA8, 0xA8, 0xF5, 0xA8}));
}

TEST(MapsAfterShaping, APositionThatLostItsLevelBitFollowsItsNeighbour) {
  Layout l("Unicode.13488");
  EngineState& e = *l.get()->engine;
  ASSERT_TRUE(e.mapIO.reserve(4) && e.mapOI.reserve(4) && e.levels.reserve(4));
  auto reset = [&] {
    const std::uint64_t oi[4] = {3, 2, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
      e.mapOI.data[i] = oi[i];
      e.mapIO.data[oi[i]] = i;
      e.levels.data[i] = i == 2 ? 0x01 : 0x81;  // position 2 was taken into the letter before it
    }
  };
  e.shapeValue = TEXT_SHAPED;
  e.callerLevels = e.callerOutToIn = e.callerInToOut = true;
  e.outOrient = 1;
  reset();
  adjustMapsByLevels(e, 4);
  EXPECT_EQ(std::vector<std::uint64_t>(e.mapOI.data, e.mapOI.data + 3), (std::vector<std::uint64_t>{3, 1, 0}));
  EXPECT_EQ(e.mapIO.data[2], e.mapIO.data[1]);
  e.outOrient = 2;
  reset();
  adjustMapsByLevels(e, 4);
  EXPECT_EQ(e.mapIO.data[2], e.mapIO.data[3]);
  // Nominal shaping, or no level buffer of the caller: the maps stay.
  for (bool nominal : {true, false}) {
    reset();
    e.shapeValue = nominal ? TEXT_NOMINAL : TEXT_SHAPED;
    e.callerLevels = nominal;
    adjustMapsByLevels(e, 4);
    EXPECT_EQ(e.mapOI.data[1], 2u);
    EXPECT_EQ(e.mapIO.data[2], 1u);
  }
}

}  // namespace
