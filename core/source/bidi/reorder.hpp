// Implicit reordering of a line of Unicode text (logical to visual, or visual
// to logical) over the engine state of a layout object.
#pragma once
#include "bidi/engine.hpp"

namespace tqz::bidi {

// Reorders e.uni (e.count units) into e.uni2 with the maps and levels in the
// engine's buffers; shapes Arabic text afterwards. Result 0, or 12 when a work
// area cannot be allocated. The output count is left in e.outCount.
int UCB2VIS(EngineState& e, const LayoutObjectRec& object);
void BaseLvl(EngineState& e);

// Arabic shaping of the reordered text (shape_unicode.cpp).
void pass4(EngineState& e, const LayoutObjectRec& object);

}  // namespace tqz::bidi
