// Feeds arbitrary bytes to one builder of descriptor records, chosen at
// build time by TQZ_FUZZ_DESC: 0 the basic data format (0x380C), 1 the SX
// data format (0x3812), 2 the SX parameter-marker format (0x3813), 3 the
// extended column information (0x3811) after a three-column format, 4 a
// package's SQLDA, 5 variable-length rows walked against a two-column
// format. The input's length becomes the parameter's LL, as the reply walk
// guarantees; every pointer a record gets must lie inside the input.
#include <vector>

#include "fuzz_common.hpp"

namespace {

STATEMENT_INFO& statement() {
  static STATEMENT_INFO* s = [] {
    auto* st = new STATEMENT_INFO(&fuzzds::connection());
    st->hostCCSID = 37;
    st->clientCodePage = 1208;
    st->setConvPtrs();
    return st;
  }();
  return *s;
}

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<unsigned char>(v >> 24);
  b[at + 1] = static_cast<unsigned char>(v >> 16);
  b[at + 2] = static_cast<unsigned char>(v >> 8);
  b[at + 3] = static_cast<unsigned char>(v);
}

// A basic format of INTEGER, VARCHAR(10) and INTEGER columns.
std::vector<unsigned char> threeColumns(bool varchar) {
  std::vector<unsigned char> f(22 + 64 * 3);
  put32(f, 0, static_cast<std::uint32_t>(f.size()));
  f[4] = 0x38;
  f[5] = 0x0C;
  put32(f, 10, 3);
  put32(f, 18, varchar ? 20 : 12);
  for (int i = 0; i < 3; ++i) {
    unsigned char* e = f.data() + 22 + 64 * i;
    const bool v = varchar && i == 1;
    e[2] = 0x01;
    e[3] = v ? 0xC0 : 0xF0;  // 448 or 496
    e[7] = v ? 12 : 4;
    e[13] = 37;
  }
  return f;
}

void checkInside(DESCRIPTOR_INFO& d, const unsigned char* begin, std::size_t size) {
  for (std::uint64_t n = 1; n <= d.records.count; ++n) {
    const COLUMN_INFO& r = d.records[static_cast<std::size_t>(n)];
    if (r.nameLength > COLUMN_INFO::kNameChars * sizeof(wchar_t)) std::abort();
    const auto* p = static_cast<const unsigned char*>(r.dataPtr);
    if (p != nullptr && (p < begin || p > begin + size)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  STATEMENT_INFO& s = statement();
  s.errList.yesclear();
  std::vector<unsigned char> in(data, data + size);
  if (TQZ_FUZZ_DESC <= 3 || TQZ_FUZZ_DESC == 5) {
    if (in.size() < 6) in.resize(6);
    put32(in, 0, static_cast<std::uint32_t>(in.size()));
  }
  switch (TQZ_FUZZ_DESC) {
    case 0: case 1: case 2: {
      static const unsigned char cps[] = {0x0C, 0x12, 0x13};
      in[4] = 0x38;
      in[5] = cps[TQZ_FUZZ_DESC];
      DESCRIPTOR_INFO& d = TQZ_FUZZ_DESC == 2 ? s.impParamDesc : s.impRowDesc;
      s.odbcDescBldDescrFromDtaFmtStrm(d, in.data(), nullptr);
      checkInside(d, in.data(), in.size());
      break;
    }
    case 3: {
      const auto f = threeColumns(false);
      if (s.odbcDescBldDescrFromDtaFmtStrm(s.impRowDesc, f.data(), nullptr) != 0) std::abort();
      s.odbcDescBldExtColInfoDescr(in.data());
      for (int n = 1; n <= 3; ++n) {
        const COLUMN_INFO& r = s.impRowDesc.records[n];
        if (r.label.text().size() >= r.label.capacityChars() && r.label.capacityChars() != 0) std::abort();
      }
      break;
    }
    case 4:
      s.descBldColsFromCache(in.data(), in.size());
      s.descBldParamsFromCache(in.data(), in.size());
      break;
    default: {
      const auto f = threeColumns(true);
      if (s.odbcDescBldDescrFromDtaFmtStrm(s.impRowDesc, f.data(), nullptr) != 0) std::abort();
      ParameterPointers pp;
      pp.replyLength = static_cast<std::uint32_t>(40 + in.size());
      pp.reply.reset(new unsigned char[pp.replyLength]());
      pp.reply[21] = 0x01;
      std::memcpy(pp.reply.get() + 40, in.data(), in.size());
      pp.resultData = pp.reply.get() + 40;
      s.impRowDesc.updateColumnInfoForFetch(pp);
      checkInside(s.impRowDesc, pp.reply.get(), pp.replyLength);
      break;
    }
  }
  return 0;
}
