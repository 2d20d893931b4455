/*
 * Runs the shop: turns the weapon table into items, shows them as tiles and buys the chosen one
 * through the account service. Start waits for the game data, then fills Items, the tiles and the
 * category names. A purchase goes from a tile or the preview to PreviewItem, which opens the buy
 * window, then through BuyCurrent to StartPurchase, and OnPurchaseReply copies the service's
 * balance and list into the account and redraws. While a request is out, bussy blocks opening the
 * window and buying again. Coin packs go separately through a payment provider, and
 * OnPurchaseSuccess credits them.
 */
#include "economy/shop_manager.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "account/login_database.h"
#include "account/login_user_info.h"
#include "account/user_database.h"
#include "account/web_request.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/sequence.h"
#include "protocol/purchases.h"

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A widget that is not assigned is skipped, so the shop's logic runs even in a scene that lacks
// some of its windows.
void Show(const platform::Ref<platform::GameObject>& object, bool on) {
  if (platform::GameObject* o = object.get()) o->SetActive(on);
}

void SetText(const platform::Ref<platform::ui::Text>& text, std::string value) {
  if (platform::ui::Text* t = text.get()) t->SetText(std::move(value));
}

// Not from the device's seeded source: two devices replaying one seed must not share keys.
std::string NewPurchaseKey() {
  std::random_device entropy;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key = "shop-";
  // Four 32-bit draws of eight hex digits each, lowest digit first: 0x1234abcd is written
  // "dcba4321". The key is "shop-" followed by 32 digits.
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t bits = entropy();
    for (int shift = 0; shift < 32; shift += 4) key.push_back(kHex[(bits >> shift) & 0xFU]);
  }
  return key;
}

}  // namespace

// ---- tiles -------------------------------------------------------------------------------------

namespace QUOR::Shop {

void zt_ShopItemUI::Set(const zt_ShopItemData& info) {
  Info = info;
  ID = info.ID;
  TypeID = info.Type;
  SetText(NameText, Upper(info.Name));
  // All icons are switched off first, because only a weapon with gun info switches one on again.
  for (auto& icon : Icons)
    if (auto* i = icon.get()) i->gameObject().SetActive(false);
  if (info.Type == ShopItemType::Weapon && info.GunInfo) SetIcon(info.GunInfo->GunIcon, 0);
  // Decided once and kept, so the tile does not notice a later purchase by itself; OnPurchaseReply
  // rebuilds the tiles for that. Free items count as owned and show no price.
  isOwned = zt_ShopManager::IsOwned(info);
  if (isOwned) {
    Show(BuyUI, false);
    if (auto* b = BuyButton.get()) b->SetInteractable(false);
    Show(OwnedUI, true);
  } else {
    SetText(PriceText, "$" + std::to_string(info.Price));
    Show(BuyUI, true);
    // Set explicitly, so that calling Set again on a tile that was owned makes its button work
    // again.
    if (auto* b = BuyButton.get()) b->SetInteractable(true);
    Show(OwnedUI, false);
  }
}

void zt_ShopItemUI::OnBuy() {
  zt_ShopManager* shop = Manager.get();
  if (!shop || !zt_DataBase::Instance()) return;
  // A tile opened while a purchase is on its way would change what the buy window shows, and
  // with it nothing of the purchase in flight; it simply waits its turn.
  if (shop->bussy) return;
  LoginUserInfo* user = zt_ShopManager::Buyer(true);
  if (!user) return;
  // A first check against the balance known here; the service decides in the end and may still
  // answer Funds. Coins equal to the price are enough.
  if (user->Coins < Info.Price) {
    Show(shop->NoCoinsWindow, true);
    return;
  }
  platform::ui::Button* button = BuyButton.get();
  // The button's position is where the buy window starts to grow from; a tile without a button
  // uses its own.
  shop->PreviewItem(Info, button ? button->transform().position() : transform().position());
}

// A slot outside Icons is ignored. The icon is activated here because Set has just switched them
// all off.
void zt_ShopItemUI::SetIcon(const std::string& sprite, int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= Icons.size()) return;
  if (auto* icon = Icons[static_cast<std::size_t>(slot)].get()) {
    icon->gameObject().SetActive(true);
    icon->sprite = sprite;
  }
}

void zt_ShopItemUI::OnPointerEnter() {
  if (zt_ShopManager* shop = Manager.get()) shop->Preview(Info, isOwned);
}

void zt_ShopCoinPackUI::Buy(int id) {
  if (zt_ShopManager* shop = Manager.get()) shop->BuyCoinPack(id);
}

}  // namespace QUOR::Shop

void shopGuestScript::Start() {
  const zt_DataBase* db = zt_DataBase::Instance();
  // With no database the player does not count as a guest, so the coin button is shown and the
  // guest notice is not.
  const bool isGuest = db && db->isGuest;
  Show(guest, isGuest);
  Show(buyCoins, !isGuest);
}

// ---- the shop ----------------------------------------------------------------------------------

zt_ShopManager* zt_ShopManager::Instance() {
  return platform::Device::Current().scene().FindObjectOfType<zt_ShopManager>(true);
}

// Returns the signed-in account or null. The warning is for guests and signed-out players; a
// missing database gives null silently. The pointer is borrowed, so code that waits for a reply
// holds LocalUser itself.
LoginUserInfo* zt_ShopManager::Buyer(bool warn) {
  zt_DataBase* db = zt_DataBase::Instance();
  if (!db) return nullptr;
  if (db->isGuest || !db->isLogged || !db->LocalUser) {
    if (warn) platform::Device::Current().log().Warning("You has to be login in order to make a purchase.");
    return nullptr;
  }
  return db->LocalUser.get();
}

bool zt_ShopManager::IsOwned(const zt_ShopItemData& item) {
  // Comes before the account check, so free items belong to guests too.
  if (item.Price <= 0) return true;
  const zt_DataBase* db = zt_DataBase::Instance();
  // A guest has no record and so no purchases: nothing priced is theirs.
  if (!db || !db->LocalUser || !db->LocalUser->ShopData) return false;
  return db->LocalUser->ShopData->isItemPurchase(item.Type, item.ID);
}

void zt_ShopManager::Start() {
  // Read before the window is first opened: OpenBuyWindow moves it, and a later reading could
  // catch it halfway.
  if (platform::GameObject* window = BuyWindow.get()) defaultPosition = window->transform().position();
  StartSequence(WaitForData());
}

// Grows the window from origin to its resting place, one step per frame. Progress drives both the
// scale and the position.
platform::Sequence zt_ShopManager::OpenBuyWindow(platform::Vec3 origin) {
  platform::GameObject* window = BuyWindow.get();
  if (!window) co_return;
  platform::Transform& t = window->transform();
  t.SetLocalScale(platform::Vec3{0.f});
  t.SetPosition(origin);
  float progress = 0.f;
  while (progress < 1.f) {
    // Five per second makes the opening last 0.2 seconds: at 0.05 seconds a frame, progress goes
    // 0.25, 0.5, 0.75, 1.
    progress += static_cast<float>(device().time().deltaTime) * 5.f;
    const float scale = ScaleCurve ? ScaleCurve(std::min(progress, 1.f)) : 1.f;
    t.SetLocalScale(platform::Vec3{scale});
    // The last step may carry progress past 1, and without the clamp the window would overshoot
    // its resting place.
    t.SetPosition(origin + (defaultPosition - origin) * std::clamp(progress, 0.f, 1.f));
    co_await platform::WaitFrame{};
  }
}

platform::Sequence zt_ShopManager::WaitForData() {
  co_await platform::WaitUntil([] { return zt_GameData::isDataCached(); });
  // Items that are already there are kept. They must exist before InstanceItems, which makes tiles
  // from them.
  if (Items.empty()) BuildData();
  InstanceItems();
  SetUpUI();
  UpdateCoinsText();
}

void zt_ShopManager::BuildData() {
  Items.clear();
  const zt_GameData* data = zt_GameData::Instance();
  // A copy owned by the shop, because the items below point into it. Changing Weapons while Items
  // or a preview still holds those pointers would leave them dangling.
  Weapons = data ? data->AllWeapons : std::vector<zt_GunInfo>{};
  for (std::size_t i = 0; i < Weapons.size(); ++i) {
    zt_ShopItemData item;
    // The index in the weapon table is the item's identity in purchases, so reordering the table
    // changes what an earlier purchase refers to.
    item.ID = static_cast<int>(i);
    item.Type = ShopItemType::Weapon;
    item.Name = Weapons[i].Name;
    item.Price = Weapons[i].Price;
    item.GunInfo = &Weapons[i];
    Items.push_back(std::move(item));
  }
}

void zt_ShopManager::SetUpUI() {
  catDropDown.clear();
  // ALL takes entry 0, which shifts the categories by one; ChangeCategory subtracts it again.
  catDropDown.push_back("ALL");
  if (const zt_ShopData* shop = zt_ShopData::Instance())
    for (const auto& category : shop->categorys) catDropDown.push_back(Upper(category.Name));
}

void zt_ShopManager::ChangeCategory(int categoryID) {
  const zt_ShopData* shop = zt_ShopData::Instance();
  if (categoryID <= 0) {
    // None means no filter, so a category whose itemType is None lists everything as well.
    sortByType = ShopItemType::None;
  } else if (shop && static_cast<std::size_t>(categoryID) <= shop->categorys.size()) {
    // With two categories, 1 and 2 map to categorys[0] and categorys[1]; 3 is logged and leaves
    // the current list in place.
    sortByType = shop->categorys[static_cast<std::size_t>(categoryID) - 1].itemType;
  } else {
    device().log().Warning("No shop category " + std::to_string(categoryID) + ".");
    return;
  }
  InstanceItems();
}

void zt_ShopManager::CleanPanel() {
  for (auto& tile : cacheUI)
    if (platform::GameObject* o = tile.get()) device().scene().Destroy(*o);
  cacheUI.clear();
}

void zt_ShopManager::List(const zt_ShopItemData& item) {
  platform::Scene& scene = device().scene();
  platform::GameObject* parent = ListPanel.get();
  platform::GameObject& tile = scene.CreateObject("ShopItem_" + item.Name, parent ? &parent->transform() : nullptr);
  auto& ui = tile.AddComponent<QUOR::Shop::zt_ShopItemUI>();
  ui.Manager = platform::Ref<zt_ShopManager>(*this);
  ui.NameText = platform::Ref<platform::ui::Text>(scene.CreateObject("NameText", &tile.transform()).AddComponent<platform::ui::Text>());
  platform::GameObject& buyUI = scene.CreateObject("BuyUI", &tile.transform());
  ui.BuyUI = platform::Ref<platform::GameObject>(buyUI);
  ui.PriceText = platform::Ref<platform::ui::Text>(scene.CreateObject("PriceText", &buyUI.transform()).AddComponent<platform::ui::Text>());
  auto& button = scene.CreateObject("BuyButton", &buyUI.transform()).AddComponent<platform::ui::Button>();
  ui.BuyButton = platform::Ref<platform::ui::Button>(button);
  // The handler holds a Ref, because CleanPanel destroys tiles whenever the list is rebuilt.
  button.onClick.Add([ref = platform::Ref<QUOR::Shop::zt_ShopItemUI>(ui)] {
    if (auto* t = ref.get()) t->OnBuy();
  });
  ui.OwnedUI = platform::Ref<platform::GameObject>(scene.CreateObject("OwnedUI", &tile.transform()));
  ui.Icons[0] = platform::Ref<platform::ui::FillImage>(scene.CreateObject("Icon", &tile.transform()).AddComponent<platform::ui::FillImage>());
  // Comes after the child widgets are assigned, since Set writes through them.
  ui.Set(item);
  cacheUI.emplace_back(tile);
  // When the first item gets a tile it is also previewed, so a fresh list starts with something
  // shown. If a filter hides it, the preview stays as it was. Type is compared too, because an ID
  // counts within its type.
  if (!Items.empty() && item.ID == Items.front().ID && item.Type == Items.front().Type) Preview(Items.front(), ui.isOwned);
}

void zt_ShopManager::InstanceItems() {
  CleanPanel();
  const zt_ShopData* shop = zt_ShopData::Instance();
  // Without shop settings, free items are listed.
  const bool showFree = !shop || shop->ShowFreeItems;
  for (const zt_ShopItemData& item : Items) {
    if (item.Price <= 0 && !showFree) continue;
    if (sortByType != ShopItemType::None && sortByType != item.Type) continue;
    List(item);
  }
}

// Goes by ownership alone, ignoring the category and ShowFreeItems, so free items appear here in
// any case.
void zt_ShopManager::ShowInventory() {
  CleanPanel();
  for (const zt_ShopItemData& item : Items)
    if (IsOwned(item)) List(item);
}

void zt_ShopManager::Preview(const zt_ShopItemData& info, bool isOwned) {
  // Remembered for ShowCurrentPreview. It is separate from previewData, so hovering over another
  // tile does not change what an open buy window will buy.
  infoPreviewData = info;
  for (auto& icon : PreviewIcons)
    if (auto* i = icon.get()) i->gameObject().SetActive(false);
  SetText(PreviewNameText, Upper(info.Name));
  SetText(PreviewPriceText, "PRICE $" + std::to_string(info.Price));
  if (info.Type == ShopItemType::Weapon && info.GunInfo) {
    if (auto* icon = PreviewIcons[0].get()) {
      icon->gameObject().SetActive(true);
      icon->sprite = info.GunInfo->GunIcon;
    }
    static constexpr const char* kCaptions[] = {"DAMAGE:", "FIRE RATE:", "ACCURACY:", "WEIGHT:"};
    // Brings each figure to the 0 to 1 range of a bar: damage 35 fills 0.35, accuracy 4 fills 0.8,
    // weight 2 fills 0.5, and the fire rate is used as it is. Larger values are clamped, so damage
    // 150 shows a full bar.
    const float fills[] = {info.GunInfo->Damage / 100.f, info.GunInfo->FireRate, info.GunInfo->Accuracy / 5.f,
                           info.GunInfo->Weight * 0.25f};
    // PreviewBars must not have more than four entries, the length of the two arrays above.
    for (std::size_t i = 0; i < PreviewBars.size(); ++i) {
      if (auto* bar = PreviewBars[i].get()) bar->fillAmount = std::clamp(fills[i], 0.f, 1.f);
      SetText(PreviewBarCaptions[i], kCaptions[i]);
    }
  }
  // A guest sees the shop and its previews, never a way to buy.
  Show(BuyPreviewButton, !isOwned && Buyer(false) != nullptr);
}

void zt_ShopManager::PreviewItem(const zt_ShopItemData& info, const platform::Vec3& origin) {
  if (bussy) return;
  if (info.GunInfo)
    if (auto* icon = BuyIconImage.get()) icon->sprite = info.GunInfo->GunIcon;
  SetText(BuyNameText, Upper(info.Name));
  SetText(BuyPriceText, "$" + std::to_string(info.Price));
  // This copy is what BuyCurrent buys, whatever is previewed afterwards.
  previewData = info;
  CurrentPrice = info.Price;
  Show(BuyWindow, false);
  Show(BuyWindow, true);
  // Stops an opening still under way; otherwise two sequences would pull the same window towards
  // different positions.
  StopSequence(opening_);
  opening_ = StartSequence(OpenBuyWindow(origin));
}

void zt_ShopManager::ShowCurrentPreview() {
  if (!infoPreviewData || bussy) return;
  // Only the sign-in is checked here. The coins are checked in BuyCurrent, once the window is
  // open.
  if (!Buyer(true)) return;
  platform::GameObject* button = BuyPreviewButton.get();
  PreviewItem(*infoPreviewData, button ? button->transform().position() : transform().position());
}

void zt_ShopManager::BuyCurrent() {
  if (!previewData || bussy) return;
  LoginUserInfo* user = Buyer(true);
  if (!user) return;
  // Checked again at the click, because the balance may have changed since the window opened.
  if (user->Coins < previewData->Price) {
    Show(NoCoinsWindow, true);
    return;
  }
  StartPurchase(*previewData);
}

void zt_ShopManager::StartPurchase(const zt_ShopItemData& item) {
  zt_DataBase* db = zt_DataBase::Instance();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (!db || !db->LocalUser || !settings) return;
  // Holds the account itself, so it stays alive until the reply even if the player signs out.
  PendingPurchase purchase{item, db->LocalUser, {}};
  const bool sameAsUnanswered =
      unanswered_ && unanswered_->first.ID == item.ID && unanswered_->first.Type == item.Type;
  // A request that got no answer may still have been carried out. Trying the same item again
  // repeats its key, so the service can tell a retry from a second purchase; another item gets a
  // new key.
  purchase.requestKey = sameAsUnanswered ? unanswered_->second : NewPurchaseKey();
  unanswered_ = std::make_pair(item, purchase.requestKey);
  // Set before the request goes out, because a reply arriving at once would clear it, and setting
  // it afterwards would leave the shop blocked.
  bussy = true;
  Show(LoadingUI, true);
  const LoginUserInfo& user = *purchase.user;
  const protocol::Form form =
      protocol::ShopPurchaseForm(user.ID, user.LoginName, {static_cast<std::int32_t>(item.Type), item.ID},
                                 purchase.requestKey, user.Session, settings->SecretKey);
  // The handler takes its own copy of purchase, as the local one is gone when the reply comes.
  zt_Web::Post<zt_ShopManager>(settings->GetUrl(URLType::Shop), form, *this,
                               [purchase](zt_ShopManager& shop, const platform::HttpResult& result) {
                                 shop.OnPurchaseReply(purchase, result);
                               });
}

void zt_ShopManager::OnPurchaseReply(const PendingPurchase& purchase, const platform::HttpResult& result) {
  // Cleared before anything else, so none of the early returns below can leave the shop blocked.
  bussy = false;
  Show(LoadingUI, false);
  platform::Log& log = device().log();
  // On this path unanswered_ is kept, which lets the next try for the item reuse its key.
  if (!result.Ok()) {
    log.Error(result.error.empty() ? "The purchase request failed." : result.error);
    return;
  }
  // An answer has come, even if it turns out to be unreadable, so the next purchase gets a new
  // key.
  unanswered_.reset();
  const auto reply = protocol::ParseShopReply(result.body);
  if (!reply) {
    log.Warning(result.body);
    return;
  }
  // The service's balance and list are the account's; a reply for an account that has signed
  // out meanwhile changes nothing on the device.
  zt_DataBase* db = zt_DataBase::Instance();
  const bool sameUser = db && db->LocalUser == purchase.user;
  // The balance is replaced by the service's figure, not reduced by the price. This happens for
  // all three kinds of reply, so Owned and Funds also correct a stale balance.
  purchase.user->Coins = static_cast<int>(reply->balance);
  if (!purchase.user->ShopData) purchase.user->ShopData = std::make_shared<zt_ShopUserData>();
  purchase.user->ShopData->SetPurchases(reply->purchases);
  if (sameUser) db->FireUpdateData();
  UpdateCoinsText();
  // New tiles read ownership afresh, which turns the bought item's tile into an owned one.
  InstanceItems();
  switch (reply->kind) {
    case protocol::ShopReply::Kind::Bought:
      Show(BuyWindow, false);
      if (auto* from = BuyIconImage.get())
        if (auto* to = ConfirmationIcon.get()) to->sprite = from->sprite;
      Show(PurchaseAnimationUI, true);
      log.Info("Purchase successfully");
      break;
    case protocol::ShopReply::Kind::Owned:
      Show(BuyWindow, false);
      log.Warning("You already own " + purchase.item.Name + ".");
      break;
    case protocol::ShopReply::Kind::Funds:
      // The buy window stays open here, unlike in the other two cases, so the purchase can be
      // tried again.
      Show(NoCoinsWindow, true);
      log.Warning("Not enough coins for " + purchase.item.Name + ".");
      break;
  }
}

void zt_ShopManager::UpdateCoinsText() {
  const zt_DataBase* db = zt_DataBase::Instance();
  // Guests and signed-out players see 0.
  const bool signedIn = db && db->isLogged && !db->isGuest && db->LocalUser;
  SetText(CoinsText, signedIn ? std::to_string(db->LocalUser->Coins) : "0");
}

// ---- coin packs --------------------------------------------------------------------------------

void zt_ShopManager::OpenBuyCoinsWindow() { Show(BuyCoinsWindow, true); }

void zt_ShopManager::BuyCoinPack(int id) {
  const zt_ShopData* shop = zt_ShopData::Instance();
  if (!shop || id < 0 || static_cast<std::size_t>(id) >= shop->CoinsPacks.size()) {
    device().log().Warning("No coin pack " + std::to_string(id) + ".");
    return;
  }
  if (!Buyer(true)) return;
  coinPack = shop->CoinsPacks[static_cast<std::size_t>(id)];
  const int payment = static_cast<int>(shop->ShopPayment);
  if (payment < 0 || payment > 3) {
    device().log().Warning("Payment not defined");
    return;
  }
  // The provider comes from the platform binding; with none bound, the request ends in a log line
  // and nothing is charged here.
  if (auto* provider = platform::Bound<zt_IShopPaymentProvider>()) {
    provider->BuyCoinPack(*this, id, *coinPack);
  } else {
    device().log().Warning("No payment provider for coin packs on this device.");
  }
}

void zt_ShopManager::OnPurchaseSuccess(int id) {
  const zt_ShopData* shop = zt_ShopData::Instance();
  if (!shop || id < 0 || static_cast<std::size_t>(id) >= shop->CoinsPacks.size()) return;
  // Taken again by id, since coinPack may by now hold another pack chosen after this payment
  // began.
  coinPack = shop->CoinsPacks[static_cast<std::size_t>(id)];
  // Credited as a change of the stored balance (signed, with the session), never as a balance
  // computed here.
  if (zt_DataBase* db = zt_DataBase::Instance()) db->SaveNewCoins(coinPack->Amount);
  Show(PurchaseSuccess, true);
  UpdateCoinsText();
}

void zt_ShopManager::OnPurchaseSuccessClick() {
  // Refreshed again on closing, to pick up a balance that changed while the window was open.
  UpdateCoinsText();
  Show(PurchaseSuccess, false);
  Show(BuyCoinsWindow, false);
}

// Shows the message and leaves the balance alone; the click that follows closes the coin window
// too.
void zt_ShopManager::OnPurchaseFailed() { Show(PurchaseFailed, true); }

void zt_ShopManager::OnPurchaseFailedClick() {
  Show(PurchaseFailed, false);
  Show(BuyCoinsWindow, false);
}
