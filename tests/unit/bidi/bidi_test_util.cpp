#include "bidi_test_util.hpp"

#include <cerrno>
#include <cstdio>

namespace bidites {

U32 utf32(const std::u32string& s) { return U32(s.begin(), s.end()); }

std::string show(const U32& text) {
  std::string out;
  char buf[16];
  for (std::uint32_t u : text) {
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
  r.text.resize(outSize);
  r.outToIn.resize(outSize);
  return r;
}

}  // namespace bidites
