/*
 * These helpers set up layout objects, run the wide transform and supply ICU's answer to compare
 * it with. A test creates a Layout, changes its values through set or setText, and passes it to
 * wtransform, which gathers the return code, errno, text, maps and levels in one Result.
 */
#include "bidi_test_util.hpp"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <cerrno>
#include <cstdio>

namespace bidites {

U32 utf32(const std::u32string& s) { return U32(s.begin(), s.end()); }

std::string show(const U32& text) {
  std::string out;
  char buf[16];
  for (std::uint32_t u : text) {
    // The longest piece is a space, "U+" and eight hex digits, 11 characters and a terminator, so
    // 16 bytes are enough.
    std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", u);
    out += buf;
  }
  return out;
}

Layout::Layout(const char* name, const char* modifier) : object_(m_create_layout(name, modifier)) {}
Layout::~Layout() {
  if (object_) m_destroy_layout(object_);
}

int Layout::set(std::uint32_t id, std::uint32_t in, std::uint32_t out) {
  LayoutTextDescriptorRec d{in, out};
  // The value list ends with a record whose id is 0. The first record only points to d, which
  // therefore has to outlive the call.
  LayoutValueRecord r[2] = {{id, &d}, {0, nullptr}};
  int index = 0;
  return m_setvalues_layout(object_, r, &index);
}

int Layout::setText(std::uint32_t id, const char* text) {
  LayoutValueRecord r[2] = {{id, const_cast<char*>(text)}, {0, nullptr}};
  int index = 0;
  return m_setvalues_layout(object_, r, &index);
}

Result wtransform(const Layout& layout, const U32& input, std::size_t room) {
  Result r;
  if (room == 0) room = input.size();
  r.text.assign(room + 1, 0xDEAD);
  r.inToOut.assign(input.size(), 0);
  r.outToIn.assign(room, 0);
  r.levels.assign(input.size(), 0);
  std::size_t outSize = room, index = 0;
  errno = 0;
  r.rc = m_wtransform_layout(layout.get(), input.data(), input.size(), r.text.data(), &outSize, r.inToOut.data(),
                             r.outToIn.data(), r.levels.data(), &index);
  r.err = errno;
  // outSize enters as the room available and comes back as the units produced, so the unused tail
  // is cut off.
  r.text.resize(outSize);
  r.outToIn.resize(outSize);
  return r;
}

char classLetter(std::uint32_t c) {
  switch (c) {
    case U'a': case U'b': return 'L';
    case U'\u05D0': case U'\u05D1': return 'R';
    case U'\u0627': case U'\u0628': return 'A';
    case U'1': case U'2': return 'E';
    case U'\u0661': case U'\u0662': return 'N';
    case U'%': return 'T';
    case U',': return 'C';
    default: return '_';
  }
}

std::vector<int> icuVisualMap(const U32& text, bool rtl) {
  // Each unit is narrowed to 16 bits, so the text must stay within the BMP for the positions to
  // match.
  std::u16string s(text.begin(), text.end());
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* b = ubidi_openSized(static_cast<int32_t>(s.size()), 0, &status);
  ubidi_setPara(b, s.data(), static_cast<int32_t>(s.size()), rtl ? 1 : 0, nullptr, &status);
  std::vector<int> map(s.size());
  ubidi_getVisualMap(b, map.data(), &status);
  ubidi_close(b);
  EXPECT_TRUE(U_SUCCESS(status));
  return map;
}

}  // namespace bidites
