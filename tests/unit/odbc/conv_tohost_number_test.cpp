// C CHAR and C WCHAR numeric text into host integers, packed and zoned
// decimals and floating point, against Python's int, decimal and struct
// (tests/unit/odbc/oracles/conv_tohost_oracle.py), and scaled integers.
#include <sstream>

#include "conv_text_util.hpp"
#include "conv_tohost_util.hpp"

namespace {

using namespace odbctest;

// Runs the Python script for one kind of table and returns its rows as blank-separated fields.
// Source texts travel as hex, because a text that holds blanks would otherwise fall apart into
// several columns.
std::vector<std::vector<std::string>> oracle(const std::string& kind) {
  std::istringstream out(tqztest::runPython("tests/unit/odbc/oracles/conv_tohost_oracle.py", {kind}));
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    std::vector<std::string> v;
    for (std::string f; fields >> f;) v.push_back(f);
    if (!v.empty()) lines.push_back(v);
  }
  return lines;
}

std::string textOfHex(const std::string& hex) {
  // "-" stands for the empty text, which could not be a column of its own.
  if (hex == "-") return {};
  std::string out;
  for (unsigned char b : bytesOfHex(hex)) out += static_cast<char>(b);
  return out;
}

// "value", "value:22001", or a state alone; bytes as hex for the field types.
struct Want {
  // An empty value means that no field content is given for the row, so the state decides what the
  // field must hold. With both members set, the value was stored and a warning or error came with
  // it.
  std::string value;
  std::string state;
};
// Splits one expected column: "123:22001" gives value 123 with state 22001, "22003" gives a state
// alone, and "123" gives a value with no state. Five characters that begin with 22 are read as a
// state, so an integer such as 22500 cannot stand in a column by itself. Fields in hex have an
// even number of digits and are not affected.
Want wantOf(const std::string& field) {
  const std::size_t colon = field.find(':');
  if (colon != std::string::npos) return {field.substr(0, colon), field.substr(colon + 1)};
  if (field.size() == 5 && field[0] == '2' && field[1] == '2') return {"", field};
  return {field, ""};
}

class ConvToHostNumber : public ToHostTest {
 protected:
  // The text into packed and zoned (precision, scale): the field, or
  // untouched when refused.
  void expectDecimals(std::int16_t cType, const std::string& source, std::int16_t precision, std::int16_t scale,
                      const std::string& packedWant, const std::string& zonedWant, const std::string& what) {
    // Packed decimals hold two digits a byte and a sign in the last half byte: precision 15 takes
    // 8 bytes and 31 takes 16. Zoned decimals take one byte a digit. The references to the
    // expected texts are good for this call, as the arguments outlive the array.
    const struct {
      std::int16_t hostType;
      SQLLEN bytes;
      const std::string& want;
    } decimals[] = {{kHostPacked, precision / 2 + 1, packedWant}, {kHostZoned, precision, zonedWant}};
    for (const auto& d : decimals) {
      const Want w = wantOf(d.want);
      // Starts from an empty column description, so that no setting of an earlier target carries
      // over into this one.
      host = COLUMN_INFO{};
      host.precision = precision;
      host.scale = scale;
      const Sent s = send(cType, d.hostType, source.data(), source.size(), d.bytes);
      EXPECT_EQ(s.states, w.state) << what << " into " << d.hostType;
      EXPECT_EQ(s.field, w.value.empty() ? untouched(static_cast<std::size_t>(d.bytes)) : w.value)
          << what << " into " << d.hostType;
    }
  }
};

TEST_F(ConvToHostNumber, NumericTextMatchesPythonInEveryNumberField) {
  const auto lines = oracle("numbers");
  ASSERT_GT(lines.size(), 30u);
  // Columns: the text in hex, the values for 2, 4 and 8 byte integers, the packed and the zoned
  // field, and the FLOAT fields of 4 and 8 bytes.
  for (const auto& l : lines) {
    const std::string text = textOfHex(l[0]);
    for (std::int16_t cType : {std::int16_t{SQL_C_CHAR}, std::int16_t{SQL_C_WCHAR}}) {
      const std::string source = cType == SQL_C_CHAR ? text : iconvOf(text, "UTF-8", "UTF-16LE");
      appText(app, cType, cType == SQL_C_CHAR ? 1208 : 1202);
      // The text is shortened for the message only; the whole of it is sent.
      const std::string what = "'" + text.substr(0, 40) + "' C " + std::to_string(cType);
      // Integers: the value big-endian, 0 when out of range.
      const struct {
        std::int16_t hostType;
        int width;
        const std::string& want;
      } ints[] = {{kHostSmallint, 2, l[1]}, {kHostInteger, 4, l[2]}, {kHostBigint, 8, l[3]}};
      for (const auto& i : ints) {
        const Want w = wantOf(i.want);
        host = COLUMN_INFO{};
        const Sent s = send(cType, i.hostType, source.data(), source.size(), i.width);
        EXPECT_EQ(s.states, w.state) << what << " into " << i.width << " bytes";
        // Covers values stored whole and values cut with 22001 alike, since both come with a
        // number from Python.
        if (!w.value.empty()) {
          EXPECT_EQ(s.field, hexOf(bigEndian(std::stoll(w.value), i.width).data(), static_cast<std::size_t>(i.width)))
              << what;
        } else if (w.state == "22003") {
          // Integers differ here from decimals and FLOAT: out of range, the field is overwritten
          // with zeros, while any other refusal leaves it as it was.
          EXPECT_EQ(s.field, std::string(2 * static_cast<std::size_t>(i.width), '0')) << what;
        } else {
          EXPECT_EQ(s.field, untouched(static_cast<std::size_t>(i.width))) << what;
        }
      }
      // Precision 15 and scale 2 leave thirteen digits before the decimal point.
      expectDecimals(cType, source, 15, 2, l[4], l[5], what);
      // FLOAT of 4 and 8 bytes.
      const struct {
        SQLLEN bytes;
        const std::string& want;
      } floats[] = {{4, l[6]}, {8, l[7]}};
      for (const auto& f : floats) {
        const Want w = wantOf(f.want);
        host = COLUMN_INFO{};
        const Sent s = send(cType, kHostFloat, source.data(), source.size(), f.bytes);
        EXPECT_EQ(s.states, w.state) << what << " into FLOAT(" << f.bytes << ")";
        EXPECT_EQ(s.field, w.value.empty() ? untouched(static_cast<std::size_t>(f.bytes)) : w.value)
            << what << " into FLOAT(" << f.bytes << ")";
      }
    }
  }
}

// DECIMAL and NUMERIC(31, s) of 15 to 32 significant digits, either sign,
// plain and with an exponent: every digit that fits the field arrives, as
// Python's decimal places it; a value that does not fit is cut or refused
// alike whatever its sign.
TEST_F(ConvToHostNumber, DecimalsOfUpTo31DigitsKeepEveryDigitOfEitherSign) {
  const auto lines = oracle("decimals31");
  ASSERT_GT(lines.size(), 90u);
  // Columns: the text in hex, the scale, the packed and the zoned field. The precision stays at
  // 31, so the scale alone decides how many digits remain before the point.
  for (const auto& l : lines) {
    const std::string text = textOfHex(l[0]);
    for (std::int16_t cType : {std::int16_t{SQL_C_CHAR}, std::int16_t{SQL_C_WCHAR}}) {
      const std::string source = cType == SQL_C_CHAR ? text : iconvOf(text, "UTF-8", "UTF-16LE");
      appText(app, cType, cType == SQL_C_CHAR ? 1208 : 1202);
      expectDecimals(cType, source, 31, static_cast<std::int16_t>(std::stoi(l[1])), l[2], l[3],
                     "'" + text + "' scale " + l[1] + " C " + std::to_string(cType));
    }
  }
}

TEST_F(ConvToHostNumber, ScaledIntegersHoldTheValueTimesTenToTheScale) {
  // `stored` is the integer in the field, the value times 100 at scale 2. 327.67 becomes 32767,
  // the greatest SMALLINT, while 327.68 would need 32768 and gives 22003 with zeros. 1.234 is cut
  // to 123 with 22001.
  struct Case {
    const char* text;
    std::int16_t hostType;
    int width;
    const char* state;
    long long stored;
  } cases[] = {
      {"1.23", kHostSmallint, 2, "", 123},     {"1.234", kHostSmallint, 2, "22001", 123},
      {"-1.23", kHostSmallint, 2, "", -123},   {"327.67", kHostSmallint, 2, "", 32767},
      {"327.68", kHostSmallint, 2, "22003", 0}, {"1E2", kHostSmallint, 2, "", 10000},
      {"0", kHostSmallint, 2, "", 0},          {"abc", kHostSmallint, 2, "22018", -1},
      {"21474836.47", kHostInteger, 4, "", 2147483647}, {"21474836.48", kHostInteger, 4, "22003", 0},
      {"1E400", kHostInteger, 4, "22003", 0},
  };
  for (const Case& c : cases) {
    host = COLUMN_INFO{};
    host.scale = 2;
    appText(app, SQL_C_CHAR, 1208);
    const Sent s = send(SQL_C_CHAR, c.hostType, c.text, std::strlen(c.text), c.width);
    EXPECT_EQ(s.states, c.state) << c.text;
    // -1 marks a field that must stay untouched, so no case can expect a stored -1, which would be
    // the value -0.01.
    EXPECT_EQ(s.field, c.stored == -1 ? untouched(static_cast<std::size_t>(c.width))
                                      : hexOf(bigEndian(c.stored, c.width).data(), static_cast<std::size_t>(c.width)))
        << c.text;
  }
}

// The source sits in a buffer of exactly its length with no NUL behind it:
// a read past it for a terminator fails under AddressSanitizer.
TEST_F(ConvToHostNumber, DecFloatTextIsReadWithinItsLengthWithoutANul) {
  host = COLUMN_INFO{};
  host.precision = 16;
  std::string fields[2];
  for (std::int16_t cType : {std::int16_t{SQL_C_CHAR}, std::int16_t{SQL_C_WCHAR}}) {
    appText(app, cType, cType == SQL_C_CHAR ? 1208 : 1202);
    const std::string text = "12.5";
    const std::string source = cType == SQL_C_CHAR ? text : iconvOf(text, "UTF-8", "UTF-16LE");
    const Sent s = send(cType, kHostDecFloat, source.data(), source.size(), 8);
    EXPECT_EQ(s.rc, 0u) << cType;
    // A return code of 0 does not show that anything was written, so the field must also differ
    // from its untouched pattern.
    EXPECT_NE(s.field, untouched(8)) << cType;
    fields[cType == SQL_C_CHAR ? 0 : 1] = s.field;
  }
  // Narrow and wide text of the same number must give the same eight bytes.
  EXPECT_EQ(fields[0], fields[1]);
}

}  // namespace
