/*
 * Cuts a text into a linked list of heap records in one pass: kindOf names the kind of each
 * character, which either extends the last record or opens a new one. The caller releases the list
 * with freeMultiLingual, which getLang also uses to drop a partial list.
 */
#include "bidi/script_runs.hpp"

#include <new>

#include "bidi/chartype.hpp"

namespace tqz::bidi {

namespace {

ScriptKind kindOf(std::uint32_t code) {
  switch (getchtype(code)) {
    case kLeft: return kScriptLeft;
    case kRight: return kScriptRight;
    case kArabicLetter: return kScriptArabic;
    default: return kScriptNone;
  }
}

}  // namespace

LangRun* getLang(const std::uint32_t* text, std::size_t count) {
  if (text == nullptr || count == 0) return nullptr;
  LangRun* head = nullptr;
  LangRun* last = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const ScriptKind kind = kindOf(text[i]);
    if (last != nullptr && (kind == kScriptNone || kind == last->kind || last->kind == kScriptNone)) {
      // Only the first run can still be of kind none here, since a later run is always opened by a
      // letter.
      if (last->kind == kScriptNone) last->kind = kind;  // the neutrals before the first letter
      if (kind != kScriptNone) ++last->strong;
      ++last->length;
      continue;
    }
    auto* run = new (std::nothrow) LangRun{};
    if (run == nullptr) {
      freeMultiLingual(head);
      return nullptr;
    }
    run->start = i;
    run->length = 1;
    run->kind = kind;
    run->strong = kind != kScriptNone ? 1 : 0;
    (last != nullptr ? last->next : head) = run;
    last = run;
  }
  return head;
}

void freeMultiLingual(LangRun* runs) {
  while (runs != nullptr) {
    LangRun* next = runs->next;
    delete runs;
    runs = next;
  }
}

}  // namespace tqz::bidi
