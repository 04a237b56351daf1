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

// The classes of the two-phase path, each resolved from its neighbours: over
// the text in order, and over the characters map[0], map[1], ... .
void fillTypeArray(const EngineState& e, const std::uint32_t* text, std::size_t n, std::uint8_t* classes);
void fillTypeArray2(const EngineState& e, const std::uint32_t* text, const std::uint64_t* map, std::size_t n,
                    std::uint8_t* classes);

// After shaping, a position whose level byte lost bit 7 no longer stands for
// a character of its own: it leaves the caller's output-to-input map, and in
// the input-to-output map it names the output of the character next to it
// (the one before it for left-to-right output, else the one after it).
void adjustMapsByLevels(EngineState& e, std::size_t n);

// Arabic shaping of the reordered text (shape_unicode.cpp).
void pass4(EngineState& e, const LayoutObjectRec& object);

}  // namespace tqz::bidi
