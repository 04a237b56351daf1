// The "@ls" modifier of a layout object: layout values set by name.
#include <cerrno>
#include <cstring>

#include "bidi/engine.hpp"

namespace tqz::bidi {

// Turns a modifier such as "@ls orientation=ltr:rtl, swapping=yes" into layout value records and
// hands them to the object in one call. Keys are looked up in mainTable, whose entry leads to the
// table of names its values may take. Parsing finishes before the object is touched, so a
// malformed modifier sets errno to EINVAL and changes nothing.
struct ValueName {
  std::uint32_t value;
  const char* name;
};

// Value names by key, each list ended by (0, nullptr).
const ValueName orientationTable[] = {{ORIENTATION_LTR, "ltr"},          {ORIENTATION_RTL, "rtl"},
                                      {ORIENTATION_TTBLR, "ttblr"},      {ORIENTATION_TTBRL, "ttbrl"},
                                      {ORIENTATION_CONTEXTUAL, "contextual"}, {0, nullptr}};
const ValueName contextTable[] = {{CONTEXT_LTR, "ltr"}, {CONTEXT_RTL, "rtl"}, {0, nullptr}};
const ValueName typeoftextTable[] = {
    {TEXT_VISUAL, "visual"}, {TEXT_IMPLICIT, "implicit"}, {TEXT_EXPLICIT, "explicit"}, {0, nullptr}};
const ValueName implicitalgTable[] = {{IMPLICIT_BASIC, "basic"}, {IMPLICIT_UCS, "implicit"}, {0, nullptr}};
const ValueName swappingTable[] = {{SWAPPING_YES, "yes"}, {SWAPPING_NO, "no"}, {0, nullptr}};
const ValueName numeralsTable[] = {
    {NUMERALS_NOMINAL, "nominal"}, {NUMERALS_NATIONAL, "national"}, {NUMERALS_CONTEXTUAL, "contextual"}, {0, nullptr}};
const ValueName shapingTable[] = {{TEXT_SHAPED, "shaped"},   {TEXT_NOMINAL, "nominal"}, {TEXT_SHFORM1, "shform1"},
                                  {TEXT_SHFORM2, "shform2"}, {TEXT_SHFORM3, "shform3"}, {TEXT_SHFORM4, "shform4"},
                                  {0, nullptr}};
const ValueName checkmodeTable[] = {{1, "stream"}, {2, "edit"}, {0, nullptr}};
// Stays empty because ParseModifier takes this key's value as free text and never searches the
// list.
const ValueName shapcharsetTable[] = {{0, nullptr}};

struct KeyEntry {
  const char* key;
  std::uint32_t id;
  const ValueName* values;
};
// Order matters, since the first key that the token abbreviates wins: "s" means swapping, "shap"
// means shaping, and shapcharset needs at least "shapc".
const KeyEntry mainTable[] = {
    {"orientation", Orientation, orientationTable}, {"context", Context, contextTable},
    {"typeoftext", TypeOfText, typeoftextTable},     {"implicitalg", ImplicitAlg, implicitalgTable},
    {"swapping", Swapping, swappingTable},           {"numerals", Numerals, numeralsTable},
    {"shaping", TextShaping, shapingTable},          {"checkmode", CheckMode, checkmodeTable},
    {"shapcharset", ShapeCharset, shapcharsetTable},
};

namespace {

constexpr int kMaxEntries = 9;

// The colon counts as a separator too, so it ends a token; ParseModifier looks for it separately
// to find an output value.
bool isSeparator(char c) { return c == ',' || c == '=' || c == ' ' || c == '\t' || c == ':'; }

const char* skipSeparators(const char* p) {
  while (*p && isSeparator(*p)) ++p;
  return p;
}

std::size_t tokenLength(const char* p) {
  std::size_t n = 0;
  while (p[n] && !isSeparator(p[n])) ++n;
  return n;
}

// Accepts any abbreviation, case-sensitively. An empty token would match every name, so callers
// make sure n is not 0.
bool prefixOf(const char* full, const char* token, std::size_t n) {
  return n <= std::strlen(full) && std::strncmp(full, token, n) == 0;
}

// The first match in table order wins, so "shform" gives shform1.
const ValueName* findValue(const ValueName* table, const char* token, std::size_t n) {
  for (; table->name; ++table)
    if (prefixOf(table->name, token, n)) return table;
  return nullptr;
}

}  // namespace

bool ParseModifier(LayoutObjectRec* o, const char* modifier) {
  const char* p = modifier;
  while (*p == ' ' || *p == '\t') ++p;
  if (std::strncmp(p, "@ls", 3) != 0) {
    errno = EINVAL;
    return false;
  }
  p += 3;
  // One record more than the entries, leaving room for the closing record with name 0. The records
  // point into pairs and texts, so those must live until setValues returns.
  LayoutValueRecord records[kMaxEntries + 1] = {};
  LayoutTextDescriptorRec pairs[kMaxEntries] = {};
  char texts[kMaxEntries][15] = {};
  int count = 0;
  // Reading stops after nine entries; whatever follows them is ignored. A repeated key takes a
  // further record.
  while (count < kMaxEntries) {
    p = skipSeparators(p);
    if (!*p) break;
    std::size_t n = tokenLength(p);
    const KeyEntry* key = nullptr;
    for (const KeyEntry& k : mainTable)
      if (prefixOf(k.key, p, n)) {
        key = &k;
        break;
      }
    if (!key) {
      errno = EINVAL;
      return false;
    }
    p = skipSeparators(p + n);
    n = tokenLength(p);
    if (n == 0) {
      errno = EINVAL;
      return false;
    }
    records[count].name = key->id;
    if (key->id == ShapeCharset) {
      // At most 14 characters are kept, so the last byte of the zeroed 15-byte slot still ends the
      // text; p nevertheless skips the whole token.
      const std::size_t keep = n < 14 ? n : 14;
      std::memcpy(texts[count], p, keep);
      records[count].value = texts[count];
      p += n;
    } else {
      const ValueName* in = findValue(key->values, p, n);
      if (!in) {
        errno = EINVAL;
        return false;
      }
      p += n;
      // A single value serves both input and output unless a colon follows.
      pairs[count] = {in->value, in->value};
      // Looks ahead with q so that p stays behind the input value when no colon comes; "ltr:rtl"
      // ends up as in ltr, out rtl.
      const char* q = p;
      while (*q == ' ' || *q == '\t') ++q;
      if (*q == ':') {
        q = skipSeparators(q);
        const std::size_t m = tokenLength(q);
        const ValueName* out = m ? findValue(key->values, q, m) : nullptr;
        if (!out) {
          errno = EINVAL;
          return false;
        }
        pairs[count].out = out->value;
        p = q + m;
      }
      records[count].value = &pairs[count];
    }
    ++count;
  }
  records[count].name = 0;
  int index = 0;
  o->setValues(o, records, &index);  // a refused value leaves the object as it is
  return true;
}

}  // namespace tqz::bidi
