// The purchase list: its text form, and an account record whose list holds junk.
#include <gtest/gtest.h>

#include "account/login_user_info.h"
#include "economy/shop_data.h"
#include "protocol/purchases.h"
#include "protocol/reply.h"

namespace {

using protocol::Purchase;

// A dash ends an entry and a comma splits its numbers. Each piece is judged alone, so a bad one
// goes to `malformed` in its order and reading goes on: "0,3-0,a-1,-0,7" gives {0,3} and {0,7},
// with "0,a" and "1," set aside. An empty piece between two dashes is neither, duplicates stay,
// and a third field is dropped. A minus sign is itself a dash, so "0,-1-" breaks into "0," and
// "1".
TEST(PurchaseList, ParsesEveryWellFormedEntryAndSetsTheRestAside) {
  struct Case {
    const char* text;
    std::vector<Purchase> entries;
    std::vector<std::string> malformed;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"0,3-0,7-", {{0, 3}, {0, 7}}, {}},
      {"0,3", {{0, 3}}, {}},
      {"0,3--0,3-", {{0, 3}, {0, 3}}, {}},
      {"2,5,9-", {{2, 5}}, {}},
      {"0,3-x-0,7-", {{0, 3}, {0, 7}}, {"x"}},
      {"0,3-0,a-1,-0,7", {{0, 3}, {0, 7}}, {"0,a", "1,"}},
      {"0,-1-", {}, {"0,", "1"}},
      {"+0,3-0, 4-", {}, {"+0,3", "0, 4"}},
      {"0,99999999999-", {}, {"0,99999999999"}},
  };
  for (const Case& c : cases) {
    const auto parsed = protocol::ParsePurchaseList(c.text);
    EXPECT_EQ(parsed.entries, c.entries) << c.text;
    EXPECT_EQ(parsed.malformed, c.malformed) << c.text;
  }
}

TEST(PurchaseList, CompilesAndReadsBack) {
  EXPECT_EQ(zt_ShopData::CompilePurchases({}), "");
  const std::vector<zt_ShopPurchase> list{{0, 3}, {0, 7}, {2, 1}};
  EXPECT_EQ(zt_ShopData::CompilePurchases(list), "0,3-0,7-2,1-");
  EXPECT_EQ(zt_ShopData::DecompilePurchases(zt_ShopData::CompilePurchases(list)), list);
  EXPECT_EQ(protocol::AppendPurchase("", {0, 1}), "0,1-");
  // The missing final dash is supplied before the new entry; joined directly, the two would read
  // "0,30,1-".
  EXPECT_EQ(protocol::AppendPurchase("0,3", {0, 1}), "0,3-0,1-") << "entries never run together";
}

// Stricter than the list reader, which accepts a closing dash and ignores a third number; here
// either one refuses the whole field.
TEST(PurchaseList, TheItemFieldIsExactlyOneEntry) {
  EXPECT_EQ(protocol::ParseItemField("0,3"), (Purchase{0, 3}));
  for (const char* bad : {"", "0", "0,3-", "0,3,4", "0,3-0,4", "a,3", "0,-3", " 0,3"})
    EXPECT_EQ(protocol::ParseItemField(bad), std::nullopt) << bad;
}

TEST(ShopReply, RoundTripsAndRefusesOtherTexts) {
  for (auto kind : {protocol::ShopReply::Kind::Bought, protocol::ShopReply::Kind::Owned, protocol::ShopReply::Kind::Funds}) {
    const protocol::ShopReply reply{kind, 400, "0,1-"};
    const auto back = protocol::ParseShopReply(protocol::FormatShopReply(reply));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, kind);
    EXPECT_EQ(back->balance, 400);
    EXPECT_EQ(back->purchases, "0,1-");
  }
  // The reply needs both bars even when the list is empty, a lower-case word, and a plain
  // non-negative balance. Text before or after it refuses the whole reply.
  for (const char* bad : {"done", "done|400", "done|-1|", "done|400|0,1-|x", "Done|400|", "done|4e2|", "done|1|\ndone|1|",
                          "Request refused: done|1|"})
    EXPECT_EQ(protocol::ParseShopReply(bad), std::nullopt) << bad;
}

TEST(AccountRecord, AMalformedPurchaseEntryDoesNotLockTheAccountOut) {
  std::vector<std::string> data{"success", "alex", "Alex", "12", "3", "1500", "240", "0", "42", "", "175", "", "-1", "",
                                "0,3-junk-0,7-", "tok"};
  LoginUserInfo info;
  ASSERT_TRUE(info.ParseFullData(data));
  ASSERT_NE(info.ShopData, nullptr);
  // The source text is kept as it came, junk included, while ownership follows only the entries
  // that could be read.
  EXPECT_EQ(info.ShopData->PurchasesSource, "0,3-junk-0,7-");
  EXPECT_TRUE(info.ShopData->isItemPurchase(ShopItemType::Weapon, 3));
  EXPECT_TRUE(info.ShopData->isItemPurchase(ShopItemType::Weapon, 7));
  // Ownership goes by type and number together, so weapon 3 says nothing about skin 3.
  EXPECT_FALSE(info.ShopData->isItemPurchase(ShopItemType::PlayerSkin, 3));
}

}  // namespace
