// The parser's word tables, its construction and the statement's kind and
// flags from its words.
#include "statements/odbcparse.hpp"

#include <cwctype>

#include "connection/odbcconn.hpp"

namespace {

// The tables hold lengths in bytes to match OdbcSqlNode::bytes(); with 4-byte wide characters B(4)
// is 16.
constexpr std::uint32_t B(std::size_t chars) { return static_cast<std::uint32_t>(chars * sizeof(wchar_t)); }

std::wstring lower(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

// The end test comes first, so callers may pass the result of a token search unchecked.
bool wordIs(OdbcNodeList& list, OdbcNodeList::iterator it, const wchar_t* word) {
  return it != list.end() && lower(it->str()) == word;
}

// The word before the first "values" is "rows" (a block INSERT or MERGE).
bool rowsBeforeValues(OdbcNodeList& list) {
  for (auto it = list.firstUToken(); it != list.end(); it = list.nextUToken(it)) {
    // The first values decides and ends the search: INSERT INTO t ? ROWS VALUES (?) gives true,
    // while a rows that comes later is not seen.
    if (lower(it->str()) == L"values") return wordIs(list, list.prevUToken(it), L"rows");
  }
  return false;
}

// Looks for the pair among word tokens, so blanks, comments and punctuation between the two do not
// count. A first word with another follower does not end the search.
bool wordPair(OdbcNodeList& list, const wchar_t* first, const wchar_t* second) {
  for (auto it = list.firstUToken(); it != list.end(); it = list.nextUToken(it)) {
    if (lower(it->str()) == first && wordIs(list, list.nextUToken(it), second)) return true;
  }
  return false;
}

}  // namespace

// Words that can start a statement; value is the statement kind. identifyThatSql() tests for id
// 24, so the SET row must keep that id.
const TOKEN_INFO tokeninfo[] = {
    {L"call", B(4), nullptr, sqlkind::kCall, 13},
    {L"connect", B(7), nullptr, sqlkind::kConnect, 14},
    {L"connection", B(10), nullptr, sqlkind::kConnect, 15},
    {L"create", B(6), nullptr, sqlkind::kCreate, 16},
    {L"declare", B(7), nullptr, sqlkind::kDeclare, 17},
    {L"delete", B(6), nullptr, sqlkind::kDelete, 18},
    {L"disconnect", B(10), nullptr, sqlkind::kDisconnect, 19},
    {L"drop", B(4), nullptr, sqlkind::kDrop, 20},
    {L"insert", B(6), nullptr, sqlkind::kInsert, 21},
    {L"release", B(7), nullptr, sqlkind::kDisconnect, 22},
    {L"select", B(6), nullptr, sqlkind::kSelect, 23},
    {L"set", B(3), nullptr, sqlkind::kOther, 24},
    {L"update", B(6), nullptr, sqlkind::kUpdate, 25},
    {L"with", B(4), nullptr, sqlkind::kSelect, 26},
    {L"values", B(6), nullptr, sqlkind::kSelect, 37},
    {L"merge", B(5), nullptr, sqlkind::kMerge, 27},
};
const std::size_t tokeninfoRows = sizeof tokeninfo / sizeof tokeninfo[0];

// Keywords that follow an open brace; rewriteKeyword() switches on the id. Only the ? row has a
// replacement, and its value is that text's length in bytes.
const TOKEN_INFO escape_rep_info[] = {
    {L"d", B(1), nullptr, 0, 28},
    {L"t", B(1), nullptr, 0, 29},
    {L"ts", B(2), nullptr, 0, 30},
    {L"fn", B(2), nullptr, 0, 31},
    {L"call", B(4), nullptr, 0, 13},
    {L"?", B(1), L" ", B(1), sqltoken::kReturnMarker},
    {L"escape", B(6), nullptr, 0, 33},
    {L"oj", B(2), nullptr, 0, 34},
};
const std::size_t escapeRepInfoRows = sizeof escape_rep_info / sizeof escape_rep_info[0];

// Here value is the number of arguments a call must have, which rewriteFunction() checks before it
// uses the template.
const TOKEN_INFO function_rep_info[] = {
    {L"length", B(6), L"length(strip(%0, t))", 1, 35},
    {L"log", B(3), L"ln(%0)", 1, 36},
    {L"current_date", B(12), L"current_date", 0, 38},
    {L"current_time", B(12), L"current_time", 0, 39},
    {L"current_timestamp", B(17), L"current_timestamp", 0, 40},
    {L"timestampadd", B(12), L"timestamp(%2) + (%1%u", 3, 41},
    {L"timestampdiff", B(13), L"timestampdiff(%c, char(timestamp(%2) - timestamp(%1)))", 3, 42},
};
const std::size_t functionRepInfoRows = sizeof function_rep_info / sizeof function_rep_info[0];

const TOKEN_INFO* identifyToken(const wchar_t* word, std::size_t bytes, const TOKEN_INFO* table, std::size_t rows) {
  if (word == nullptr || table == nullptr) return nullptr;
  const std::wstring low = lower(std::wstring(word, bytes / sizeof(wchar_t)));
  for (std::size_t i = 0; i < rows; ++i) {
    if (table[i].wordBytes == bytes && low == table[i].word) return &table[i];
  }
  return nullptr;
}

OdbcParser::OdbcParser(const wchar_t* text, std::size_t bytes, const CONNECT_INFO& connection)
    : OdbcParser(text, bytes, connection.serverLevel) {}

OdbcParser::OdbcParser(const wchar_t* text, std::size_t bytes, std::uint8_t serverLevel) : serverLevel_(serverLevel) {
  // The order matters: escapes are rewritten over the finished token list, and rewriteFunction()
  // takes its row limit from the list, so the limit is set before the rewriting.
  list.tokenize(text, bytes);
  list.setScalarFunctionList(static_cast<std::uint32_t>(functionRepInfoRows));
  replaceEscapeSequences();
}

std::uint32_t OdbcParser::identifyThatSql() {
  flags = 0;
  statementKind = sqlkind::kOther;
  auto first = list.firstUToken();
  if (first == list.end()) return statementKind;
  const TOKEN_INFO* row = identifyToken(first->text(), first->bytes(), tokeninfo, tokeninfoRows);
  // SET CONNECTION becomes kConnect through its second word, while SET before a word that is not
  // in the table ends as kOther.
  if (row != nullptr && row->id == 24) {  // SET: the statement's word comes next
    first = list.nextUToken(first);
    row = first == list.end() ? nullptr : identifyToken(first->text(), first->bytes(), tokeninfo, tokeninfoRows);
  }
  if (row == nullptr) return statementKind;
  statementKind = row->value;
  // The constructor has already given the ? of {?=call p} this class. It is no word token, so the
  // first word is call and the result is kCall with kReturnValue.
  for (const OdbcSqlNode& node : list) {
    if (node.tokenClass == sqltoken::kReturnMarker) flags |= sqlflag::kReturnValue;
  }
  switch (statementKind) {
    case sqlkind::kInsert:
      for (auto it = list.firstUToken(); it != list.end(); it = list.nextUToken(it)) {
        if (lower(it->str()) == L"select") {
          flags |= sqlflag::kInsertWithSelect;
          break;
        }
      }
      if (rowsBeforeValues(list)) flags |= sqlflag::kBlockInsert;
      break;
    case sqlkind::kSelect: {
      // Steps back from the last word, testing for end() before each further step; wordIs() then
      // rejects a missing word.
      const auto last = list.lastUToken();
      const auto before = last == list.end() ? last : list.prevUToken(last);
      const auto third = before == list.end() ? before : list.prevUToken(before);
      if (wordIs(list, last, L"only") && (wordIs(list, before, L"fetch") || wordIs(list, before, L"read")) &&
          wordIs(list, third, L"for")) {
        flags |= sqlflag::kReadOnly;
        break;
      }
      // Reached only when the statement does not end in FOR FETCH ONLY or FOR READ ONLY, so
      // kReadOnly and kForUpdate are not set together.
      if (wordPair(list, L"for", L"update")) flags |= sqlflag::kForUpdate;
      break;
    }
    case sqlkind::kDisconnect:
      // RELEASE shares the kind of DISCONNECT in the table, so the next word has to tell RELEASE
      // SAVEPOINT apart.
      if (wordIs(list, list.nextUToken(first), L"savepoint")) statementKind = sqlkind::kReleaseSavepoint;
      break;
    case sqlkind::kMerge:
      if (rowsBeforeValues(list)) flags |= sqlflag::kBlockMerge;
      break;
    case sqlkind::kUpdate:
    case sqlkind::kDelete:
      if (wordPair(list, L"current", L"of")) flags |= sqlflag::kPositioned;
      break;
    default:
      break;
  }
  return statementKind;
}
