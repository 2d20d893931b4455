// The shop script against the running service: it prices from its own catalogue, charges once,
// and a forged or racing request can neither buy for less nor spend coins that are not there.
#include "server_fixture.h"

#include "protocol/purchases.h"
#include "server/database.h"
#include "server/shop_catalogue.h"
#include "server/shop_texts.h"
#include "server/service_texts.h"

#include <thread>

namespace server::testing {
namespace {

constexpr protocol::Purchase kMolotov{protocol::kItemWeapon, 1};  // 600 coins in the game's data
constexpr protocol::Purchase kMp5{protocol::kItemWeapon, 3};      // 900
constexpr protocol::Purchase kAk47{protocol::kItemWeapon, 2};     // 1500
constexpr protocol::Purchase kFreeM4{protocol::kItemWeapon, 0};

// The expected balances rest on the prices in the repository's data folder: 1000 coins less 600
// leave 400, less 900 leave 100. A price changed there has to be followed here.
class ShopTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.shop_catalogue =
        std::make_shared<ShopCatalogue>(ShopCatalogue::Load(std::filesystem::path(ZT_SOURCE_DIR) / "data"));
    return config;
  }

  // The balance is part of the registration, and the record returned holds the id and session a
  // purchase has to present. The default of 1000 pays for the molotov or the MP5 but not both, and
  // not for the AK47.
  protocol::SignInRecord Rich(const std::string& login, std::int64_t coins = 1000) {
    protocol::Registration r = NewAccount(login);
    r.coins = coins;
    return RegisterVerifiedAndSignIn(r);
  }

  // Signs the form with the fixture's key. With the default retry key a repeated purchase is
  // judged afresh, so a second molotov is answered as owned; a retry that should get its first
  // answer back needs a key of its own.
  std::string Buy(const protocol::SignInRecord& who, const protocol::Purchase& item, const std::string& key = "") {
    return Post(protocol::kScriptShop, protocol::ShopPurchaseForm(who.id, who.login_name, item, key, who.session, kKey));
  }

  // The account as the next sign-in reports it.
  protocol::SignInRecord Stored(const std::string& login) { return SignIn(login, "secret1"); }
};

TEST_F(ShopTest, ChargesTheCatalogPriceAndAnswersTheBalanceAndTheStoredList) {
  const auto ann = Rich("ann");
  EXPECT_EQ(Buy(ann, kMolotov), "done|400|0,1-");
  const auto again = Stored("ann");
  EXPECT_EQ(again.coins, 400);
  EXPECT_EQ(again.purchases, "0,1-");

  // Owned, short of funds, free: nothing is charged, and the reply still says where things stand.
  EXPECT_EQ(Buy(again, kMolotov), "owned|400|0,1-");
  EXPECT_EQ(Buy(again, kAk47), "funds|400|0,1-");
  EXPECT_EQ(Buy(again, kFreeM4), "done|400|0,1-0,0-") << "a free item costs nothing and is recorded";
  EXPECT_EQ(Stored("ann").coins, 400);
}

// The funds check has to let an equal balance through: 900 less 900 leaves 0. With 0 left the
// molotov is refused and the list stays as it was.
TEST_F(ShopTest, ExactlyTheBalanceIsEnough) {
  const auto bea = Rich("bea", 900);
  EXPECT_EQ(Buy(bea, kMp5), "done|0|0,3-");
  EXPECT_EQ(Buy(bea, kMolotov), "funds|0|0,3-");
}

TEST_F(ShopTest, ForgedRequestsAreRefusedAndChangeNothing) {
  const auto cal = Rich("cal");
  const auto dan = Rich("dan");
  auto form = [&](const protocol::SignInRecord& who) {
    return protocol::ShopPurchaseForm(who.id, who.login_name, kMolotov, "", who.session, kKey);
  };
  // Takes the form by value, so each case alters a copy. An existing field is overwritten; a new
  // one goes in just before the last field, which needs a form with at least one field.
  auto with = [](protocol::Form f, const std::string& name, const std::string& value) {
    auto it = std::find_if(f.begin(), f.end(), [&](const protocol::FormField& x) { return x.name == name; });
    if (it != f.end()) {
      it->value = value;
    } else {
      f.insert(f.end() - 1, {name, value});
    }
    return f;
  };
  struct Case {
    const char* what;
    protocol::Form form;
  };
  // Each case alters a valid form of cal's. Where dan's name is sent, the signature is
  // recalculated as well, because it covers the name; what is left to refuse is the mismatch with
  // cal's id and session.
  const Case cases[] = {
      {"a price of 0", with(form(cal), "coins", "0")},
      {"a price of -500", with(form(cal), "coins", "-500")},
      {"the whole list, with extra entries", with(form(cal), "line", "0,1-0,2-0,3-0,5-")},
      {"dan's id with cal's name and session", with(form(cal), "id", std::to_string(dan.id))},
      {"dan's name and signature with cal's id and session",
       with(with(form(cal), "name", "dan"), "hash", protocol::AccountSignature("dan", kKey))},
      {"dan's session", with(form(cal), "session", dan.session)},
      {"no session", with(form(cal), "session", "")},
      {"a signature of another key", with(form(cal), "hash", protocol::AccountSignature("cal", "000000"))},
      {"two items in one", with(form(cal), "item", "0,1-0,2")},
      {"an item that is not a number", with(form(cal), "item", "0,x")},
      {"a negative item", with(form(cal), "item", "0,-1")},
      {"an item beyond the weapon table", with(form(cal), "item", "0,11")},
      {"a kind the shop does not sell", with(form(cal), "item", "1,0")},
      {"the item twice", [&] {
         auto f = form(cal);
         f.insert(f.begin(), {"item", "0,2"});
         return f;
       }()},
  };
  for (const Case& c : cases) {
    const std::string reply = Post(protocol::kScriptShop, c.form);
    // A refusal must not parse as a shop reply, or a client could take it for an outcome with a
    // balance and a list.
    EXPECT_FALSE(protocol::ParseShopReply(reply).has_value()) << c.what << ": " << reply;
    EXPECT_FALSE(protocol::ContainsAnyMarker(reply)) << c.what << ": " << reply;
  }
  for (const char* login : {"cal", "dan"}) {
    const auto stored = Stored(login);
    EXPECT_EQ(stored.coins, 1000) << login;
    EXPECT_EQ(stored.purchases, "") << login;
  }
}

// A key is tied to the purchase it first came with: the same item gets the first answer back,
// another item is refused, and a fresh key is judged on the current balance, where 400 does not
// cover 900.
TEST_F(ShopTest, ARetryWithItsKeyIsChargedOnce) {
  const auto eve = Rich("eve");
  EXPECT_EQ(Buy(eve, kMolotov, "k-1"), "done|400|0,1-");
  EXPECT_EQ(Buy(eve, kMolotov, "k-1"), "done|400|0,1-") << "the first answer again, not 'owned'";
  EXPECT_EQ(Buy(eve, kMp5, "k-1"), std::string(texts::kKeyReused));
  EXPECT_EQ(Buy(eve, kMp5, "k-2"), "funds|400|0,1-");
  EXPECT_EQ(Stored("eve").coins, 400);
}

TEST_F(ShopTest, TwoDevicesBuyingAtOnceSpendTheCoinsOnce) {
  for (int round = 0; round < 4; ++round) {
    // Gives faya to fayd, a new account each round, so every race starts from 1000 coins and no
    // purchases.
    const std::string login = "fay" + std::string(1, static_cast<char>('a' + round));
    protocol::Registration r = NewAccount(login);
    r.coins = 1000;
    const auto first = RegisterVerifiedAndSignIn(r);
    const auto second = SignIn(login, "secret1");  // the other device has a session of its own
    std::string replies[2];
    {
      // A jthread joins when it is destroyed, so both replies are complete once the block closes,
      // and each thread writes only its own element.
      std::jthread a([&] {
        auto client = MakeClient();
        replies[0] = PostWith(*client, protocol::kScriptShop,
                              protocol::ShopPurchaseForm(first.id, login, kMolotov, "a", first.session, kKey));
      });
      // The retry keys differ, so neither request counts as a repeat of the other.
      std::jthread b([&] {
        auto client = MakeClient();
        replies[1] = PostWith(*client, protocol::kScriptShop,
                              protocol::ShopPurchaseForm(second.id, login, kMp5, "b", second.session, kKey));
      });
    }
    const auto one = protocol::ParseShopReply(replies[0]);
    const auto two = protocol::ParseShopReply(replies[1]);
    ASSERT_TRUE(one && two) << replies[0] << " / " << replies[1];
    // The two prices add up to 1500 against 1000 coins, so exactly one purchase may succeed; each
    // comparison adds 0 or 1.
    const int bought = (one->kind == protocol::ShopReply::Kind::Bought) + (two->kind == protocol::ShopReply::Kind::Bought);
    EXPECT_EQ(bought, 1) << replies[0] << " / " << replies[1];
    const auto stored = Stored(login);
    EXPECT_GE(stored.coins, 0);
    // 400 is left when the molotov won, 100 when the MP5 did.
    EXPECT_TRUE(stored.coins == 400 || stored.coins == 100) << stored.coins;
    EXPECT_EQ(protocol::ParsePurchaseList(stored.purchases).entries.size(), 1U) << stored.purchases;
  }
}

TEST_F(ShopTest, AStoredListWithABadEntryStillSignsInAndBuys) {
  const auto gus = Rich("gus");
  {
    Database db(DatabaseTarget());
    Statement set(db, "UPDATE accounts SET purchases = ?1 WHERE id = ?2");
    set.Bind(1, std::string_view("0,3-junk-0,7")).Bind(2, gus.id).Run();
  }
  const auto stored = Stored("gus");
  ASSERT_EQ(stored.purchases, "0,3-junk-0,7");
  EXPECT_EQ(Buy(stored, kMp5), "owned|1000|0,3-junk-0,7") << "0,3 is owned despite the entry after it";
  // The stored list lacks its closing dash, so one has to be put in before 0,1- is added;
  // otherwise the two entries would run together as 0,70,1-.
  EXPECT_EQ(Buy(stored, kMolotov), "done|400|0,3-junk-0,7-0,1-") << "the last entry keeps its own end";
}

using ShopClosedTest = ServerFixture;

TEST_F(ShopClosedTest, WithoutACatalogTheShopSellsNothing) {
  protocol::Registration r = NewAccount("hal");
  r.coins = 1000;
  const auto hal = RegisterVerifiedAndSignIn(r);
  EXPECT_EQ(Post(protocol::kScriptShop, protocol::ShopPurchaseForm(hal.id, "hal", kMolotov, "", hal.session, kKey)),
            std::string(texts::kShopClosed));
  EXPECT_EQ(SignIn("hal", "secret1").coins, 1000);
}

// Kind 0 is priced from AllWeapons and kind 2 from AllPlayers, by position. A missing Price counts
// as 0, while a position past the end, or kind 1, gives no price at all, so a free item and an
// unknown one stay distinct.
TEST(ShopCatalogue, ReadsPricesAndNamesTheFaultyField) {
  TempFolder folder;
  // The temporary stream closes at the end of the statement, so the text is written out before
  // Load reads it, and a second write replaces the first.
  const auto write = [&](const std::string& name, const std::string& text) { std::ofstream(folder.Path() / name) << text; };
  write("GameData.json", R"({"AllWeapons": [{"Name": "A", "Price": 0}, {"Name": "B", "Price": 250}, {"Name": "C"}]})");
  write("PlayerSelector.json", R"({"AllPlayers": [{"Name": "Free"}, {"Name": "Paid", "Price": 1200}]})");
  const ShopCatalogue catalogue = ShopCatalogue::Load(folder.Path());
  EXPECT_EQ(catalogue.Price({0, 1}), 250);
  EXPECT_EQ(catalogue.Price({0, 2}), 0);
  EXPECT_EQ(catalogue.Price({2, 1}), 1200);
  EXPECT_EQ(catalogue.Price({0, 3}), std::nullopt);
  EXPECT_EQ(catalogue.Price({1, 0}), std::nullopt);

  write("GameData.json", R"({"AllWeapons": [{"Name": "A", "Price": "cheap"}]})");
  try {
    ShopCatalogue::Load(folder.Path());
    ADD_FAILURE() << "a text price was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("GameData.json: AllWeapons[0].Price"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace server::testing
