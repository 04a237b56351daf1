// Helpers of the engine's tests: layout objects set up for one transform, and
// text as vectors of 32-bit units.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bidi/layout.hpp"

namespace bidites {

using U32 = std::vector<std::uint32_t>;

U32 utf32(const std::u32string& s);
std::string show(const U32& text);  // "U+05D0 U+0061 ..."

// Owns a layout object.
class Layout {
 public:
  explicit Layout(const char* name, const char* modifier = nullptr);
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  LayoutObject get() const { return object_; }
  // Sets one descriptor pair; returns the result of m_setvalues_layout.
  int set(std::uint32_t id, std::uint32_t in, std::uint32_t out);
  int setText(std::uint32_t id, const char* text);

 private:
  LayoutObject object_;
};

struct Result {
  int rc = 0;
  int err = 0;
  U32 text;
  std::vector<std::uint64_t> inToOut, outToIn;
  std::vector<unsigned char> levels;
};

// The class letter of a character of the oracle tests' alphabets: L Latin,
// R Hebrew, A Arabic, E European digit, N Arabic-Indic digit, T terminator
// '%', C separator ',', _ anything else.
char classLetter(std::uint32_t c);

// ICU's visual order of a paragraph (display positions, left to right, as
// logical positions).
std::vector<int> icuVisualMap(const U32& text, bool rtl);

// Runs the wide transform with room for `room` output units (0: the input size).
Result wtransform(const Layout& layout, const U32& input, std::size_t room = 0);

}  // namespace bidites
