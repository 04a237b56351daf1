// Single-byte text in the engine: widening to Unicode, narrowing back, the
// removal of tashkeel and the code page 864 shaper.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bidi/engine.hpp"

namespace tqz::bidi {

void SingleByteToUnicode(const unsigned char* bytes, std::uint32_t* units, std::size_t count, const EngineState& e,
                         const LayoutObjectRec& o, std::size_t stride);
void UnicodeToSingleByte(const std::uint32_t* units, unsigned char* bytes, std::size_t count, std::uint32_t cp);
void ConvertTo864(std::uint32_t* units, std::size_t count);

bool isTashkeelsb(std::uint32_t cp, unsigned char b);
bool isTashkeelwb(std::uint32_t c);
// Remove tashkeel in place; the length stays, spaces fill the freed positions.
void tashkeelsb(const EngineState& e, const LayoutObjectRec& o, unsigned char* bytes, std::size_t count);
void tashkeelwb(const EngineState& e, const LayoutObjectRec& o, std::uint32_t* text, std::size_t count);

// Shapes code page 864 bytes in place. direction 1 walks from the last byte.
int BidiShape(unsigned char* bytes, std::size_t count, std::uint32_t option1, std::uint32_t option4,
              int direction, std::uint32_t shapeValue);

}  // namespace tqz::bidi
