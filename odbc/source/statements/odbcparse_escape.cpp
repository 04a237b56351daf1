// Rewriting of the ODBC escape sequences ({d}, {t}, {ts}, {fn}, {call},
// {?=call}, {escape}, {oj}) into the host's SQL, and the credential mask of
// the statement traces.
#include <cwctype>
#include <string>
#include <vector>

#include "conversions/odbcconv_datetime.hpp"
#include "statements/odbcparse.hpp"

namespace {

using It = OdbcNodeList::iterator;

// Comments count as blanks, so one between fn and the function name does not hide the name.
bool isSkippable(std::uint32_t tokenClass) {
  return tokenClass == sqltoken::kWhitespace || tokenClass == sqltoken::kLineComment ||
         tokenClass == sqltoken::kBlockComment;
}

// The first token at or after `from` that is no whitespace or comment, stopping at `stop`.
It nonBlankFrom(It from, It stop) {
  while (from != stop && isSkippable(from->tokenClass)) ++from;
  return from;
}

std::wstring lower(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

// addUnit must supply the parenthesis that the timestampadd template leaves open: with SQL_TSI_DAY
// and 3, (%1%u becomes (3) days. diffCode takes the place of %c in timestampdiff, here 16.
struct Interval {
  const wchar_t* name;
  const wchar_t* addUnit;
  const wchar_t* diffCode;
};

constexpr Interval kIntervals[] = {
    {L"SQL_TSI_FRAC_SECOND", L") microseconds", L"1"},
    {L"SQL_TSI_SECOND", L") seconds", L"2"},
    {L"SQL_TSI_MINUTE", L") minutes", L"4"},
    {L"SQL_TSI_HOUR", L") hours", L"8"},
    {L"SQL_TSI_DAY", L") days", L"16"},
    {L"SQL_TSI_WEEK", L"*7) days", L"32"},
    {L"SQL_TSI_MONTH", L") months", L"64"},
    {L"SQL_TSI_QUARTER", L"*3) months", L"128"},
    {L"SQL_TSI_YEAR", L") years", L"256"},
};

const Interval* findInterval(const std::wstring& text) {
  for (const Interval& i : kIntervals) {
    if (text == i.name) return &i;
  }
  return nullptr;
}

// The template with the arguments (and the interval rules) in their place.
std::wstring doReplace(const TOKEN_INFO& row, const std::vector<std::wstring>& args) {
  std::wstring out;
  const Interval* interval = args.empty() ? nullptr : findInterval(args[0]);
  for (const wchar_t* p = row.replacement; *p != L'\0'; ++p) {
    if (*p != L'%' || p[1] == L'\0') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == L'u') {
      out += interval != nullptr ? interval->addUnit : L") invalid";
    } else if (*p == L'c') {
      out += interval != nullptr ? interval->diffCode : L"-1";
    } else {
      const std::size_t n = static_cast<std::size_t>(*p - L'0');
      // An index beyond the arguments adds nothing. Inserted text is not scanned again, so a %
      // inside an argument stays as it is.
      if (n < args.size()) out += args[n];
    }
  }
  return out;
}

// The top-level arguments between two parentheses: 0 for none at all.
std::size_t countArguments(It first, It end) {
  std::size_t commas = 0;
  bool any = false;
  long depth = 0;
  for (It it = first; it != end; ++it) {
    if (it->tokenClass == sqltoken::kOpenParen) ++depth;
    if (it->tokenClass == sqltoken::kCloseParen) --depth;
    // Commas inside inner parentheses belong to their argument: a, f(b, c) has one comma at depth
    // 0 and counts as 2.
    if (it->tokenClass == sqltoken::kComma && depth == 0) ++commas;
    if (!isSkippable(it->tokenClass)) any = true;
  }
  return any ? commas + 1 : 0;
}

}  // namespace

// Keeps the first token of each argument and appends the rest to it, so the returned iterators
// stay valid while the other tokens are erased. From ( a + b , c ) the two tokens "a + b" and "c"
// remain.
std::list<It> stripCommas(OdbcNodeList& list, It first, It end) {
  std::list<It> args;
  long depth = 0;
  bool current = false;  // an argument's first token is in args.back()
  bool sawComma = false;
  std::wstring pending;  // whitespace and comments kept only when more of the argument follows
  for (It it = first; it != end;) {
    const std::uint32_t cls = it->tokenClass;
    if (cls == sqltoken::kComma && depth == 0) {
      // A comma with nothing before it still marks an argument; the empty token keeps later
      // arguments at their template positions.
      if (!current) args.push_back(list.insert(it, OdbcSqlNode(L"", 0, sqltoken::kWord)));
      current = false;
      sawComma = true;
      pending.clear();
      it = list.erase(it);
      continue;
    }
    if (cls == sqltoken::kOpenParen) ++depth;
    if (cls == sqltoken::kCloseParen) --depth;
    if (isSkippable(cls)) {
      if (current) pending += it->str();
      it = list.erase(it);
      continue;
    }
    if (!current) {
      args.push_back(it);
      current = true;
      pending.clear();
      ++it;
      continue;
    }
    pending += it->str();
    args.back()->append(pending.c_str(), pending.size() * sizeof(wchar_t));
    pending.clear();
    it = list.erase(it);
  }
  // No comma follows the last argument to trigger the insertion above, so (a,) gets its empty
  // second argument here. Empty parentheses give none, in step with countArguments().
  if (sawComma && !current) args.push_back(list.insert(end, OdbcSqlNode(L"", 0, sqltoken::kWord)));
  return args;
}

void OdbcParser::replaceEscapeSequences() {
  // Open braces waiting for their match: a heap stack, so nesting depth
  // costs memory in proportion to the text and never call-stack depth.
  std::vector<It> opens;
  for (It it = list.begin(); it != list.end();) {
    if (it->tokenClass == sqltoken::kOpenBrace) {
      opens.push_back(it);
      ++it;
    } else if (it->tokenClass == sqltoken::kCloseBrace && !opens.empty()) {
      // The latest open brace pairs with this close, so inner escapes are rewritten before outer
      // ones: in {fn length({fn log(x)})}, length finds the finished ln(x) as its argument.
      const It open = opens.back();
      opens.pop_back();
      // Rewriting erases tokens only between the two braces, so next and the braces still on the
      // stack stay valid.
      const It next = std::next(it);
      mangleThisEscapeSequence(open, it);
      it = next;
    } else {
      ++it;
    }
  }
}

void OdbcParser::mangleThisEscapeSequence(It open, It close) {
  // The braces become blanks and are not erased, so both iterators still serve as bounds and the
  // words on either side stay apart. This happens for an unknown keyword too.
  open->setText(L" ");
  open->tokenClass = sqltoken::kWhitespace;
  close->setText(L" ");
  close->tokenClass = sqltoken::kWhitespace;
  rewriteKeyword(open, close);
}

void OdbcParser::rewriteKeyword(It open, It close) {
  const It keyword = nonBlankFrom(std::next(open), close);
  if (keyword == close) return;
  const TOKEN_INFO* row = identifyToken(keyword->text(), keyword->bytes(), escape_rep_info, escapeRepInfoRows);
  if (row == nullptr) return;
  switch (row->id) {
    case 28:  // d
    case 29:  // t
    case 34:  // oj
      list.erase(keyword);
      break;
    case 30: {  // ts
      const It literal = nonBlankFrom(list.erase(keyword), close);
      if (literal != close && literal->tokenClass == sqltoken::kQuoted) rewriteTimestamp(literal);
      break;
    }
    case 31:  // fn
      rewriteFunction(list.erase(keyword), close);
      break;
    case 13:  // call
      removeParameterVariables(keyword, close);
      break;
    case sqltoken::kReturnMarker: {  // ?=call
      // The marker becomes a blank of value / sizeof(wchar_t) = 1 character, and its new class
      // lets identifyThatSql() set kReturnValue.
      keyword->setText(std::wstring(row->replacement, row->value / sizeof(wchar_t)));
      keyword->tokenClass = row->id;
      const It equals = nonBlankFrom(std::next(keyword), close);
      if (equals != close && equals->tokenClass == sqltoken::kEquals) list.erase(equals);
      removeParameterVariables(keyword, close);
      break;
    }
    default:  // escape: the keyword stays
      break;
  }
}

// Turns named arguments into plain ones by erasing the name and the equals sign: p(a=?, b=?)
// becomes p(?, ?). from is the call keyword or, for {?=call}, the marker before it, which is why a
// call found next is stepped over.
void OdbcParser::removeParameterVariables(It from, It close) {
  It name = nonBlankFrom(std::next(from), close);
  if (name != close && name->tokenClass == sqltoken::kWord && lower(name->str()) == L"call") {
    name = nonBlankFrom(std::next(name), close);
  }
  if (name == close || name->tokenClass != sqltoken::kWord) return;
  const It paren = nonBlankFrom(std::next(name), close);
  if (paren == close || paren->tokenClass != sqltoken::kOpenParen) return;
  It it = nonBlankFrom(std::next(paren), close);
  while (it != close && it->tokenClass != sqltoken::kCloseParen) {
    const It after = nonBlankFrom(std::next(it), close);
    if (after != close && after->tokenClass == sqltoken::kEquals) {
      // Found before the two erasures, since they invalidate it and after.
      const It next = nonBlankFrom(std::next(after), close);
      list.erase(it);
      list.erase(after);
      it = next;
    } else {
      it = after;
    }
  }
}

void OdbcParser::rewriteFunction(It from, It close) {
  const It name = nonBlankFrom(from, close);
  if (name == close || name->tokenClass != sqltoken::kWord) return;
  const TOKEN_INFO* row = identifyToken(name->text(), name->bytes(), function_rep_info, list.scalarFunctionLimit());
  if (row == nullptr) return;
  const It paren = nonBlankFrom(std::next(name), close);
  if (paren == close || paren->tokenClass != sqltoken::kOpenParen) return;
  It closeParen = close;
  long depth = 0;
  for (It it = paren; it != close; ++it) {
    if (it->tokenClass == sqltoken::kOpenParen) ++depth;
    if (it->tokenClass == sqltoken::kCloseParen && --depth == 0) {
      closeParen = it;
      break;
    }
  }
  if (closeParen == close) return;
  // A call with the wrong number of arguments goes to the host as written,
  // which refuses it, rather than as a template that would read other text.
  if (countArguments(std::next(paren), closeParen) != row->value) return;
  // The list changes from here on, so every reason to leave the call as written is tested above.
  // Blanks and commas are gone afterwards; erasing the arguments and both parentheses leaves the
  // name token to carry the result.
  const std::list<It> args = stripCommas(list, std::next(paren), closeParen);
  std::vector<std::wstring> texts;
  for (const It& a : args) texts.push_back(a->str());
  for (const It& a : args) list.erase(a);
  list.erase(paren);
  list.erase(closeParen);
  name->setText(doReplace(*row, texts));
  name->tokenClass = row->id;
}

void OdbcParser::rewriteTimestamp(It literal) {
  // This refers to the token's own text, so setText() has to wait until the reading is done.
  const std::wstring& quoted = literal->str();
  std::string inner;
  // The closing quote is dropped only if it matches the opening one: '2024-01-02 03:04:05' has 21
  // characters, last is 20 and inner gets 19.
  const std::size_t last = quoted.size() >= 2 && quoted.back() == quoted.front() ? quoted.size() - 1 : quoted.size();
  for (std::size_t i = 1; i < last; ++i) {
    const wchar_t c = quoted[i];
    inner += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
  }
  char host[odbcconv::kTimestampTextSize] = {};
  // One more than the literal's length, for the terminator: level 72 gives 33 and copies 32
  // characters, level 71 gives 27 and copies 26.
  const std::size_t size = serverLevel_ > 71 ? 33 : 27;
  odbcconv::convCharToTimestamp(inner.data(), host, inner.size(), size);
  std::wstring out = L"'";
  for (std::size_t i = 0; i + 1 < size; ++i) out += static_cast<wchar_t>(static_cast<unsigned char>(host[i]));
  out += L"'";
  literal->setText(out);
}

std::wstring maskStatementCredentials(const wchar_t* text, std::size_t bytes) {
  OdbcNodeList list;
  // Whitespace is not collapsed and no OdbcParser is involved, so the trace keeps the statement's
  // own layout and escapes.
  list.tokenize(text, bytes, false);
  auto mask = [&](It at) {
    if (at != list.end() && at->tokenClass != sqltoken::kMarker) at->setText(L"****");
  };
  const It first = list.firstUToken();
  const bool connect = first != list.end() && [&] {
    const TOKEN_INFO* row = identifyToken(first->text(), first->bytes(), tokeninfo, tokeninfoRows);
    return row != nullptr && row->value == sqlkind::kConnect;
  }();
  for (It it = list.begin(); it != list.end(); ++it) {
    if (it->tokenClass != sqltoken::kWord) continue;
    const std::wstring word = lower(it->str());
    // password counts in any statement, using only where the first word has the kConnect kind:
    // CONNECT TO d USER u USING p ends in USING ****. An equals sign before the value is stepped
    // over.
    if (word == L"password" || (connect && word == L"using")) {
      It value = list.nextNonwhitespace(it);
      if (value != list.end() && value->tokenClass == sqltoken::kEquals) value = list.nextNonwhitespace(value);
      mask(value);
    }
  }
  return list.joined();
}
