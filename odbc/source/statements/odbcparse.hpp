#pragma once
// The SQL text parser: the application's wide SQL text cut into tokens, its
// ODBC escape sequences rewritten into the host's SQL, the tokens joined back
// into the text that is sent, and the statement's kind and flags worked out
// from its words. Everything here is pure code over the text; nothing is
// sized by the input but the tokens themselves (escapes, comments and
// parentheses nest by counters and a heap stack, never by recursion).
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

class CONNECT_INFO;

// Token classes of the tokenizer; escape rewriting gives some tokens the id
// of their table row instead (13 and above).
namespace sqltoken {
constexpr std::uint32_t kWord = 0;
constexpr std::uint32_t kWhitespace = 1;
constexpr std::uint32_t kLineComment = 2;
constexpr std::uint32_t kBlockComment = 3;
constexpr std::uint32_t kQuoted = 4;
constexpr std::uint32_t kOpenBrace = 5;
constexpr std::uint32_t kCloseBrace = 6;
constexpr std::uint32_t kOpenParen = 7;
constexpr std::uint32_t kCloseParen = 8;
constexpr std::uint32_t kComma = 9;
constexpr std::uint32_t kStar = 10;
constexpr std::uint32_t kMarker = 11;
constexpr std::uint32_t kEquals = 12;
constexpr std::uint32_t kReturnMarker = 32;  // the ? of a {?=call ...} escape
}  // namespace sqltoken

// Statement kinds the parser gives (the statement carries them).
namespace sqlkind {
constexpr std::uint32_t kOther = 0;
constexpr std::uint32_t kCall = 7;
constexpr std::uint32_t kDelete = 19;
constexpr std::uint32_t kDrop = 32;
constexpr std::uint32_t kInsert = 50;
constexpr std::uint32_t kCreate = 77;
constexpr std::uint32_t kUpdate = 82;
constexpr std::uint32_t kSelect = 85;
constexpr std::uint32_t kConnect = 201;
constexpr std::uint32_t kDisconnect = 202;
constexpr std::uint32_t kDeclare = 203;
constexpr std::uint32_t kReleaseSavepoint = 204;
constexpr std::uint32_t kMerge = 205;
}  // namespace sqlkind

// Bits of the parser's flag word.
namespace sqlflag {
constexpr std::uint32_t kReadOnly = 0x01;
constexpr std::uint32_t kInsertWithSelect = 0x02;
constexpr std::uint32_t kBlockInsert = 0x04;
constexpr std::uint32_t kPositioned = 0x08;
constexpr std::uint32_t kReturnValue = 0x10;
constexpr std::uint32_t kForUpdate = 0x20;
constexpr std::uint32_t kBlockMerge = 0x40;
}  // namespace sqlflag

// One row of a word table: the word (small letters) and its length in
// bytes, the replacement (text, or a function's template), the replacement's
// length in bytes, argument count or statement kind, and the token id.
struct TOKEN_INFO {
  const wchar_t* word;
  std::uint32_t wordBytes;
  const wchar_t* replacement;
  std::uint32_t value;
  std::uint32_t id;
};

extern const TOKEN_INFO tokeninfo[];
extern const std::size_t tokeninfoRows;
extern const TOKEN_INFO escape_rep_info[];
extern const std::size_t escapeRepInfoRows;
// A template is text with %0, %1, %2 for the arguments, %u for the
// timestampadd unit text of the first argument and %c for its timestampdiff code.
extern const TOKEN_INFO function_rep_info[];
extern const std::size_t functionRepInfoRows;

// The first row whose word has the same length in bytes and the same text as
// the lower-cased word, or null.
const TOKEN_INFO* identifyToken(const wchar_t* word, std::size_t bytes, const TOKEN_INFO* table, std::size_t rows);

class OdbcSqlNode {
 public:
  OdbcSqlNode(const wchar_t* text, std::size_t bytes, std::uint32_t tokenClass);
  void append(const wchar_t* more, std::size_t bytes);
  const wchar_t* text() const { return text_.c_str(); }
  std::size_t bytes() const { return text_.size() * sizeof(wchar_t); }
  const std::wstring& str() const { return text_; }
  void setText(const std::wstring& text) { text_ = text; }

  std::uint32_t tokenClass;

 private:
  std::wstring text_;
};

class OdbcNodeList {
 public:
  using iterator = std::list<OdbcSqlNode>::iterator;
  using const_iterator = std::list<OdbcSqlNode>::const_iterator;

  // Cuts the wide text (bytes / 4 characters) into tokens; collapse false
  // keeps every whitespace character as it stands.
  void tokenize(const wchar_t* text, std::size_t bytes, bool collapse = true);
  // The token texts joined into buffer (bytes long), NUL-terminated; the
  // last character of the buffer is kept for the terminator. Returns the
  // bytes written before the terminator; nothing is written into a buffer
  // too small for a terminator.
  std::size_t coughUpString(wchar_t* buffer, std::size_t bytes) const;
  std::wstring joined() const;

  std::size_t tokenCount() const { return nodes_.size(); }
  std::size_t totalBytes() const;
  std::uint32_t markerCount() const { return markers_; }
  std::uint32_t scalarFunctionLimit() const { return scalarLimit_; }
  void setScalarFunctionList(std::uint32_t rows);

  iterator begin() { return nodes_.begin(); }
  iterator end() { return nodes_.end(); }
  const_iterator begin() const { return nodes_.begin(); }
  const_iterator end() const { return nodes_.end(); }

  // Word tokens only (class 0); end() when there is none.
  iterator firstUToken();
  iterator lastUToken();
  iterator nextUToken(iterator from);
  iterator prevUToken(iterator from);
  // Skipping whitespace and comments (classes 1 to 3).
  iterator firstNonwhitespace();
  iterator nextNonwhitespace(iterator from);

  iterator erase(iterator at) { return nodes_.erase(at); }
  iterator insert(iterator before, OdbcSqlNode node) { return nodes_.insert(before, std::move(node)); }

 private:
  void push(const wchar_t* text, std::size_t chars, std::uint32_t tokenClass);

  std::list<OdbcSqlNode> nodes_;
  std::uint32_t markers_ = 0;
  std::uint32_t scalarLimit_ = 7;
  bool collapse_ = true;
};

class OdbcParser {
 public:
  // Tokenizes the text and rewrites every escape sequence; a {ts} literal
  // takes the host's 32-character form above server level 71, else 26.
  OdbcParser(const wchar_t* text, std::size_t bytes, const CONNECT_INFO& connection);
  OdbcParser(const wchar_t* text, std::size_t bytes, std::uint8_t serverLevel);
  ~OdbcParser() = default;
  OdbcParser(const OdbcParser&) = delete;
  OdbcParser& operator=(const OdbcParser&) = delete;

  // The statement kind; sets the flags.
  std::uint32_t identifyThatSql();

  std::uint32_t flags = 0;
  std::uint32_t statementKind = 0;
  OdbcNodeList list;

 private:
  void replaceEscapeSequences();
  void mangleThisEscapeSequence(OdbcNodeList::iterator open, OdbcNodeList::iterator close);
  void rewriteKeyword(OdbcNodeList::iterator open, OdbcNodeList::iterator close);
  void removeParameterVariables(OdbcNodeList::iterator from, OdbcNodeList::iterator close);
  void rewriteFunction(OdbcNodeList::iterator from, OdbcNodeList::iterator close);
  void rewriteTimestamp(OdbcNodeList::iterator literal);

  std::uint8_t serverLevel_ = 0;
};

// Joins each top-level argument of [first, end) into one token (its leading
// and trailing whitespace and comments dropped) and removes the separating
// commas; the argument tokens, in order.
std::list<OdbcNodeList::iterator> stripCommas(OdbcNodeList& list, OdbcNodeList::iterator first,
                                              OdbcNodeList::iterator end);

// The statement text as the statement traces show it: the value after USING
// of a CONNECT statement and the value of any PASSWORD clause as ****.
std::wstring maskStatementCredentials(const wchar_t* text, std::size_t bytes);
