// Runs General Decimal Arithmetic test files (decTest format) through the
// decimal library and reports every case whose result or conditions differ.
//   dectest_runner FILE...
// Ends with "N passed, N failed, N skipped"; exits 1 when any case failed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decimal128.h"
#include "decimal64.h"

namespace {

// Records hold at most this many digits; cases whose expected result is longer
// are skipped as a precision the runner cannot allocate.
constexpr int32_t kMaxRecordDigits = 2000000;

// One tally is shared by reference among the runners, including those for nested files, so the
// totals printed at the end cover the whole run.
struct Counts {
  long passed = 0, failed = 0, skipped = 0;
};

// Owns the storage of one number whose size is known only at run time. The pointer from get()
// points into the vector, so it is valid only while the Record lives and its bytes are not
// resized.
struct Record {
  std::vector<unsigned char> bytes;
  explicit Record(int32_t digits) : bytes(NURVAK_BYTES(digits), 0) {}
  Nurvak* get() { return reinterpret_cast<Nurvak*>(bytes.data()); }
};

// Keys are lower case because runCase lowers a condition's name before looking it up. A name that
// is not listed here adds nothing to the expected status.
const std::map<std::string, uint32_t>& conditionBits() {
  static const std::map<std::string, uint32_t> bits = {
      {"conversion_syntax", DEC_CONVERSION_SYNTAX},
      {"division_by_zero", DEC_DIVISION_BY_ZERO},
      {"division_impossible", DEC_DIVISION_IMPOSSIBLE},
      {"division_undefined", DEC_DIVISION_UNDEFINED},
      {"insufficient_storage", DEC_INSUFFICIENT_STORAGE},
      {"inexact", DEC_INEXACT},
      {"invalid_context", DEC_INVALID_CONTEXT},
      {"invalid_operation", DEC_INVALID_OPERATION},
      {"overflow", DEC_OVERFLOW},
      {"clamped", DEC_CLAMPED},
      {"rounded", DEC_ROUNDED},
      {"subnormal", DEC_SUBNORMAL},
      {"underflow", DEC_UNDERFLOW},
  };
  return bits;
}

std::string conditionText(uint32_t status) {
  std::string out;
  // The map is walked in key order, so the names come out alphabetically whatever the bit values:
  // inexact and rounded together give "inexact rounded".
  for (const auto& [name, bit] : conditionBits()) {
    if (status & bit) {
      if (!out.empty()) out += ' ';
      out += name;
    }
  }
  return out.empty() ? "(none)" : out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits a line into tokens; quotes (' or ") group, a doubled quote inside is
// one quote character, "--" outside quotes starts a comment.
std::vector<std::string> tokenize(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    // Tested only where a token would start, so "--" inside an unquoted token such as 1--2 stays
    // part of it.
    if (line.compare(i, 2, "--") == 0) break;
    std::string tok;
    if (line[i] == '\'' || line[i] == '"') {
      char q = line[i++];
      while (i < line.size()) {
        // Two quote characters in a row add one and go on, so 'it''s' gives it's. A single one
        // ends the token; without a closing quote the token runs to the end of the line.
        if (line[i] == q) {
          if (i + 1 < line.size() && line[i + 1] == q) {
            tok += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        tok += line[i++];
      }
      // The mark keeps a quoted "->" from being taken for the arrow and a quoted word ending in
      // ":" from being taken for a directive. It also keeps the token for '' from being an empty
      // string, so looking at its first or last character is valid.
      out.push_back("\x01" + tok);  // marks a quoted token
    } else {
      while (i < line.size() && !isspace(static_cast<unsigned char>(line[i]))) tok += line[i++];
      out.push_back(tok);
    }
  }
  return out;
}

std::string unquote(const std::string& t) { return !t.empty() && t[0] == '\x01' ? t.substr(1) : t; }
bool quoted(const std::string& t) { return !t.empty() && t[0] == '\x01'; }

// Counts exponent digits as well, so 1.5E+10 gives 4 though its coefficient has 2. That is an
// upper bound on the coefficient, which is what sizing a record needs; NaN or Infinity gives 0.
int countDigits(const std::string& s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); }));
}

// Returns -1 for a character that is not a hex digit, so callers must test the sign before
// combining nibbles.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Lower-case digits, high nibble first, in the order the bytes lie in memory; runCase lowers both
// sides before comparing, so the case used in the test file does not matter.
std::string toHex(const uint8_t* b, int n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

// Runs one file at a time: directives change the context in ctx_, and each case after them works
// on a copy of it. A case therefore depends on the directives above it, but never on the
// conditions raised by an earlier case.
class Runner {
 public:
  explicit Runner(Counts& counts) : counts_(counts) {}

  bool runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
      fprintf(stderr, "cannot open %s\n", path.c_str());
      return false;
    }
    decContextDefault(&ctx_, DEC_INIT_BASE);
    // With the traps clear, a condition is only recorded in the status, where runCase can compare
    // it, instead of raising a signal that would end the run.
    ctx_.traps = 0;
    unsupportedRounding_ = false;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0: base is then the whole
    // path and dir below is empty. For "suite/ddAdd.decTest" they are "ddAdd.decTest" and
    // "suite/".
    std::string base = path.substr(path.find_last_of('/') + 1);
    format_ = 0;
    if (base.compare(0, 2, "dd") == 0) format_ = 64;
    if (base.compare(0, 2, "dq") == 0) format_ = 128;
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    std::string line;
    while (std::getline(in, line)) {
      // getline leaves the carriage return of a CRLF line in place; it has to go before the line
      // is split, or it could end up inside an unterminated quoted token.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> t = tokenize(line);
      if (t.empty()) continue;
      // A directive is an unquoted first token ending in a colon, as in "precision: 9"; only the
      // token after it is used as the value.
      if (!quoted(t[0]) && t[0].back() == ':') {
        directive(lower(t[0].substr(0, t[0].size() - 1)), t.size() > 1 ? unquote(t[1]) : "", dir);
        continue;
      }
      runCase(t);
    }
    return true;
  }

 private:
  void directive(const std::string& name, const std::string& value, const std::string& dir) {
    if (name == "precision") {
      ctx_.digits = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    } else if (name == "maxexponent") {
      ctx_.emax = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    } else if (name == "minexponent") {
      ctx_.emin = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    } else if (name == "clamp") {
      ctx_.clamp = static_cast<uint8_t>(strtol(value.c_str(), nullptr, 10));
    } else if (name == "rounding") {
      static const std::map<std::string, rounding> modes = {
          {"ceiling", ROUND_CEILING},     {"up", ROUND_UP},     {"half_up", ROUND_HALF_UP},
          {"half_even", ROUND_HALF_EVEN}, {"half_down", ROUND_HALF_DOWN},
          {"down", ROUND_DOWN},           {"floor", ROUND_FLOOR}};
      auto it = modes.find(lower(value));
      // An unknown mode leaves ctx_.round as it was, so the flag makes runCase skip the cases that
      // follow until a rounding directive names a known mode.
      unsupportedRounding_ = it == modes.end();
      if (!unsupportedRounding_) ctx_.round = it->second;
    } else if (name == "dectest") {
      // The nested file gets a runner of its own, so its directives cannot alter this file's
      // context, while its cases still add to the same counts.
      Runner nested(counts_);
      nested.runFile(dir + value + ".decTest");
    }
    // "version" and "extended" (always on) need nothing.
  }

  // Converts an operand: '#' alone stands for a missing operand, which the
  // suite expects to be refused as an invalid operation (a signalling NaN
  // gives that); '#hex' is a decimal64 or decimal128 image.
  bool operand(const std::string& tok, std::unique_ptr<Record>& rec, bool rounded, uint32_t& status) {
    std::string s = unquote(tok);
    if (s == "#") {
      rec.reset(new Record(1));
      decContext c;
      decContextDefault(&c, DEC_INIT_BASE);
      c.traps = 0;
      NurvakFromString(rec->get(), "sNaN", &c);
      return true;
    }
    if (!s.empty() && s[0] == '#') {
      std::string hex = s.substr(1);
      rec.reset(new Record(DECIMAL128_PMAX));
      uint8_t bytes[16];
      // Checked before the loop, since bytes holds 16: 16 hex digits fill 8 bytes for a decimal64,
      // 32 fill all 16 for a decimal128.
      if (hex.size() != 16 && hex.size() != 32) return false;
      for (size_t i = 0; i < hex.size() / 2; ++i) {
        int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
      }
      if (hex.size() == 16) {
        decimal64 d;
        memcpy(d.bytes, bytes, 8);
        decimal64ToNumber(&d, rec->get());
      } else {
        decimal128 d;
        memcpy(d.bytes, bytes, 16);
        decimal128ToNumber(&d, rec->get());
      }
      return true;
    }
    int prefixed = formatPrefix(s);
    // False makes runCase count the case as skipped, not failed.
    if (prefixed == 32) return false;
    if (prefixed != 0) {
      // Operands marked "64#" or "128#" are values of that format.
      const int fmt = prefixed;
      decContext c = ctx_;
      c.status = 0;
      rec.reset(new Record(DECIMAL128_PMAX));
      if (fmt == 64) {
        decimal64 d;
        decimal64FromString(&d, s.c_str(), &c);
        decimal64ToNumber(&d, rec->get());
      } else {
        decimal128 d;
        decimal128FromString(&d, s.c_str(), &c);
        decimal128ToNumber(&d, rec->get());
      }
      // Only a syntax error in the operand counts for the test; rounding the operand to its format
      // is not part of the operation being checked.
      status |= c.status & DEC_CONVERSION_SYNTAX;
      return true;
    }
    decContext c = ctx_;
    c.status = 0;
    // An operand must reach the operation unrounded: at precision 3, 123456 keeps its 6 digits and
    // the operation does the rounding. For tosci, toeng and apply the conversion is itself the
    // operation, so there the test's context stays in force.
    if (!rounded) {
      // Exact: room for every digit and an unbounded exponent.
      c.digits = std::max<int32_t>(countDigits(s), 1);
      c.emax = 999999999;
      c.emin = -999999999;
      c.clamp = 0;
    }
    rec.reset(new Record(std::max<int32_t>(c.digits, countDigits(s)) + 1));
    NurvakFromString(rec->get(), s.c_str(), &c);
    // When the conversion is the operation under test all its conditions count; for an exact
    // operand only a syntax error does.
    status |= rounded ? c.status : (c.status & DEC_CONVERSION_SYNTAX);
    return true;
  }

  void skip(const std::string& id, const char* why) {
    ++counts_.skipped;
    if (getenv("DECTEST_VERBOSE")) printf("SKIP %s: %s\n", id.c_str(), why);
  }

  // "64#text" and "128#text" name a value of that format; strips the prefix.
  static int formatPrefix(std::string& s) {
    // Strips the prefix from the caller's string: "64#1.5" becomes "1.5" and gives 64. Text
    // without a prefix, a "#hex" image included, is left alone and gives 0.
    for (int f : {32, 64, 128}) {
      std::string p = std::to_string(f) + "#";
      if (s.compare(0, p.size(), p) == 0) {
        s = s.substr(p.size());
        return f;
      }
    }
    return 0;
  }

  // A result checked as a value of a format: encoded under the test's
  // context (its conditions count), compared by image with the expected text.
  static std::string formatResult(const Nurvak* res, const std::string& expected, decContext& c) {
    std::string want = expected;
    int fmt = formatPrefix(want);
    // Takes the conditions raised by encoding the expected text, so that only those from encoding
    // the result reach c and the comparison in runCase.
    decContext scratch = c;
    scratch.status = 0;
    scratch.traps = 0;
    bool same;
    if (fmt == 64) {
      decimal64 a, b;
      decimal64FromNumber(&a, res, &c);
      decimal64FromString(&b, want.c_str(), &scratch);
      // Comparing images tells apart values that are numerically equal but have different
      // exponents, such as 1.0 and 1.00.
      same = memcmp(a.bytes, b.bytes, 8) == 0;
    } else {
      decimal128 a, b;
      decimal128FromNumber(&a, res, &c);
      decimal128FromString(&b, want.c_str(), &scratch);
      same = memcmp(a.bytes, b.bytes, 16) == 0;
    }
    // Returning the expected text itself, prefix included, is what lets runCase's text comparison
    // succeed; a mismatch returns text that cannot equal it.
    return same ? expected : "(image differs) " + text(res, c, false);
  }

  void runCase(const std::vector<std::string>& t) {
    auto arrow = std::find(t.begin(), t.end(), "->");
    // A line without an arrow, or with nothing after it, is passed over without being counted at
    // all.
    if (arrow == t.end() || t.size() < 3) return;
    const std::string id = t[0];
    const std::string op = lower(t[1]);
    std::vector<std::string> ops(t.begin() + 2, arrow);
    if (arrow + 1 == t.end()) return;
    const std::string expected = unquote(*(arrow + 1));
    uint32_t expectedStatus = 0;
    for (auto it = arrow + 2; it != t.end(); ++it) {
      auto found = conditionBits().find(lower(unquote(*it)));
      if (found != conditionBits().end()) expectedStatus |= found->second;
    }
    static const std::map<std::string, int> arity = {
        {"abs", 1},       {"add", 2},           {"subtract", 2},   {"multiply", 2},
        {"divide", 2},    {"divideint", 2},     {"remainder", 2},  {"remaindernear", 2},
        {"compare", 2},   {"max", 2},           {"min", 2},        {"exp", 1},
        {"ln", 1},        {"log10", 1},         {"power", 2},      {"squareroot", 1},
        {"quantize", 2},  {"rescale", 2},       {"reduce", 1},     {"tointegral", 1},
        {"samequantum", 2}, {"tosci", 1},       {"toeng", 1},      {"apply", 1},
        {"plus", 1},      {"minus", 1}};
    auto a = arity.find(op);
    // An operation missing from the table, or given another number of operands, is skipped;
    // compute relies on this check and does not repeat it.
    if (a == arity.end() || static_cast<int>(ops.size()) != a->second) {
      skip(id, "operation not provided");
      return;
    }
    if (unsupportedRounding_) {
      skip(id, "rounding mode not provided");
      return;
    }
    // Result records must hold the context's precision.
    int32_t room = ctx_.digits;
    // A precision in the hundreds of millions would ask for a record of that size, so the room is
    // capped when the expected result has no more digits than the cap.
    if (room > kMaxRecordDigits) {
      if (countDigits(expected) > kMaxRecordDigits) {
        skip(id, "precision too large to allocate");
        return;
      }
      room = kMaxRecordDigits;
    }
    // Room also covers the longest operand plus one digit: at precision 9, a 20-digit operand
    // raises it to 21.
    for (const auto& o : ops) room = std::max(room, countDigits(unquote(o)) + 1);
    Record result(room);
    Nurvak* res = result.get();
    decContext c = ctx_;
    c.status = 0;
    uint32_t status = 0;
    std::string got;
    const bool conversion = op == "tosci" || op == "toeng" || op == "apply";
    std::unique_ptr<Record> x, y;
    if (!operand(ops[0], x, conversion, status) || (ops.size() > 1 && !operand(ops[1], y, false, status))) {
      skip(id, "operand of a format the library does not provide");
      return;
    }
    // Starts from what converting the operands raised, so a malformed operand shows up among the
    // final conditions.
    c.status = status;
    if (conversion) {
      got = applyText(op, ops[0], x->get(), expected, c);
    } else {
      compute(op, res, x->get(), y ? y->get() : nullptr, c);
      got = resultText(res, expected, c);
    }
    // The conditions must match exactly: one too many fails the case just as a missing one does.
    if (lower(got) == lower(expected) && c.status == expectedStatus) {
      ++counts_.passed;
      return;
    }
    ++counts_.failed;
    std::string operands;
    for (const auto& o : ops) operands += " " + unquote(o);
    printf("FAIL %s %s%s -> expected %s [%s], got %s [%s]\n", id.c_str(), op.c_str(),
           operands.c_str(), expected.c_str(), conditionText(expectedStatus).c_str(), got.c_str(),
           conditionText(c.status).c_str());
  }

  // The buffer grows with the coefficient, and the extra bytes leave room for what the text adds,
  // such as sign, point and exponent. The returned string is a copy, made before buf is released.
  static std::string text(const Nurvak* n, const decContext& c, bool eng) {
    std::vector<char> buf(static_cast<size_t>(n->digits) + 40);
    return eng ? NurvakToEngString(n, buf.data(), &c) : NurvakToString(n, buf.data(), &c);
  }

  std::string resultText(const Nurvak* res, const std::string& expected, decContext& c) {
    if (expected.compare(0, 3, "64#") == 0 || expected.compare(0, 4, "128#") == 0)
      return formatResult(res, expected, c);
    if (!expected.empty() && expected[0] == '#') {
      // 33 characters are "#" and 32 hex digits, a 16-byte image; other lengths are encoded as
      // decimal64 unless the file is a dq one. Encoding adds its conditions to c, so they count
      // for the case.
      if (format_ == 128 || expected.size() == 33) {
        decimal128 d;
        decimal128FromNumber(&d, res, &c);
        return "#" + toHex(d.bytes, 16);
      }
      decimal64 d;
      decimal64FromNumber(&d, res, &c);
      return "#" + toHex(d.bytes, 8);
    }
    return text(res, c, false);
  }

  std::string applyText(const std::string& op, const std::string& tok, Nurvak* x,
                        const std::string& expected, decContext& c) {
    std::string s = unquote(tok);
    if (format_ != 0 && op == "apply") {
      // Text to image under the format's own context, or an image to text.
      if (!s.empty() && s[0] == '#') {
        // A decoded image, re-encoded when an image is expected; a subnormal
        // value is reported as one.
        if (!expected.empty() && expected[0] == '#') return resultText(x, expected, c);
        const bool finite = !(x->bits & NURVAK_SPECIAL);
        const bool zero = x->digits == 1 && x->units[0] == 0;
        // Compares the exponent of the leading digit with the smallest normal one. With emin -383,
        // 1E-398 gives -398 + 1 - 1 = -398 and is subnormal, while 10E-384 gives -384 + 2 - 1 =
        // -383 and is not. Zero and special values are excluded above.
        if (finite && !zero && x->exponent + x->digits - 1 < c.emin) c.status |= DEC_SUBNORMAL;
        return text(x, c, false);
      }
      // operand() has already converted this text under the test's context; its conditions are
      // dropped because the conversion straight into the format below raises its own.
      c.status = 0;
      char buf[64];
      if (format_ == 64) {
        decimal64 d;
        decimal64FromString(&d, s.c_str(), &c);
        if (!expected.empty() && expected[0] == '#') return "#" + toHex(d.bytes, 8);
        return decimal64ToString(&d, buf, &c);
      }
      decimal128 d;
      decimal128FromString(&d, s.c_str(), &c);
      if (!expected.empty() && expected[0] == '#') return "#" + toHex(d.bytes, 16);
      return decimal128ToString(&d, buf, &c);
    }
    // Here x was already converted under the test's precision and rounding by operand(), so only
    // its form of output is left to choose.
    if (!expected.empty() && expected[0] == '#') return resultText(x, expected, c);
    return text(x, c, op == "toeng");
  }

  static void compute(const std::string& op, Nurvak* r, const Nurvak* a, const Nurvak* b, decContext& c) {
    // The names must match runCase's arity table, less tosci, toeng and apply, which applyText
    // handles. A name added only to that table would fall through here and leave the result record
    // zeroed.
    if (op == "abs") NurvakAbs(r, a, &c);
    else if (op == "add") NurvakAdd(r, a, b, &c);
    else if (op == "subtract") NurvakSubtract(r, a, b, &c);
    else if (op == "multiply") NurvakMultiply(r, a, b, &c);
    else if (op == "divide") NurvakDivide(r, a, b, &c);
    else if (op == "divideint") NurvakDivideInteger(r, a, b, &c);
    else if (op == "remainder") NurvakRemainder(r, a, b, &c);
    else if (op == "remaindernear") NurvakRemainderNear(r, a, b, &c);
    else if (op == "compare") NurvakCompare(r, a, b, &c);
    else if (op == "max") NurvakMax(r, a, b, &c);
    else if (op == "min") NurvakMin(r, a, b, &c);
    else if (op == "exp") NurvakExp(r, a, &c);
    else if (op == "ln") NurvakLn(r, a, &c);
    else if (op == "log10") NurvakLog10(r, a, &c);
    else if (op == "power") NurvakPower(r, a, b, &c);
    else if (op == "squareroot") NurvakSquareRoot(r, a, &c);
    else if (op == "quantize") NurvakQuantize(r, a, b, &c);
    else if (op == "rescale") NurvakRescale(r, a, b, &c);
    else if (op == "reduce") NurvakNormalize(r, a, &c);
    else if (op == "tointegral") NurvakToIntegralValue(r, a, &c);
    else if (op == "samequantum") NurvakSameQuantum(r, a, b);
    else if (op == "plus") NurvakPlus(r, a, &c);
    else if (op == "minus") NurvakMinus(r, a, &c);
  }

  Counts& counts_;
  decContext ctx_{};
  bool unsupportedRounding_ = false;
  int format_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Counts counts;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    Runner runner(counts);
    // &= evaluates its right side even when ok is already false, so a file that cannot be opened
    // does not stop the ones after it.
    ok &= runner.runFile(argv[i]);
  }
  printf("%ld passed, %ld failed, %ld skipped\n", counts.passed, counts.failed, counts.skipped);
  // Skipped cases do not affect the exit status, but a run without file arguments counts as a
  // failure.
  return (ok && counts.failed == 0 && argc > 1) ? 0 : 1;
}
