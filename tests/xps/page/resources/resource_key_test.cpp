/*
 * Checks which strings are accepted as resource keys and how a key is cut out of a StaticResource
 * reference.
 */
#include "xpsrip/xps/page/resources/resource_key.h"

#include <gtest/gtest.h>

#include "xpsrip/xps/page/resources/static_resource.h"

namespace inkcount {
namespace {

TEST(ResourceKey, FollowsTheCategoriesOfUnicode41) {
  for (const char* key :
       {"a", "_", "Brush_12", "\u00E9t\u00E9", "\u9FBB\uD7A3", "\U00020000", "\u2160", "a\u0301\u02B0\u0660"}) {
    EXPECT_TRUE(XPSValidateResourceKey(key)) << key;
  }
  // U+9FBC lies just past the last ideograph of Unicode 4.1, U+9FBB, which is accepted above. The
  // last three strings are malformed UTF-8.
  const char* const refused[] = {"",        "1a",     "a b",    "a-b",    "a.b",   "\u0301a", "\u02B0", "a\u203F",
                                 "a\u20AC", "\u9FBC", "\u1E9E", "\u2132", "a\xC3", "a\x80",   "\xC3(a"};
  for (const char* key : refused) EXPECT_FALSE(XPSValidateResourceKey(key)) << key;
}

TEST(StaticResource, HasOneSpelling) {
  EXPECT_EQ(XPSParseStaticResource("{StaticResource a}"), "a");
  // Blanks before the key are skipped, but one after it stays part of the key.
  EXPECT_EQ(XPSParseStaticResource("{StaticResource\t  a }"), "a ");
  for (const char* text : {"{StaticResourcea}", "{ StaticResource a}", "{StaticResource a", "{StaticResource a} ",
                           "{StaticResource}", "{StaticResource ", "}"}) {
    EXPECT_EQ(XPSParseStaticResource(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace inkcount
