// Arabic shaping of Unicode text: joining links, forms and lam-alef handling.
#pragma once
#include <cstdint>

#include "bidi/engine.hpp"

namespace tqz::bidi {

std::uint16_t uba_getLink(std::uint32_t code);
// 1 for the internal lam-alef codes, U+FEF3, U+FEF4, U+0624, U+0648; 2 for
// the marks U+064B-U+0652; else 0.
int specialChar(std::uint32_t code);
bool isLamAlef(std::uint32_t code);
// The internal lam-alef code an alef forms with a lam before it, or 0.
std::uint32_t Lamalef(std::uint32_t code);
// U+FE70-U+FEFF to nominal letters (lam-alef ligatures to the internal codes).
extern const std::uint16_t convertFEto06[144];

void HandleLamAlefAuto(EngineState& e, const LayoutObjectRec& o, std::uint32_t filler);
void HandleLamAlefSpecial(EngineState& e, const LayoutObjectRec& o, std::uint32_t filler, std::size_t spaces,
                          std::size_t ligatures);

}  // namespace tqz::bidi
