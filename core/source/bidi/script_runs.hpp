// The runs of one script kind in a text: Latin (and every other left-to-right
// script), Hebrew (and the other right-to-left scripts) and Arabic.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tqz::bidi {

enum ScriptKind : std::uint32_t { kScriptNone = 0, kScriptLeft = 1, kScriptRight = 2, kScriptArabic = 3 };

// One run; the records of a text are linked in text order.
struct LangRun {
  LangRun* next;
  std::uint64_t start;   // position of the run's first character
  std::uint64_t length;  // characters in the run
  std::uint32_t kind;    // ScriptKind
  std::uint32_t strong;  // characters of the run that decided its kind
  std::uint8_t reserved[48];
};
static_assert(sizeof(LangRun) == 80, "a run record is 80 bytes");

// Splits the text into runs: a letter of another kind starts a new run;
// digits, spaces and other neutral characters stay with the run they follow
// (those before the first letter go with the first run). A text without
// letters is one run of kind none. Null for an empty text or when memory runs
// out (no records are left behind then).
LangRun* getLang(const std::uint32_t* text, std::size_t count);
void freeMultiLingual(LangRun* runs);

}  // namespace tqz::bidi
