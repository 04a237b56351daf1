/*
 * Checks the keyword classes that keep settings under a component. A selector text is mapped to a
 * target, comma lists are split and joined, and a list is stored as one string that is read,
 * extended and cleared through the same keyword. PiBbProduct is checked for its fixed target,
 * scope and volatility.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"
#include "base/settings/PiBbProduct.hpp"
#include "settings_test_util.hpp"

namespace {

// Scope 2 is the one whose key path ends in the component name.
constexpr TQZCF_SCOPE kComponent = static_cast<TQZCF_SCOPE>(2);

TEST(Keyword, SelectorsChooseTheTarget) {
  struct {
    const char* selector;
    TQZCF_TARGET target;
    const char* reported;
  } cases[] = {
      {">>CURUSER", TQZCF_TARGET_CURRENT_USER, ">>CURUSER"},
      {">>ALLUSERS", TQZCF_TARGET_ALL_USERS, ">>ALLUSERS"},
      {">>ALLUSERSWR", TQZCF_TARGET_ALL_USERS_WRITABLE, ">>ALLUSERSWR"},
      {">>allusers", TQZCF_TARGET_CURRENT_USER, ">>CURUSER"},  // exact spelling only
      {"other", TQZCF_TARGET_CURRENT_USER, ">>CURUSER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    // The last argument is a plain number where 0 means non-volatile and 1 volatile.
    PiBbIdentifierBasedKeyWord k(PiNlString(""), PiNlString("C"), PiNlString(c.selector), kComponent, 0);
    EXPECT_EQ(k.getTarget(), c.target);
    EXPECT_EQ(k.appliesTo(), c.reported);
    EXPECT_EQ(k.getScope(), kComponent);
    EXPECT_EQ(k.getVolatility(), TQZCF_NON_VOLATILE);
  }
  PiBbIdentifierBasedKeyWord k(PiNlString(""), PiNlString("C"), PiNlString(">>ALLUSERS"), TQZCF_SCOPE_OBJECT, 1);
  EXPECT_EQ(k.getScope(), TQZCF_SCOPE_ROOT);
  EXPECT_EQ(k.getVolatility(), TQZCF_VOLATILE);
  // An unknown selector changes nothing on an existing keyword, whereas the constructor falls back
  // to the current user.
  k.appliesTo(PiNlString(">>allusers"));
  EXPECT_EQ(k.getTarget(), TQZCF_TARGET_ALL_USERS);
  k.appliesTo(PiNlString(">>CURUSER"));
  // The name is set after the selector has returned the target to the current user, the target
  // that a user name redirects.
  k.setHKUUserName("someone");
  EXPECT_EQ(k.appliesTo(), ">>ALLUSERSWR");  // the named user's tree
}

TEST(Keyword, CommaListsSplitAsWritten) {
  struct {
    const char* list;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},           {"A", {"A"}},           {"A,B", {"A", "B"}},
      {"A,,B", {"A", "", "B"}}, {",A", {"", "A"}}, {"A,", {"A", ""}},
      {"A,B,", {"A", "B", ""}}, {" A , B", {" A ", " B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // The stale entry shows that the list is emptied before it is filled. Each comma separates two
    // items, blanks are kept, and only the empty text yields no item at all.
    std::vector<PiNlString> got{PiNlString("stale")};
    PiBbIdentifierBasedKeyWord::commalistToStringlist(c.list, got);
    ASSERT_EQ(got.size(), c.items.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.items[i]);
    std::vector<PiNlWString> wide;
    PiBbIdentifierBasedKeyWord::commalistToStringlistW(PiNlString::other(c.list), wide);
    EXPECT_EQ(wide.size(), c.items.size());
  }
}

TEST(Keyword, ListsAreStoredAsOneString) {
  PiBbIdentifierBasedKeyWord k(PiNlString(""), PiNlString("Lists"), TQZCF_TARGET_CURRENT_USER, kComponent,
                               TQZCF_NON_VOLATILE);
  ASSERT_EQ(k.setAttributeList("Empty", {}), 0u);
  std::vector<PiNlString> items{PiNlString("x")};
  // A stored empty list reads back as no items, not as one empty item, and clears what the caller
  // passed in.
  k.getAttributeList("Empty", items);
  EXPECT_TRUE(items.empty());
  // Adding to a missing attribute creates it. Repeated items are kept, as the third call shows.
  EXPECT_EQ(k.addAttributeListItem("New", PiNlString("one")), 0u);
  EXPECT_EQ(k.addAttributeListItem("New", PiNlString("two")), 0u);
  EXPECT_EQ(k.addAttributeListItem("New", PiNlString("one")), 0u);
  EXPECT_EQ(k.getAttribute("New", "", TQZCF_LOOKUP_CONFIGURED), "one,two,one");
  ASSERT_EQ(k.setIntAttribute("Number", 4), 0u);
  // A number cannot be extended as a list: the call fails and the stored 4 survives.
  EXPECT_EQ(k.addAttributeListItem("Number", PiNlString("x")), 6002u);
  EXPECT_EQ(k.getIntAttribute("Number", 0, TQZCF_LOOKUP_CONFIGURED), 4);
  // The OBJECT markers make the call use the keyword's own scope and target, the place where the
  // list was written.
  EXPECT_EQ(k.clearAttribute("New", TQZCF_SCOPE_OBJECT, TQZCF_TARGET_OBJECT), 0u);
  EXPECT_EQ(k.getAttribute("New", "gone", TQZCF_LOOKUP_CONFIGURED), "gone");
}

TEST(Keyword, ProductKeywordAppliesToAllUsers) {
  PiBbProduct product;
  EXPECT_EQ(product.appliesTo(), ">>ALLUSERS");
  EXPECT_EQ(product.getScope(), TQZCF_SCOPE_ROOT);
  EXPECT_EQ(product.getVolatility(), TQZCF_NON_VOLATILE);
}

}  // namespace
