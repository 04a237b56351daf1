// Host text into SQL_C_CHAR, SQL_C_WCHAR and SQL_C_BINARY through the
// dispatch: piecewise retrieval against glibc iconv, hexadecimal text of
// binary data against Python's bytes.hex(), and the code-page
// helper in both directions with its options.
#include <sstream>

#include "conv_text_util.hpp"
#include "odbcconv_codepage.hpp"
#include "support/test_support.hpp"

namespace {

using namespace odbctest;

constexpr std::int16_t kChar = 452;
constexpr std::int16_t kVarchar = 448;
constexpr std::int16_t kGraphic = 468;

class HostText : public TextConvTest {
 protected:
  // A value taken as SQLGetData takes it, at every buffer length from room
  // for one byte (one unit of wide text) on: a cut piece is full to the byte
  // before its terminator even where that ends inside a character, each
  // piece tells the exact length still to come, and the pieces join to
  // `whole`, the client's text of the whole value.
  void expectFullPiecesAtEveryLength(std::int16_t hostType, std::uint16_t hostCcsid, std::int16_t cType,
                                     std::uint16_t appCcsid, const Bytes& value, const std::string& whole) {
    const SQLLEN unit = cType == SQL_C_WCHAR ? 2 : 1;
    for (SQLLEN n = 2 * unit; n <= static_cast<SQLLEN>(whole.size()) + unit; ++n) {
      SCOPED_TRACE("n=" + std::to_string(n));
      COLUMN_INFO host;
      COLUMN_INFO app;
      hostText(host, hostType, hostCcsid, static_cast<std::uint32_t>(value.size()));
      appText(app, cType, appCcsid);
      const GetDataParts parts(host);
      const std::vector<Piece> pieces = fetchAll(hostType, cType, value, n, host, app, 0, 400);
      std::size_t done = 0;
      for (const Piece& p : pieces) {
        ASSERT_EQ(p.rc, 0u) << p.states;
        EXPECT_TRUE(p.guardIntact);
        EXPECT_TRUE(p.terminated);
        EXPECT_EQ(p.out, static_cast<SQLLEN>(whole.size() - done)) << "the length still to come";
        done += p.data.size();
        if (done < whole.size()) {
          EXPECT_EQ(p.data.size(), static_cast<std::size_t>((n - unit) / unit * unit)) << "a cut piece is full";
          EXPECT_EQ(p.states, "01004");
        } else {
          EXPECT_EQ(p.states, "");
        }
      }
      ASSERT_EQ(joined(pieces), whole);
    }
  }
};

TEST_F(HostText, PiecewiseCharIntoSixBytesGivesFiveAndANulThenTheRest) {
  const Bytes value = bytesOf(iconvOf("ABCDEFGHIJ", "UTF-8", "CP037"));
  for (int calcLen : {0, 1}) {
    opt().ALWAYSCALCLEN = static_cast<std::uint16_t>(calcLen);
    COLUMN_INFO host;
    COLUMN_INFO app;
    hostText(host, kChar, 37, 10);
    appText(app, SQL_C_CHAR, 1208);
    host.bytesReturned = 0;
    Piece p = fetch(kChar, SQL_C_CHAR, value, 6, host, app);
    EXPECT_EQ(p.rc, 0u);
    EXPECT_EQ(p.data, "ABCDE");
    EXPECT_TRUE(p.terminated);
    EXPECT_EQ(p.states, "01004");
    // The whole length, with or without ALWAYSCALCLEN: a reader in parts
    // counts what each part holds from it.
    EXPECT_EQ(p.out, 10);
    EXPECT_EQ(host.bytesReturned, 5u);
    p = fetch(kChar, SQL_C_CHAR, value, 6, host, app);
    EXPECT_EQ(p.data, "FGHIJ");
    EXPECT_EQ(p.states, "");
    EXPECT_EQ(p.out, 5);
    EXPECT_EQ(host.bytesReturned, 10u);
  }
}

// Joined pieces equal glibc's conversion of the whole value, whatever the
// buffer; each piece stays inside its buffer and is terminated.
TEST_F(HostText, JoinedPiecesEqualIconvAtEveryBufferLength) {
  struct Source {
    std::uint16_t ccsid;
    const char* charset;
    std::string text;
  };
  const Source sources[] = {{37, "CP037", "Grüße aus Köln: 12 für ¼ Brot, ÆØÅ"},
                            {1140, "CP1140", "Grüße aus Köln: 12€ für ¼ Brot, ÆØÅ"}};
  struct Target {
    std::int16_t cType;
    std::uint16_t ccsid;
    const char* charset;
  };
  const Target targets[] = {{SQL_C_CHAR, 1208, "UTF-8"}, {SQL_C_WCHAR, 1202, "UTF-16LE"},
                            {SQL_C_WCHAR, 1200, "UTF-16BE"}};
  for (const Source& src : sources) {
    const Bytes value = bytesOf(iconvOf(src.text, "UTF-8", src.charset));
    ASSERT_FALSE(value.empty());
    for (const Target& t : targets) {
      const std::string whole = iconvOf(iconvOf(src.text, "UTF-8", src.charset), src.charset, t.charset);
      ASSERT_FALSE(whole.empty());
      const SQLLEN unit = t.cType == SQL_C_WCHAR ? 2 : 1;
      const SQLLEN total = static_cast<SQLLEN>(whole.size());
      for (SQLLEN n = 0; n <= total + unit; ++n) {
        COLUMN_INFO host;
        COLUMN_INFO app;
        hostText(host, kChar, src.ccsid, static_cast<std::uint32_t>(value.size()));
        appText(app, t.cType, t.ccsid);
        if (n < 4) {
          // No room for a character: only the length is learned.
          host.bytesReturned = 0;
          const Piece p = fetch(kChar, t.cType, value, n, host, app);
          EXPECT_TRUE(p.guardIntact) << n;
          EXPECT_EQ(p.states, "01004") << t.charset << " n=" << n;
          if (n < unit) {
            EXPECT_FALSE(p.terminated) << "no room for a terminator: nothing written, n=" << n;
          } else {
            EXPECT_TRUE(p.terminated) << n;
          }
          if (n == 0) {
            EXPECT_EQ(p.out, total);
          }
          continue;
        }
        const std::vector<Piece> pieces = fetchAll(kChar, t.cType, value, n, host, app);
        for (const Piece& p : pieces) {
          EXPECT_TRUE(p.guardIntact) << t.charset << " n=" << n;
          EXPECT_TRUE(p.terminated) << t.charset << " n=" << n;
          EXPECT_EQ(p.rc, 0u);
        }
        EXPECT_EQ(joined(pieces), whole) << t.charset << " n=" << n;
        if (n >= total + unit) {
          ASSERT_EQ(pieces.size(), 1u);
          EXPECT_EQ(pieces[0].out, total);
          EXPECT_EQ(pieces[0].states, "");
        }
        if (n == total) {
          EXPECT_GE(pieces.size(), 2u) << "the terminator takes the last character's room";
          EXPECT_EQ(pieces[0].states, "01004");
        }
      }
    }
  }
}

// As SQLGetData takes them, a cut piece is full to the byte before its
// terminator even where that ends inside a character; the next piece begins
// with the rest of it. Each tells the exact length still to come, and the
// pieces join to glibc's conversion of the whole value, whatever the buffer.
TEST_F(HostText, GetDataPiecesAreFullAndJoinToIconvAtEveryBufferLength) {
  struct Case {
    std::int16_t hostType;
    std::uint16_t hostCcsid;
    const char* hostCharset;
    std::int16_t cType;
    std::uint16_t appCcsid;
    const char* appCharset;
  };
  const Case cases[] = {{kChar, 37, "CP037", SQL_C_CHAR, 1208, "UTF-8"},
                        {kChar, 1140, "CP1140", SQL_C_CHAR, 1208, "UTF-8"},
                        {kChar, 37, "CP037", SQL_C_WCHAR, 1202, "UTF-16LE"},
                        {kGraphic, 1200, "UTF-16BE", SQL_C_CHAR, 1208, "UTF-8"},
                        {kGraphic, 1200, "UTF-16BE", SQL_C_WCHAR, 1202, "UTF-16LE"}};
  // Characters of one, two, three and (beyond the BMP) four bytes in UTF-8.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xC2\xBC \xF0\x9F\x98\x80 aus K\xC3\xB6ln";
  for (const Case& c : cases) {
    // Single-byte host code pages hold only what they can: € in 1140 only.
    const std::string source = c.hostCcsid == 37 ? "Gr\xC3\xBC\xC3\x9F" "e \xC2\xBC aus K\xC3\xB6ln"
                               : c.hostCcsid == 1140 ? "\xE2\x82\xAC \xC2\xBC Gr\xC3\xBC\xC3\x9F" "e"
                                                     : text;
    const Bytes value = bytesOf(iconvOf(source, "UTF-8", c.hostCharset));
    const std::string whole = iconvOf(source, "UTF-8", c.appCharset);
    ASSERT_FALSE(value.empty());
    ASSERT_FALSE(whole.empty());
    SCOPED_TRACE(std::string(c.hostCharset) + " into " + c.appCharset);
    expectFullPiecesAtEveryLength(c.hostType, c.hostCcsid, c.cType, c.appCcsid, value, whole);
  }
}

// Mixed host text switches between single-byte and double-byte runs with
// shift-out and shift-in bytes. A part that SQLGetData ends inside a
// double-byte run leaves the next one to begin there: it must go on in
// double-byte mode, though its first bytes are no shift-out. Runs of both
// kinds, at the start and at the end of the value, cut at every buffer
// length; the parts join to glibc's conversion of the whole value.
TEST_F(HostText, MixedTextPartsCarryTheShiftStateAndJoinToIconvAtEveryBufferLength) {
  ASSERT_TRUE(installConversionTables()) << "the conversion tables of the mixed code pages";
  struct Case {
    std::uint16_t hostCcsid;
    const char* hostCharset;
    std::int16_t cType;
    std::uint16_t appCcsid;
    const char* appCharset;
  };
  const Case cases[] = {{930, "CP930", SQL_C_CHAR, 1208, "UTF-8"},
                        {930, "CP930", SQL_C_WCHAR, 1202, "UTF-16LE"},
                        {1399, "CP1399", SQL_C_CHAR, 1208, "UTF-8"},
                        {1399, "CP1399", SQL_C_WCHAR, 1202, "UTF-16LE"}};
  // 930's single bytes hold no small Latin letters; half-width katakana are
  // single bytes there and in 1399.
  const std::string texts[] = {"AB\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" "CD\xE6\xBC\xA2\xE5\xAD\x97"
                               "\xEF\xBD\xB1\xEF\xBD\xB2" "EF\xE6\x9D\xB1\xE4\xBA\xAC" "X",
                               "\xE6\x97\xA5\xE6\x9C\xAC" "A\xE8\xAA\x9E\xE6\xBC\xA2\xE5\xAD\x97\xE6\x9D\xB1" "BC"
                               "\xE4\xBA\xAC"};
  // Longer than a character is looked for in: the look ends inside a
  // double-byte character too.
  const std::string longer = texts[0] + texts[0] + texts[0] + texts[1];
  for (const Case& c : cases) {
    for (const std::string& text : {texts[0], texts[1], longer}) {
      const std::string host = iconvOf(text, "UTF-8", c.hostCharset);
      ASSERT_FALSE(host.empty());
      const std::string whole = iconvOf(host, c.hostCharset, c.appCharset);
      ASSERT_FALSE(whole.empty());
      SCOPED_TRACE(std::string(c.hostCharset) + " into " + c.appCharset + ", value " +
                   hexOf(host.data(), host.size()));
      expectFullPiecesAtEveryLength(kChar, c.hostCcsid, c.cType, c.appCcsid, bytesOf(host), whole);
    }
  }
}

TEST_F(HostText, GraphicAndVarcharTextReachCharAndWchar) {
  const std::string text = "日本語テキスト";
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kGraphic, 1200, 0);
  appText(app, SQL_C_CHAR, 1208);
  const Bytes graphic = bytesOf(iconvOf(text, "UTF-8", "UTF-16BE"));
  Piece p = fetch(kGraphic, SQL_C_CHAR, graphic, 64, host, app);
  EXPECT_EQ(p.data, text);
  EXPECT_EQ(p.out, static_cast<SQLLEN>(text.size()));
  host.bytesReturned = 0;
  appText(app, SQL_C_WCHAR, 1202);
  p = fetch(kGraphic, SQL_C_WCHAR, graphic, 65, host, app);  // an odd length is taken as the even one below
  EXPECT_EQ(p.data, iconvOf(text, "UTF-8", "UTF-16LE"));
  EXPECT_TRUE(p.guardIntact);
  // An empty graphic value into SQL_C_CHAR: an empty, terminated text of
  // length 0 (not the buffer's old bytes).
  host.bytesReturned = 0;
  appText(app, SQL_C_CHAR, 1208);
  p = fetch(kGraphic, SQL_C_CHAR, {}, 8, host, app);
  EXPECT_EQ(p.out, 0);
  EXPECT_EQ(p.states, "");
  EXPECT_TRUE(p.terminated);
  EXPECT_EQ(p.data, "");
  EXPECT_TRUE(p.guardIntact);
  p = fetch(kGraphic, SQL_C_CHAR, {}, 0, host, app);
  EXPECT_EQ(p.out, 0);
  EXPECT_TRUE(p.guardIntact) << "a zero-length buffer is not written";
  // An empty CHAR value: an empty, terminated text of length 0.
  hostText(host, kChar, 37, 0);
  host.bytesReturned = 0;
  p = fetch(kChar, SQL_C_CHAR, {}, 8, host, app);
  EXPECT_EQ(p.rc, 0u);
  EXPECT_TRUE(p.terminated);
  EXPECT_EQ(p.data, "");
  EXPECT_EQ(p.out, 0);
  EXPECT_EQ(p.states, "");
  // VARCHAR: its length prefix read, the value behind it converted.
  Bytes varchar = {0x00, 0x03};
  for (unsigned char b : bytesOf(iconvOf("xyz", "UTF-8", "CP037"))) varchar.push_back(b);
  hostText(host, kVarchar, 37, 3);
  host.bytesReturned = 0;
  p = fetch(kVarchar, SQL_C_CHAR, varchar, 8, host, app);
  EXPECT_EQ(p.data, "xyz");
  EXPECT_EQ(p.out, 3);
}

TEST_F(HostText, EveryEmptyTextValueIsATerminatedEmptyStringOfLengthZero) {
  // ODBC's rule for the whole family: length 0 and a terminator when the
  // buffer has room for one, never the buffer's old bytes; a zero-length
  // buffer is not written.
  const struct {
    std::int16_t hostType;
    std::uint16_t ccsid;
    Bytes value;  // the empty value as the row holds it
  } hosts[] = {
      {kChar, 37, {}},           {kVarchar, 37, {0, 0}},   {kGraphic, 1200, {}},
      {464, 1200, {0, 0}},       {100, 1200, {0, 0}},      {kGraphic, 13488, {}},
      {464, 13488, {0, 0}},      {100, 13488, {0, 0}},
  };
  for (const auto& h : hosts) {
    for (std::int16_t cType : {std::int16_t{SQL_C_CHAR}, std::int16_t{SQL_C_WCHAR}}) {
      const SQLLEN unit = cType == SQL_C_WCHAR ? 2 : 1;
      for (SQLLEN room : {unit, SQLLEN{8}, SQLLEN{0}}) {
        const std::string what = "host " + std::to_string(h.hostType) + " CCSID " + std::to_string(h.ccsid) +
                                 " into C " + std::to_string(cType) + " of " + std::to_string(room) + " bytes";
        COLUMN_INFO host;
        COLUMN_INFO app;
        hostText(host, h.hostType, h.ccsid, 0);
        appText(app, cType, cType == SQL_C_WCHAR ? 1202 : 1208);
        host.bytesReturned = 0;
        const Piece p = fetch(h.hostType, cType, h.value, room, host, app);
        EXPECT_EQ(p.out, 0) << what;
        EXPECT_TRUE(p.guardIntact) << what;
        if (room == 0) continue;
        EXPECT_EQ(p.rc, 0u) << what;
        EXPECT_EQ(p.states, "") << what;
        EXPECT_TRUE(p.terminated) << what;
        EXPECT_EQ(p.data, "") << what;
      }
    }
  }
}

TEST_F(HostText, BinaryCopiesAndReportsTheCut) {
  const Bytes value = {1, 2, 3, 4, 5, 6, 7};
  for (std::int16_t type : {kChar, kGraphic}) {
    COLUMN_INFO host;
    COLUMN_INFO app;
    hostText(host, type, 65535, 7);
    const std::vector<Piece> pieces = fetchAll(type, SQL_C_BINARY, value, 3, host, app);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].states, "01004");
    EXPECT_EQ(pieces[0].out, 7);
    EXPECT_EQ(pieces[2].states, "");
    EXPECT_EQ(pieces[2].out, 1);
  }
}

// Binary text as hexadecimal characters: whole pairs, always terminated, the
// next call resuming at the first byte not written.
TEST_F(HostText, HexTextOfBinaryDataResumesExactlyAndJoinsToPythonsHex) {
  const std::vector<Bytes> values = {{0xC1, 0xC2, 0xC3}, {0x00, 0xFF, 0x10, 0x7F, 0x80}, {}};
  const std::string dir = tqztest::makeTempDir("hex");
  std::ostringstream input;
  for (const Bytes& v : values) input << hexOf(v.data(), v.size()) << '\n';
  tqztest::writeFile(dir + "/in.txt", input.str());
  std::istringstream python(tqztest::runPython("tests/unit/odbc/oracles/conv_text_oracle.py", {"hex", dir + "/in.txt"}));
  for (const Bytes& v : values) {
    std::string expected;
    std::getline(python, expected);
    for (std::int16_t cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
      const SQLLEN unit = cType == SQL_C_WCHAR ? 2 : 1;
      for (SQLLEN n = 3 * unit; n <= 12 * unit; ++n) {
        COLUMN_INFO host;
        COLUMN_INFO app;
        hostText(host, kChar, 65535, static_cast<std::uint32_t>(v.size()));
        appText(app, cType, cType == SQL_C_WCHAR ? 1202 : 1208);
        const std::vector<Piece> pieces = v.empty() ? std::vector<Piece>{fetch(kChar, cType, v, n, host, app)}
                                                    : fetchAll(kChar, cType, v, n, host, app);
        std::string all;
        for (const Piece& p : pieces) {
          EXPECT_TRUE(p.terminated) << "n=" << n;
          EXPECT_TRUE(p.guardIntact) << "n=" << n;
          EXPECT_EQ(p.data.size() % static_cast<std::size_t>(2 * unit), 0u) << "whole pairs only";
          for (std::size_t i = 0; i < p.data.size(); i += static_cast<std::size_t>(unit)) all += p.data[i];
        }
        EXPECT_EQ(all, expected) << "n=" << n;
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces[0].out, static_cast<SQLLEN>(2 * v.size()) * unit);
        const bool cut = static_cast<std::size_t>(n / unit) < 2 * v.size() + 1;
        EXPECT_EQ(pieces[0].states, cut ? "01004" : "") << "n=" << n;
      }
    }
  }
  // Seven bytes hold C1C2C3 and its NUL; six hold C1C2 and a NUL.
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kChar, 65535, 3);
  appText(app, SQL_C_CHAR, 1208);
  Piece p = fetch(kChar, SQL_C_CHAR, values[0], 7, host, app);
  EXPECT_EQ(p.data, "C1C2C3");
  EXPECT_EQ(p.out, 6);
  host.bytesReturned = 0;
  p = fetch(kChar, SQL_C_CHAR, values[0], 6, host, app);
  EXPECT_EQ(p.data, "C1C2");
  EXPECT_TRUE(p.terminated);
  EXPECT_EQ(host.bytesReturned, 2u);
}

// ---- The code-page helpers and their options ----

class CodePage : public TextConvTest {
 protected:
  void SetUp() override {
    TextConvTest::SetUp();
    tablesInstalled_ = installConversionTables();
  }
  bool tablesInstalled_ = false;

  unsigned int toHost(const std::string& utf8, std::uint16_t hostCcsid, SQLLEN room, std::string& field,
                      SQLLEN& out, unsigned int pad = 0, int flag = 0) {
    COLUMN_INFO app;
    COLUMN_INFO host;
    appText(app, SQL_C_CHAR, 1208);
    hostText(host, kChar, hostCcsid, static_cast<std::uint32_t>(room));
    std::vector<unsigned char> buffer(static_cast<std::size_t>(room) + 8, 0xEE);
    out = -1;
    const unsigned int rc =
        convertToHostCodePage(stmt(), reinterpret_cast<const unsigned char*>(utf8.data()), buffer.data(),
                              static_cast<SQLLEN>(utf8.size()), room, app, host, out, pad, flag);
    for (std::size_t i = static_cast<std::size_t>(room); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE);
    field.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(room));
    return rc;
  }
};

TEST_F(CodePage, ParameterOneByteTooLongIs22001UnlessDbcsNoTruncErr) {
  std::string field;
  SQLLEN out = 0;
  EXPECT_EQ(toHost("ABCDEF", 37, 5, field, out), 30126u);
  EXPECT_EQ(takeStates().find("22001"), 0u);
  opt().DBCSNoTruncErr = 1;
  EXPECT_EQ(toHost("ABCDEF", 37, 5, field, out), 0u);
  EXPECT_EQ(takeStates(), "");
  opt().DBCSNoTruncErr = 0;
  // Trailing blanks of the application text give way before the value is refused.
  EXPECT_EQ(toHost("ABCDE   ", 37, 5, field, out), 0u);
  EXPECT_EQ(takeStates(), "");
  EXPECT_EQ(field, iconvOf("ABCDE", "UTF-8", "CP037"));
  EXPECT_EQ(out, 5);
  EXPECT_EQ(toHost("ABC  ", 37, 4, field, out), 0u);
  EXPECT_EQ(field, iconvOf("ABC ", "UTF-8", "CP037")) << "the pad that fits goes in";
  // A NUL that reaches the conversion is a character of the value (the
  // pre-step has already taken a terminator off): it converts like any other.
  EXPECT_EQ(toHost(std::string("AB\0", 3), 37, 5, field, out), 0u);
  EXPECT_EQ(takeStates(), "");
  EXPECT_EQ(out, 3);
  EXPECT_EQ(field.substr(0, 3), iconvOf(std::string("AB\0", 3), "UTF-8", "CP037"));
}

TEST_F(CodePage, UnmappableCharactersAreRefusedOrToleratedByAllowUnsChar) {
  // The euro sign has no place in CCSID 37.
  std::string field;
  SQLLEN out = 0;
  EXPECT_EQ(toHost("a€b", 37, 3, field, out), 30019u);
  // Refused, and told so: nothing was replaced, whatever the converter did.
  const std::vector<odbctest::Diag> refused = takeDiags();
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].native, 30290);
  EXPECT_EQ(refused[0].state, "22018");
  EXPECT_EQ(refused[1].native, 30019);
  opt().ALLOWUNSCHAR = 1;
  EXPECT_EQ(toHost("a€b", 37, 3, field, out), 0u);
  EXPECT_EQ(takeStates(), "");
  opt().ALLOWUNSCHAR = 0;

  // Host to client: the euro sign of 1140 has none in ISO 8859-1.
  const Bytes value = bytesOf(iconvOf("a€b", "UTF-8", "CP1140"));
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kChar, 1140, 3);
  appText(app, SQL_C_CHAR, 819);
  Piece p = fetch(kChar, SQL_C_CHAR, value, 8, host, app);
  EXPECT_EQ(p.rc, 0u);
  EXPECT_NE(p.states.find("22018"), std::string::npos) << "a warning: " << p.states;
  host.bytesReturned = 0;
  opt().ALLOWUNSCHAR = 1;
  p = fetch(kChar, SQL_C_CHAR, value, 8, host, app);
  EXPECT_EQ(p.rc, 0u);
  EXPECT_EQ(p.states, "");
  EXPECT_EQ(p.data.size(), 3u);
  opt().ALLOWUNSCHAR = 0;
}

TEST_F(CodePage, ShiftInOfMixedTextStaysWhenThePadGoes) {
  // "日本" in CCSID 939 is SO, two double-byte characters, SI: 6 bytes.
  ASSERT_TRUE(tablesInstalled_) << "the conversion tables of CCSID 939";
  const std::string mixed = iconvOf("日本", "UTF-8", "CP939");
  ASSERT_EQ(mixed.size(), 6u);
  std::string field;
  SQLLEN out = 0;
  EXPECT_EQ(toHost("日本  ", 939, 6, field, out, 4, 1), 0u);
  EXPECT_EQ(takeStates(), "");
  EXPECT_EQ(field, mixed) << "the field ends in single-byte mode";
  EXPECT_EQ(iconvOf(field, "CP939", "UTF-8"), "日本");
  EXPECT_EQ(toHost("日本 ", 939, 7, field, out, 4, 1), 0u);
  EXPECT_EQ(iconvOf(field, "CP939", "UTF-8"), "日本 ");
  // Room for the text and one of its two blanks: the blank that still fits
  // follows the shift-in, which stays.
  EXPECT_EQ(toHost("日本  ", 939, 7, field, out, 4, 1), 0u);
  EXPECT_EQ(takeStates(), "");
  EXPECT_EQ(field, mixed + "\x40");
  EXPECT_EQ(out, 7);
}

TEST_F(CodePage, AnUnpairedDoubleByteIsAnErrorUnlessDebugBit18) {
  ASSERT_TRUE(tablesInstalled_) << "the conversion tables of CCSID 939";
  // A shift-out run that ends with a lone byte.
  const Bytes value = {0x0E, 0x45, 0x41, 0x45, 0x0F};
  const Bytes broken = {0x0E, 0x45, 0x41, 0x45};
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kChar, 939, 5);
  appText(app, SQL_C_CHAR, 1208);
  Piece good = fetch(kChar, SQL_C_CHAR, value, 32, host, app);
  EXPECT_EQ(good.rc, 0u);
  hostText(host, kChar, 939, 4);
  host.bytesReturned = 0;
  Piece p = fetch(kChar, SQL_C_CHAR, broken, 32, host, app);
  EXPECT_EQ(p.rc, 30019u);
  EXPECT_NE(p.states.find("22018"), std::string::npos) << p.states;
  // Bit 18 takes the lone byte as an unmapped character: a warning only.
  opt().DEBUG = 262144;
  host.bytesReturned = 0;
  p = fetch(kChar, SQL_C_CHAR, broken, 32, host, app);
  EXPECT_EQ(p.rc, 0u);
  EXPECT_NE(p.states.find("22018"), std::string::npos) << p.states;
  opt().DEBUG = 0;
}

TEST_F(CodePage, AColumnKeepsItsConverterAndAnUnknownPairIs07006) {
  const Bytes value = bytesOf(iconvOf("abc", "UTF-8", "CP037"));
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kChar, 37, 3);
  appText(app, SQL_C_CHAR, 1208);
  fetch(kChar, SQL_C_CHAR, value, 8, host, app);
  PiNlConverter* first = host.converter;
  ASSERT_NE(first, nullptr);
  host.bytesReturned = 0;
  fetch(kChar, SQL_C_CHAR, value, 8, host, app);
  EXPECT_EQ(host.converter, first);
  hostText(host, kChar, 4242, 3);
  host.bytesReturned = 0;
  const Piece p = fetch(kChar, SQL_C_CHAR, value, 8, host, app);
  EXPECT_EQ(p.rc, 30009u);
  EXPECT_EQ(p.states, "07006");
}

// The width each host byte takes in the client's code set, where it is the
// same for every character: what a part read from the host can tell of the
// length still to come without converting the rest.
TEST_F(CodePage, OnlySingleByteAndUtf16TextHasAFixedClientWidth) {
  struct Case {
    std::int16_t hostType;
    std::uint16_t hostCcsid;
    std::int16_t cType;
    std::uint16_t appCcsid;
    unsigned int width;
  };
  const Case cases[] = {
      {kChar, 37, SQL_C_CHAR, 1208, 0},        // é takes two bytes in UTF-8, a one
      {kChar, 37, SQL_C_CHAR, 819, 1},
      {kChar, 37, SQL_C_WCHAR, 1202, 2},
      {kChar, 1140, SQL_C_WCHAR, 1202, 2},
      {kGraphic, 1200, SQL_C_WCHAR, 1202, 1},  // pairs stay pairs
      {kGraphic, 13488, SQL_C_WCHAR, 1202, 1},
      {kGraphic, 1200, SQL_C_CHAR, 1208, 0},
      {kChar, 1208, SQL_C_WCHAR, 1202, 0},
      {kChar, 1208, SQL_C_CHAR, 819, 0},       // broken UTF-8 would pass for single bytes
      {kChar, 930, SQL_C_WCHAR, 1202, 0},      // mixed: shift bytes take nothing
      {kChar, 65535, SQL_C_CHAR, 1208, 2},     // hexadecimal digits
      {kChar, 65535, SQL_C_WCHAR, 1202, 4},
      {kChar, 37, SQL_C_BINARY, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hostCcsid) + " into " + std::to_string(c.appCcsid));
    COLUMN_INFO host;
    COLUMN_INFO app;
    hostText(host, c.hostType, c.hostCcsid, 10);
    appText(app, c.cType, c.appCcsid);
    EXPECT_EQ(clientBytesPerHostByte(stmt(), host, app), c.width);
  }
}

}  // namespace
