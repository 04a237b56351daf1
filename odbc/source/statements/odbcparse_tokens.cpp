// The parser's tokens: the node list, the tokenizer and the joining of the
// tokens back into one text.
#include <cstring>
#include <cwctype>

#include "statements/odbcparse.hpp"

namespace {

// Cuts a statement's wide text into a list of classed nodes, finds nodes by class and joins them
// back into one text. tokenize walks the text once and hands each piece to push, which appends a
// node and may switch the collapsing of blanks off midway. The UToken walkers stop at plain words
// alone, the Nonwhitespace ones at whatever is neither blank nor comment, and all of them return
// end() when nothing is found. Sizes come in as bytes, and dividing by sizeof(wchar_t) drops a
// partial last character.
bool isSpace(wchar_t c) { return c == L' ' || std::iswspace(static_cast<wint_t>(c)) != 0; }

std::uint32_t singleCharClass(wchar_t c) {
  switch (c) {
    case L'{': return sqltoken::kOpenBrace;
    case L'}': return sqltoken::kCloseBrace;
    case L'(': return sqltoken::kOpenParen;
    case L')': return sqltoken::kCloseParen;
    case L',': return sqltoken::kComma;
    case L'*': return sqltoken::kStar;
    case L'?': return sqltoken::kMarker;
    case L'=': return sqltoken::kEquals;
    default: return sqltoken::kWord;
  }
}

bool isSkippable(std::uint32_t tokenClass) {
  return tokenClass == sqltoken::kWhitespace || tokenClass == sqltoken::kLineComment ||
         tokenClass == sqltoken::kBlockComment;
}

}  // namespace

OdbcSqlNode::OdbcSqlNode(const wchar_t* text, std::size_t bytes, std::uint32_t cls)
    : tokenClass(cls), text_(text == nullptr ? std::wstring() : std::wstring(text, bytes / sizeof(wchar_t))) {}

void OdbcSqlNode::append(const wchar_t* more, std::size_t bytes) {
  if (more != nullptr) text_.append(more, bytes / sizeof(wchar_t));
}

void OdbcNodeList::setScalarFunctionList(std::uint32_t rows) {
  scalarLimit_ = rows < functionRepInfoRows ? rows : static_cast<std::uint32_t>(functionRepInfoRows);
}

std::size_t OdbcNodeList::totalBytes() const {
  std::size_t total = 0;
  for (const OdbcSqlNode& n : nodes_) total += n.bytes();
  return total;
}

void OdbcNodeList::push(const wchar_t* text, std::size_t chars, std::uint32_t tokenClass) {
  nodes_.emplace_back(text, chars * sizeof(wchar_t), tokenClass);
  if (tokenClass != sqltoken::kWord || !collapse_) return;
  // A CREATE statement (a procedure's body above all) keeps its line breaks
  // and indentation: the first word is found among the first three tokens.
  const std::size_t n = nodes_.size();
  // The node looked at is two before the word just pushed: the one ahead of the blank between
  // them. For "CREATE PROCEDURE" the second word makes n 3, so index 0 is read; with a leading
  // blank n is 4 and index 1 is read.
  if (n < 3 || n > 5) return;
  auto it = nodes_.begin();
  std::advance(it, static_cast<long>(n - 3));
  if (it->str() == L"CREATE" || it->str() == L"create") collapse_ = false;
}

// Appends to nodes_ and markers_ without clearing either, so a second call adds to the first one's
// tokens.
void OdbcNodeList::tokenize(const wchar_t* text, std::size_t bytes, bool collapse) {
  collapse_ = collapse;
  if (text == nullptr) return;
  const std::size_t n = bytes / sizeof(wchar_t);
  std::size_t word = n;  // start of the word being gathered, n when none
  // With no word open, word equals n and at is never greater, so nothing is pushed. Each branch
  // that starts another token calls this first, which keeps the nodes in text order.
  auto endWord = [&](std::size_t at) {
    if (word < at) push(text + word, at - word, sqltoken::kWord);
    word = n;
  };
  std::size_t i = 0;
  while (i < n) {
    const wchar_t c = text[i];
    if (isSpace(c)) {
      endWord(i);
      // Read afresh at each run of blanks, since the endWord just above may have pushed the word
      // that clears collapse_. In "CREATE  PROCEDURE\n  P" the first run becomes one blank, while
      // the newline and both blanks after PROCEDURE are kept one by one.
      if (collapse_) {
        std::size_t j = i;
        while (j < n && isSpace(text[j])) ++j;
        push(L" ", 1, sqltoken::kWhitespace);
        i = j;
      } else {
        push(text + i, 1, sqltoken::kWhitespace);
        ++i;
      }
      continue;
    }
    if (c == L'\'' || c == L'"') {
      endWord(i);
      std::size_t j = i + 1;
      while (j < n) {
        if (text[j] == c) {
          // A doubled quote is part of the text, so 'it''s' is one token of seven characters. A
          // quote that is never closed takes the rest of the text.
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      push(text + i, j - i, sqltoken::kQuoted);
      i = j;
      continue;
    }
    // Tested after the quotes, so two dashes inside a literal do not start a comment.
    if (c == L'-' && i + 1 < n && text[i + 1] == L'-') {
      endWord(i);
      std::size_t j = i + 2;
      while (j < n && text[j] != L'\n') ++j;
      if (j < n) ++j;  // the newline belongs to the comment
      push(text + i, j - i, sqltoken::kLineComment);
      i = j;
      continue;
    }
    if (c == L'/' && i + 1 < n && text[i + 1] == L'*') {
      endWord(i);
      std::size_t depth = 1;
      std::size_t j = i + 2;
      while (j < n && depth > 0) {
        if (text[j] == L'/' && j + 1 < n && text[j + 1] == L'*') {
          ++depth;
          j += 2;
        } else if (text[j] == L'*' && j + 1 < n && text[j + 1] == L'/') {
          --depth;
          j += 2;
        } else {
          ++j;
        }
      }
      push(text + i, j - i, sqltoken::kBlockComment);
      i = j;
      continue;
    }
    const std::uint32_t single = singleCharClass(c);
    if (single != sqltoken::kWord) {
      endWord(i);
      // Quoted text and comments were consumed above, so a question mark in them is not counted:
      // "A = '?' AND B = ?" gives one marker.
      if (single == sqltoken::kMarker) ++markers_;
      push(text + i, 1, single);
      ++i;
      continue;
    }
    // Whatever no branch above takes extends the word, a period or a lone dash included, so
    // MYLIB.T1 is a single token.
    if (word == n) word = i;
    ++i;
  }
  endWord(n);
}

// Copies what fits and ends it with a null; the bytes returned leave that null out. A buffer of
// five characters given "SELECT" receives "SELE" and the result counts four. A null buffer, or one
// too small for a single character, is left untouched and gives 0.
std::size_t OdbcNodeList::coughUpString(wchar_t* buffer, std::size_t bytes) const {
  const std::size_t capacity = bytes / sizeof(wchar_t);
  if (buffer == nullptr || capacity == 0) return 0;
  const std::size_t room = capacity - 1;
  std::size_t used = 0;
  for (const OdbcSqlNode& node : nodes_) {
    const std::size_t chars = node.str().size();
    const std::size_t take = chars < room - used ? chars : room - used;
    if (take > 0) std::wmemcpy(buffer + used, node.text(), take);
    used += take;
    if (used == room) break;
  }
  buffer[used] = L'\0';
  return used * sizeof(wchar_t);
}

std::wstring OdbcNodeList::joined() const {
  std::wstring out;
  out.reserve(totalBytes() / sizeof(wchar_t));
  for (const OdbcSqlNode& node : nodes_) out += node.str();
  return out;
}

OdbcNodeList::iterator OdbcNodeList::firstUToken() {
  for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
    if (it->tokenClass == sqltoken::kWord) return it;
  }
  return nodes_.end();
}

OdbcNodeList::iterator OdbcNodeList::lastUToken() {
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    // The base of a reverse iterator stands one past its element, so one step back gives the node
    // just tested.
    if (it->tokenClass == sqltoken::kWord) return std::prev(it.base());
  }
  return nodes_.end();
}

OdbcNodeList::iterator OdbcNodeList::nextUToken(iterator from) {
  if (from == nodes_.end()) return from;
  for (auto it = std::next(from); it != nodes_.end(); ++it) {
    if (it->tokenClass == sqltoken::kWord) return it;
  }
  return nodes_.end();
}

// Also accepts end(), from which the search starts at the last node; the node passed in is itself
// never returned.
OdbcNodeList::iterator OdbcNodeList::prevUToken(iterator from) {
  while (from != nodes_.begin()) {
    --from;
    if (from->tokenClass == sqltoken::kWord) return from;
  }
  return nodes_.end();
}

OdbcNodeList::iterator OdbcNodeList::firstNonwhitespace() {
  for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
    if (!isSkippable(it->tokenClass)) return it;
  }
  return nodes_.end();
}

OdbcNodeList::iterator OdbcNodeList::nextNonwhitespace(iterator from) {
  if (from == nodes_.end()) return from;
  for (auto it = std::next(from); it != nodes_.end(); ++it) {
    if (!isSkippable(it->tokenClass)) return it;
  }
  return nodes_.end();
}
