#include "base/PiSvConfigKeyword.hpp"

namespace {
// Key shape "<component>\<name>" below the user's root key.
constexpr TQZCF_SCOPE kComponentAndName = static_cast<TQZCF_SCOPE>(3);
}  // namespace

PiSvConfigKeyword::PiSvConfigKeyword(const PiNlString& name)
    : PiBbIdentifierBasedKeyWord(name, PiNlString("Service"), PiNlString(">>CURUSER"), kComponentAndName, 0) {}

PiSvConfigKeyword::PiSvConfigKeyword(const PiSvConfigKeyword& other) = default;

PiSvConfigKeyword::~PiSvConfigKeyword() = default;
