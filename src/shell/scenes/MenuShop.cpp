#include <memory>
#include <utility>

#include "accounts/MyPlayerData.h"
#include "coin_format/CoinFormat.h"
#include "economy/AddChatBubbles.h"
#include "economy/AddEmojiBubbles.h"
#include "economy/AdsController.h"
#include "economy/BuyItemControl.h"
#include "economy/ChangeStoreTabsColor.h"
#include "economy/ChatShopController.h"
#include "economy/EmojiShopController.h"
#include "economy/IAPController.h"
#include "economy/ShopTabs.h"
#include "economy/StoreReceipts.h"
#include "economy/UpdateCoinsFrameValue.h"
#include "engine/Log.h"
#include "services/StandInStore.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/MenuScreens.h"
#include "shell/scenes/ScreenKit.h"
#include "state/GameManager.h"

namespace shell {

using namespace ui;

namespace {

// BuildShop names the window with this and ShowShop searches for it, so both must use the same
// constant.
constexpr const char* kShopName = "ShopWindow";
constexpr Vec2 kEntrySize{660, 148};
constexpr Color kEntry{40, 50, 82, 255};
constexpr Color kPreview{232, 238, 250, 255};

/// Points the stand-in store's confirmation step at this scene's dialog, and takes it back when
/// the scene goes, so a purchase can never be confirmed through a dialog that is gone.
class StoreConfirmation : public engine::Component {
 public:
  StoreConfirmation(std::shared_ptr<services::StandInStore> store, engine::Text* question)
      : store(std::move(store)), question(question) {}
  void Awake() override {
    // The handler captures this component, while the store is shared with the IAPController and
    // can outlive it; that is why OnDestroy has to clear it.
    store->askConfirmation = [this](const services::StoreProduct& product) {
      question->text = "Buy " + product.title + " for " + product.localizedPriceString + "?";
      gameObject()->SetActive(true);
    };
  }
  void OnDestroy() override {
    // A purchase left waiting is dropped, unless the store's listener is already gone (shutdown).
    if (economy::IAPController::Current()) store->Cancel();
    store->askConfirmation = nullptr;
  }
  // Hides the dialog before telling the store, so that a new question raised during Confirm or
  // Cancel would not be hidden again by this answer.
  void Answer(bool buy) {
    gameObject()->SetActive(false);
    if (buy)
      store->Confirm();
    else
      store->Cancel();
  }

 private:
  std::shared_ptr<services::StandInStore> store;
  engine::Text* question;
};

economy::IAPController* StoreController(engine::Engine& e) {
  if (auto* iap = economy::IAPController::Current()) return iap;
  GameObject* holder = e.CreateObject(economy::IAPController::kObjectName);
  auto store = std::make_shared<services::StandInStore>();
  // The stand-in's payments are signed by the server's store stand-in, which credits them once.
  economy::UseServerReceipts(*store, e);
  return holder->AddComponent<economy::IAPController>(store);
}

/// The price line of an entry: the coin icon and the amount.
engine::Text* PriceTag(engine::Engine& e, GameObject* entry, Vec2 at) {
  // The given point lies between icon and amount. For {60, -42} the coin is centred at x 0 and the
  // amount spans 27 to 157, which ends short of the buy button's left edge at 165.
  Panel(e, "PriceCoin", {at.x - 60, at.y}, {36, 36}, entry, {255, 255, 255, 255}, "coin");
  auto* price = Label(e, "PriceText", "", {at.x + 32, at.y}, {130, 40}, 26, entry, kInk, true);
  price->alignment = engine::TextAlignment::Left;
  return price;
}

/// The buy button of an entry, its label returned through `label`.
engine::Button* BuyButton(engine::Engine& e, GameObject* entry, engine::Text** label, std::function<void()> onClick) {
  // The label is taken as the button's first child, so this depends on MakeButton creating its
  // text first.
  auto* button = MakeButton(e, "BuyButton", "Buy", {240, -42}, {150, 56}, entry, kPrimary, std::move(onClick));
  *label = button->gameObject()->children().front()->GetComponent<engine::Text>();
  return button;
}

economy::ChatShopController* PhraseEntry(engine::Engine& e, GameObject* list, GameObject* coinsDialog) {
  GameObject* entry = Panel(e, "PhrasePack", {0, 0}, kEntrySize, list, kEntry, "panel");
  auto* c = entry->AddComponent<economy::ChatShopController>();
  c->dialog = coinsDialog;
  c->chatName = Label(e, "PackName", "", {-190, -42}, {260, 44}, 30, entry, kInk, true);
  c->chatName->alignment = engine::TextAlignment::Left;
  c->priceText = PriceTag(e, entry, {60, -42});
  c->button = BuyButton(e, entry, &c->buttonText, [c] { c->buyChat(); });
  for (int k = 0; k < 6; ++k) {
    Vec2 at{-216.0f + 216.0f * static_cast<float>(k % 3), 14.0f + 44.0f * static_cast<float>(k / 3)};
    GameObject* bubble = Panel(e, "Preview" + std::to_string(k), at, {208, 38}, entry, kPreview, "bubble");
    Label(e, "PreviewText", "", {0, -2}, {200, 34}, 20, bubble, kInk);
    c->bubbles.push_back(bubble);
  }
  return c;
}

// Differs from a phrase entry in its previews: the controller gets an empty row and a picture size
// instead of ready-made bubbles, so the number of emojis is not fixed here.
economy::EmojiShopController* EmojiEntry(engine::Engine& e, GameObject* list, GameObject* coinsDialog) {
  GameObject* entry = Panel(e, "EmojiPack", {0, 0}, kEntrySize, list, kEntry, "panel");
  auto* c = entry->AddComponent<economy::EmojiShopController>();
  c->dialog = coinsDialog;
  c->chatName = Label(e, "PackName", "", {-190, -42}, {260, 44}, 30, entry, kInk, true);
  c->chatName->alignment = engine::TextAlignment::Left;
  c->priceText = PriceTag(e, entry, {60, -42});
  c->button = BuyButton(e, entry, &c->buttonText, [c] { c->buyEmoji(); });
  GameObject* row = e.CreateObject("EmojiPreviews", entry);
  row->transform.position = {0, 34};
  row->transform.size = {620, 50};
  auto* layout = row->AddComponent<engine::LayoutGroup>(engine::LayoutKind::Horizontal);
  // Twelve pictures of 44 with eleven gaps of 6 take 594 of the row's 620.
  layout->spacing = 6;
  layout->padding = {7, 0};
  c->parent = row;
  c->previewSize = {44, 44};
  return c;
}

/// A scrolling list filling a page.
GameObject* List(engine::Engine& e, const std::string& name, GameObject* page) {
  GameObject* list = e.CreateObject(name, page);
  // Copies the size the page has now, so the page must be sized before its list is made.
  list->transform.size = page->transform.size;
  auto* layout = list->AddComponent<engine::LayoutGroup>(engine::LayoutKind::Vertical);
  layout->spacing = 10;
  layout->scrollable = true;
  return list;
}

void CoinsPage(engine::Engine& e, GameObject* page, economy::IAPController* iap) {
  const int coins[] = {100, 500, 1000, 5000, 25000, 50000};
  for (int i = 0; i < 6; ++i) {
    Vec2 at{i % 2 == 0 ? -165.0f : 165.0f, -300.0f + 250.0f * static_cast<float>(i / 2)};
    GameObject* card = Panel(e, "CoinPack" + std::to_string(i + 1), at, {310, 230}, page, kEntry, "panel");
    Panel(e, "CoinPackIcon", {0, -55}, {80, 80}, card, {255, 255, 255, 255}, "coin");
    Label(e, "CoinPackAmount", economy::CoinFormat::Grouped(coins[i]) + " coins", {0, 10}, {290, 44}, 30, card, kInk,
          true);
    auto* button =
        MakeButton(e, "CoinPackBuy" + std::to_string(i + 1), "Buy", {0, 75}, {220, 60}, card, kSecondary, [] {});
    auto* item = button->gameObject()->AddComponent<economy::BuyItemControl>(i + 1, iap);
    item->priceText = button->gameObject()->children().front()->GetComponent<engine::Text>();
    button->onClick.AddListener([item] { item->buyItem(); });
  }
  BuildVideoRewardRow(e, "ShopVideo", {0, 382}, page);
  Label(e, std::string(economy::kStoreNoteName), std::string(economy::kStoreNoteBefore), {0, 462}, {640, 52}, 20, page,
        kMuted);
}

void ConfirmationDialog(engine::Engine& e, GameObject* shop, economy::IAPController* iap) {
  auto store = std::dynamic_pointer_cast<services::StandInStore>(iap->service());
  if (!store) return;  // a real store asks the player itself
  GameObject* panel = nullptr;
  GameObject* dialog = Dialog(e, "StoreConfirm", {580, 420}, shop, &panel);
  dialog->transform.position = {0, 0};
  DialogTitle(e, "StoreConfirmTitle", "Confirm purchase", panel, 32);
  auto* question = Label(e, "StoreConfirmText", "", {0, -70}, {540, 80}, 28, panel, kInk);
  Label(e, "StoreConfirmNote", "Test store: no money is charged.", {0, 0}, {540, 36}, 22, panel, kMuted);
  auto* confirmation = dialog->AddComponent<StoreConfirmation>(store, question);
  MakeButton(e, "StoreConfirmBuy", "Buy", {-120, 120}, {200, 80}, panel, kPrimary,
             [confirmation] { confirmation->Answer(true); });
  BackPresses(dialog, {MakeButton(e, "StoreConfirmCancel", "Cancel", {120, 120}, {200, 80}, panel, kNeutral,
                                  [confirmation] { confirmation->Answer(false); })});
  dialog->SetActive(false);
}

}  // namespace

void BuildShop(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu) {
  economy::IAPController* iap = StoreController(e);
  // Without a menu the shop is still built, but its entries get no dialog to show.
  GameObject* coinsDialog = menu ? menu->dialog : nullptr;
  GameObject* panel = nullptr;
  GameObject* shop = Dialog(e, kShopName, {700, 1240}, root, &panel);
  Label(e, "ShopTitle", "Shop", {-200, -570}, {260, 60}, 44, panel, kInk, true);
  Panel(e, "ShopCoinIcon", {150, -570}, {48, 48}, panel, {255, 255, 255, 255}, "coin");
  auto* coins = Label(e, "ShopCoinsText", "0", {250, -570}, {160, 50}, 32, panel, kInk, true);
  coins->gameObject()->AddComponent<economy::UpdateCoinsFrameValue>(coins);

  auto* colors = panel->AddComponent<economy::ChangeStoreTabsColor>();
  auto* tabs = panel->AddComponent<economy::ShopTabs>();
  tabs->colors = colors;
  const char* tabNames[] = {"Phrases", "Emojis", "Coins"};
  // The tab images, tab buttons and pages are filled in one pass and share an index: 0 phrases, 1
  // emojis, 2 coins. The code below picks pages by these numbers, so a new order of names must be
  // followed there.
  for (int i = 0; i < 3; ++i) {
    auto* tab = MakeButton(e, std::string("ShopTab") + tabNames[i], tabNames[i],
                           {-220.0f + 220.0f * static_cast<float>(i), -480}, {210, 72}, panel, kPrimary,
                           [tabs, i] { tabs->ShowTab(i); });
    colors->tabs.push_back(tab->gameObject()->GetComponent<engine::Image>());
    tabs->tabButtons.push_back(tab->gameObject());
    GameObject* page = e.CreateObject(std::string("ShopPage") + tabNames[i], panel);
    page->transform.position = {0, 40};
    page->transform.size = {660, 940};
    tabs->pages.push_back(page);
  }
  GameObject* phrases = List(e, "PhraseList", tabs->pages[0]);
  auto* addChats = tabs->pages[0]->AddComponent<economy::AddChatBubbles>();
  addChats->parent = phrases;
  // The factory runs whenever the list component wants an entry, possibly long after this function
  // returns. It therefore copies the dialog pointer and refers only to the engine, which outlives
  // the scene.
  addChats->entryTemplate = [&e, coinsDialog](GameObject* list) { return PhraseEntry(e, list, coinsDialog); };
  GameObject* emojis = List(e, "EmojiList", tabs->pages[1]);
  auto* addEmojis = tabs->pages[1]->AddComponent<economy::AddEmojiBubbles>();
  addEmojis->parent = emojis;
  addEmojis->entryTemplate = [&e, coinsDialog](GameObject* list) { return EmojiEntry(e, list, coinsDialog); };
  CoinsPage(e, tabs->pages[2], iap);
  // All pages start hidden; ShopTabs decides which one shows.
  for (auto* page : tabs->pages) page->SetActive(false);

  MakeButton(e, "ShopClose", "Close", {0, 565}, {240, 76}, panel, kNeutral, [shop] { shop->SetActive(false); });
  ConfirmationDialog(e, shop, iap);
  shop->SetActive(false);
}

void ShowShop(engine::Engine& e) {
  GameObject* shop = nullptr;
  // The assignment inside the condition is intended: the search stops at the first root that holds
  // the window, and shop stays null if none does.
  for (const auto& root : e.sceneRoots())
    if ((shop = root->FindChild(kShopName))) break;
  if (!shop) return;
  shop->SetActive(true);
  if (auto* ads = economy::AdsController::Instance()) ads->loadAd(economy::AdLocation::StoreWindow);
  auto* tabs = shop->GetComponentInChildren<economy::ShopTabs>();
  // Reopening returns to the opening tab instead of the one last used. Until the tabs component
  // has started, no tab is chosen from here.
  if (tabs && tabs->started()) tabs->ShowTab(tabs->openingTab());
}

}  // namespace shell
