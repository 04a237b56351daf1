// The XML declaration rewrite. Markers are converted into the target
// encoding and matched as byte runs inside the value's n bytes (so UTF-16 and
// UTF-32 values, which hold zero bytes, are read as well as 8-bit ones), and
// only inside the declaration that opens the value.
#include "odbcconv_xmldecl.hpp"

#include <cstring>
#include <new>

#include "nls/PiNlConverter.hpp"

namespace {

struct Run {
  unsigned char bytes[48];
  std::size_t size = 0;
};

// ASCII text in the converter's target encoding; an empty run when it does
// not convert.
Run encode(const PiNlConverter& converter, const char* ascii) {
  Run run;
  PiNlConversionDetail detail;
  const std::size_t n = std::strlen(ascii);
  const unsigned rc = converter.convert(reinterpret_cast<const unsigned char*>(ascii), run.bytes, n,
                                        sizeof run.bytes, detail);
  if (rc == 0 && detail.bytesWrittenValid && detail.bytesWritten <= sizeof run.bytes) {
    run.size = static_cast<std::size_t>(detail.bytesWritten);
  }
  return run;
}

bool matchesAt(const unsigned char* value, std::size_t n, std::size_t at, const Run& run) {
  return run.size > 0 && at <= n && n - at >= run.size && std::memcmp(value + at, run.bytes, run.size) == 0;
}

// The first position in [from, to) at a multiple of `step` from `from` where
// run lies wholly inside [from, to); `to` when there is none.
std::size_t find(const unsigned char* value, std::size_t from, std::size_t to, const Run& run, std::size_t step) {
  for (std::size_t at = from; at < to && to - at >= run.size; at += step) {
    if (std::memcmp(value + at, run.bytes, run.size) == 0) return at;
  }
  return to;
}

// The length of a byte-order mark that opens the value (0 for none).
std::size_t markLength(const unsigned char* v, std::size_t n) {
  if (n >= 4 && ((v[0] == 0 && v[1] == 0 && v[2] == 0xFE && v[3] == 0xFF) ||
                 (v[0] == 0xFF && v[1] == 0xFE && v[2] == 0 && v[3] == 0)))
    return 4;
  if (n >= 3 && v[0] == 0xEF && v[1] == 0xBB && v[2] == 0xBF) return 3;
  if (n >= 2 && ((v[0] == 0xFE && v[1] == 0xFF) || (v[0] == 0xFF && v[1] == 0xFE))) return 2;
  return 0;
}

}  // namespace

XmlDataBuf::XmlDataBuf(std::uint64_t size)
    : data(inlineBuffer),
      inlineBuffer{},
      capacity(kInlineSize),
      length(0),
      status(0),
      utf8Mark{0xEF, 0xBB, 0xBF, 0},
      compareMark{0xFF, 0xFE, 0},
      replaceMark{0xFE, 0xFF, 0} {
  if (size > kInlineSize && size < UINT64_MAX) {
    auto* heap = new (std::nothrow) unsigned char[static_cast<std::size_t>(size) + 1];
    if (heap != nullptr) {
      std::memcpy(heap, inlineBuffer, kInlineSize);
      heap[size] = 0;
      data = heap;
      capacity = size;
    }
  }
}

XmlDataBuf::XmlDataBuf(const XmlDataBuf&) : XmlDataBuf(0) {}

XmlDataBuf::~XmlDataBuf() {
  if (data != inlineBuffer) delete[] data;
  data = inlineBuffer;
  length = 0;
  status = 0;
}

void XmlDataBuf::updateXmlDeclaration(unsigned char*& value, std::uint64_t n, std::uint16_t ccsid) {
  status = 0;
  if (value == nullptr || n == 0) return;
  PiNlConverter* converter = nullptr;
  try {
    converter = PiNlConverter::getMeAConverter(819, ccsid, true, PiNlConverter::g_pad[0], nullptr, 0);
  } catch (...) {
    converter = nullptr;  // no memory for a converter: the value stays as it is
  }
  if (converter == nullptr || !converter->isSupported()) {
    status = kNoConverter;
    return;
  }
  const Run start = encode(*converter, "<?");
  const Run end = encode(*converter, "?>");
  const Run attribute = encode(*converter, "encoding=");
  const Run quotes[2] = {encode(*converter, "\""), encode(*converter, "'")};
  if (start.size < 2 || end.size == 0 || attribute.size == 0) {
    status = kNoConverter;
    return;
  }
  const std::size_t unit = start.size / 2;  // bytes per character of the markers
  const unsigned char* v = value;
  const std::size_t size = static_cast<std::size_t>(n);

  // The declaration must open the value, behind a byte-order mark if any.
  const std::size_t mark = markLength(v, size);
  if (!matchesAt(v, size, mark, start)) return;
  const std::size_t close = find(v, mark + start.size, size, end, unit);
  if (close == size) return;
  const std::size_t enc = find(v, mark + start.size, close, attribute, unit);
  if (enc == close) {
    status = kNoEncoding;
    return;
  }
  const std::size_t open = enc + attribute.size;
  const Run* quote = nullptr;
  for (const Run& q : quotes) {
    if (matchesAt(v, close, open, q)) quote = &q;
  }
  if (quote == nullptr) {
    status = kNoEncoding;
    return;
  }
  const std::size_t oldName = open + quote->size;
  const std::size_t closing = find(v, oldName, close, *quote, unit);
  if (closing == close) {
    status = kNoEncoding;
    return;
  }
  const char* name = ccsid == 1200 ? "UTF-16BE" : xmlCharsetName(ccsid);
  const Run newName = name != nullptr ? encode(*converter, name) : Run{};
  if (name != nullptr && newName.size == 0) {
    status = kNoConverter;
    return;
  }

  // For 1200 a little-endian mark becomes the big-endian one it now is.
  const bool swapMark = ccsid == 1200 && mark == 2 && std::memcmp(v, compareMark, 2) == 0;
  const std::size_t behind = closing + quote->size;
  std::size_t tail = size - behind;
  std::size_t total = oldName + newName.size + quote->size + tail;
  if (total > size) {
    // A longer name may take the room of blanks behind the document, which
    // XML does not count; nothing else of the value is given up.
    const Run blank = encode(*converter, " ");
    std::size_t spare = 0;
    while (blank.size > 0 && spare + blank.size <= tail &&
           std::memcmp(v + size - spare - blank.size, blank.bytes, blank.size) == 0)
      spare += blank.size;
    const std::size_t grow = total - size;
    const std::size_t give = blank.size > 0 ? (grow + blank.size - 1) / blank.size * blank.size : 0;
    if (blank.size > 0 && give <= spare) {
      tail -= give;
      total -= give;
    }
  }
  if (total > size || total > capacity) {
    status = kTooLong;
    return;
  }
  unsigned char* out = data;
  std::size_t at = 0;
  auto append = [&](const unsigned char* bytes, std::size_t count) {
    std::memcpy(out + at, bytes, count);
    at += count;
  };
  if (swapMark) {
    append(replaceMark, 2);
    append(v + 2, oldName - 2);
  } else {
    append(v, oldName);
  }
  append(newName.bytes, newName.size);
  append(quote->bytes, quote->size);
  append(v + behind, tail);
  out[at] = 0;
  length = at;
  std::memcpy(value, out, at);
}
