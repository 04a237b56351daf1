// Feeds arbitrary text as the modifier of a layout object (the code set
// chosen by the first byte). Whatever the parser accepts must leave an object
// whose values can be read and whose transforms run within their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bidi/layout.hpp"

namespace {

const char* const kNames[] = {"Arabic.420", "Hebrew.424", "Arabic.864", "Unicode.13488", "Hebrew.62235",
                              "Thai.TIS-620", "X.nothing", "Arabic.1256"};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string modifier(reinterpret_cast<const char*>(data + 1), size - 1);
  LayoutObject o = m_create_layout(name, modifier.c_str());
  if (!o) return 0;

  for (std::uint32_t id : {Orientation, Context, TypeOfText, ImplicitAlg, Swapping, Numerals, TextShaping}) {
    LayoutTextDescriptorRec d{0, 0};
    LayoutValueRecord r[2] = {{id, &d}, {0, nullptr}};
    int index = 0;
    check(m_getvalues_layout(o, r, &index) == 0);
  }
  std::uint32_t length = 0;
  LayoutValueRecord q[2] = {{ShapeCharset | QueryValueSize, &length}, {0, nullptr}};
  int index = 0;
  check(m_getvalues_layout(o, q, &index) == 0);
  check(length >= 1 && length <= 25);
  std::string text(length, '\0');
  LayoutValueRecord t[2] = {{ShapeCharset, text.data()}, {0, nullptr}};
  check(m_getvalues_layout(o, t, &index) == 0);

  // A transform of the modifier's own bytes, with room for twice as many.
  const std::size_t n = modifier.size();
  std::string out(2 * n + 8, '\0');
  std::size_t outSize = out.size(), inIndex = 0;
  m_transform_layout(o, modifier.data(), n, out.data(), &outSize, nullptr, nullptr, nullptr, &inIndex);
  check(outSize <= out.size());
  check(inIndex <= n);
  check(m_destroy_layout(o) == 0);
  return 0;
}
