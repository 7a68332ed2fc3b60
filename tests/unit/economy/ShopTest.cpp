// The shop: packs for coins as the profile records them and the chat then offers them, and coin
// packs through the stand-in store with its confirmation step.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "economy/AddChatBubbles.h"
#include "economy/AddEmojiBubbles.h"
#include "economy/BuyItemControl.h"
#include "economy/ChangeStoreTabsColor.h"
#include "economy/ChatShopController.h"
#include "economy/EmojiShopController.h"
#include "economy/IAPController.h"
#include "economy/ShopPacks.h"
#include "economy/ShopTabs.h"
#include "economy/StoreReceipts.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "services/InMemoryProfileBackend.h"
#include "services/StandInStore.h"
#include "social/ChatCatalogue.h"
#include "state/GameManager.h"

namespace {

using economy::PackPurchase;
using economy::ShopPackKind;
using state::GameManager;

/// A signed-in profile on the in-memory backend, with the menu's not-enough-coins dialog.
class Shop : public ::testing::Test {
 protected:
  // The GameManager is one instance shared by all tests in the process, so it is reset before
  // each. The dialog starts hidden, which lets a test read an active dialog as the sign of a
  // refused purchase.
  Shop() {
    GameManager::Instance().resetAllData();
    dialog = e.CreateObject("NotEnoughCoinsDialog");
    dialog->SetActive(false);
  }
  // The profile holds a pointer to this fixture's backend while the GameManager outlives the
  // fixture. The destructor body runs before the members are destroyed, so the profile is released
  // while the backend still exists.
  ~Shop() override { GameManager::Instance().myPlayerData.reset(); }
  // Starts a fresh profile for LOCAL and makes it the GameManager's current one. The previous
  // profile is replaced, so a reference returned by an earlier call should not be used after the
  // next.
  accounts::MyPlayerData& Profile(int coins, const std::string& chats = "", const std::string& emoji = "") {
    // The server's record and the device's cache of it start alike.
    backend.records["LOCAL"] = {{"Coins", std::to_string(coins)}, {"Chats", chats}, {"Emoji", emoji}};
    backend.walletCalls.clear();
    // A copy, not a view of the server's record: a change made on one side does not show on the
    // other by itself, so tests can check the two separately.
    record = std::make_shared<services::UserData>(backend.records["LOCAL"]);
    GameManager::Instance().myPlayerData = std::make_shared<accounts::MyPlayerData>(record, false, &backend);
    return *GameManager::Instance().myPlayerData;
  }
  /// The value of `key` the server holds.
  std::string Written(const std::string& key) { return backend.records["LOCAL"][key]; }
  engine::Engine e;
  engine::VirtualClock clock{e};
  services::InMemoryProfileBackend backend;
  std::shared_ptr<services::UserData> record;
  engine::GameObject* dialog = nullptr;
};

TEST_F(Shop, APackIsSoldWhenTheCoinsCoverItAndRecordedAsTheChatReadsIt) {
  struct Case {
    ShopPackKind kind;
    int index;
    int coins;
    PackPurchase result;
    int coinsAfter;
    const char* recorded;  // the "Chats" or "Emoji" value afterwards
  };
  // The rows sit on both sides of the price: pack 0 costs 1000, so 1000 coins buy it and leave 0,
  // while 999 are refused and stay 999. Phrase pack 5 costs 250000, so 300000 leave 50000 and
  // 249999 are one short.
  const Case cases[] = {
      {ShopPackKind::Phrases, 0, 1000, PackPurchase::Bought, 0, ";'0'"},  // exactly the price
      {ShopPackKind::Phrases, 0, 999, PackPurchase::NotEnoughCoins, 999, ""},
      {ShopPackKind::Phrases, 5, 300000, PackPurchase::Bought, 50000, ";'5'"},
      {ShopPackKind::Phrases, 5, 249999, PackPurchase::NotEnoughCoins, 249999, ""},
      {ShopPackKind::Emojis, 0, 1000, PackPurchase::Bought, 0, ";'0'"},
      {ShopPackKind::Emojis, 4, 100000, PackPurchase::Bought, 0, ";'4'"},
      {ShopPackKind::Emojis, 4, 99999, PackPurchase::NotEnoughCoins, 99999, ""},
      {ShopPackKind::Emojis, 5, 1000000, PackPurchase::NoSuchPack, 1000000, ""},  // pack 6 does not exist
  };
  for (const auto& c : cases) {
    // The backend is shared by all rows, so its writes are cleared here and its wallet calls in
    // Profile; otherwise a refused row would see the calls of a sale before it.
    backend.ClearWrites();
    auto& profile = Profile(c.coins);
    const bool phrases = c.kind == ShopPackKind::Phrases;
    SCOPED_TRACE((phrases ? "phrases " : "emojis ") + std::to_string(c.index) + " with " + std::to_string(c.coins));
    EXPECT_EQ(economy::ShopPacks::Buy(profile, c.kind, c.index), c.result);
    EXPECT_EQ(profile.GetCoins(), c.coinsAfter);
    EXPECT_EQ(phrases ? profile.GetChats() : profile.GetEmoji(), c.recorded);
    EXPECT_TRUE(backend.writes.empty()) << "coins and packs never travel as user-data writes";
    if (c.result != PackPurchase::Bought) {
      EXPECT_TRUE(backend.walletCalls.empty()) << "a refused purchase asks nothing";
      // The checks below describe a completed sale, so refused rows end here.
      continue;
    }
    // One server operation charged the price and recorded the pack; the cache holds its answer.
    EXPECT_EQ(backend.walletCalls, (std::vector<std::string>{"BuyPack"}));
    EXPECT_EQ(Written("Coins"), std::to_string(c.coinsAfter));
    EXPECT_EQ(Written(phrases ? "Chats" : "Emoji"), c.recorded);
    // The table's chat offers what was bought: the pack's 6 phrases, or the 12 pictures of pack index + 1.
    auto offer = social::ChatCatalogue::For(Written("Chats"), Written("Emoji"), 12, 6);
    if (phrases) {
      // The 6 bought phrases follow 18 others, which puts the first of them at index 18. The size
      // is asserted first because the next line indexes into the list.
      ASSERT_EQ(offer.phrases.size(), 24u);
      EXPECT_EQ(offer.phrases[18], state::StaticStrings::chatMessagesExtended[static_cast<size_t>(c.index)][0]);
    } else {
      // Twelve pictures come before the bought ones. Entry 4, for example, starts at picture (4 +
      // 1) * 12 = 60.
      ASSERT_EQ(offer.emojis.size(), 24u);
      EXPECT_EQ(offer.emojis[12], (c.index + 1) * 12);
    }
  }
}

TEST_F(Shop, AnOwnedPackIsNotSoldAgainAndOwningOneDoesNotOwnItsLongerNamesakes) {
  // 500000 coins are more than either pack costs, so a refusal can only come from the ownership
  // check. The lists differ, 1 for phrases and 3 for emojis, so mixing them up would show as a
  // sale.
  auto& profile = Profile(500000, ";'1'", ";'3'");
  EXPECT_EQ(economy::ShopPacks::Buy(profile, ShopPackKind::Phrases, 1), PackPurchase::AlreadyOwned);
  EXPECT_EQ(economy::ShopPacks::Buy(profile, ShopPackKind::Emojis, 3), PackPurchase::AlreadyOwned);
  EXPECT_TRUE(backend.writes.empty());
  EXPECT_EQ(profile.GetCoins(), 500000);
  // Entry 1 is listed as '1': that is not '10' or '11', and the emoji list is not the phrase list.
  auto& other = Profile(0, ";'10';'11'", ";'1'");
  EXPECT_FALSE(economy::ShopPacks::Owned(other, ShopPackKind::Phrases, 1));
  EXPECT_TRUE(economy::ShopPacks::Owned(other, ShopPackKind::Emojis, 1));
  EXPECT_TRUE(economy::ShopPacks::Owned(other, ShopPackKind::Phrases, 10));
}

/// The two tabs of packs built as the window does, one entry per pack.
class ShopLists : public Shop {
 protected:
  // Builds one tab and returns its entry controllers in the order the builder made them, so index
  // i in a test is entry i of the shop. The builder calls the template for each entry, and the
  // controllers fill in their texts during the one frame run here.
  template <class Builder, class Controller>
  std::vector<Controller*> Build() {
    std::vector<Controller*> entries;
    engine::GameObject* page = e.CreateObject("Page");
    engine::GameObject* list = e.CreateObject("List", page);
    auto* builder = page->AddComponent<Builder>();
    builder->parent = list;
    // The template captures locals by reference, so the entries have to be built by the frame
    // below, before Build returns.
    builder->entryTemplate = [&](engine::GameObject* parent) {
      engine::GameObject* entry = e.CreateObject("Entry", parent);
      auto* c = entry->AddComponent<Controller>();
      c->dialog = dialog;
      c->priceText = e.CreateObject("Price", entry)->AddComponent<engine::Text>();
      c->chatName = e.CreateObject("Name", entry)->AddComponent<engine::Text>();
      c->button = e.CreateObject("Buy", entry)->AddComponent<engine::Button>();
      c->buttonText = e.CreateObject("BuyLabel", entry)->AddComponent<engine::Text>();
      // Chosen at compile time, because the two controllers preview their packs through different
      // members: emojis get an empty parent to fill with pictures, phrases a fixed row of bubbles.
      if constexpr (std::is_same_v<Controller, economy::EmojiShopController>) {
        c->parent = e.CreateObject("Previews", entry);
      } else {
        // One bubble for each of a pack's 6 phrases. The label is the bubble's first child, which
        // is where the tests read the text from.
        for (int k = 0; k < 6; ++k) {
          engine::GameObject* bubble = e.CreateObject("Bubble", entry);
          e.CreateObject("Label", bubble)->AddComponent<engine::Text>();
          c->bubbles.push_back(bubble);
        }
      }
      entries.push_back(c);
      return c;
    };
    clock.Frames(1);
    return entries;
  }
};

TEST_F(ShopLists, EntriesShowTitlesPricesAndPreviewsAndOwnedOnesSayOwned) {
  // Owns phrase entry 2 and emoji entry 4, so each tab has one entry that must say "Owned" next to
  // others that are still for sale.
  Profile(5000, ";'2'", ";'4'");
  auto phrases = Build<economy::AddChatBubbles, economy::ChatShopController>();
  ASSERT_EQ(phrases.size(), 6u);
  EXPECT_EQ(phrases[1]->chatName->text, "Emoticons");
  // Prices are shown with a space between groups of three digits: 5000 reads "5 000".
  EXPECT_EQ(phrases[1]->priceText->text, "5 000");
  EXPECT_EQ(phrases[5]->priceText->text, "250 000");
  EXPECT_EQ(phrases[1]->bubbles[3]->children().front()->GetComponent<engine::Text>()->text, ";D");
  EXPECT_EQ(phrases[2]->buttonText->text, "Owned");
  EXPECT_FALSE(phrases[2]->button->interactable);
  EXPECT_TRUE(phrases[3]->button->interactable);

  auto emojis = Build<economy::AddEmojiBubbles, economy::EmojiShopController>();
  ASSERT_EQ(emojis.size(), 5u) << "pack 0 is free and not sold";
  // Entry 0 shows pack 1: pictures 12 to 23.
  ASSERT_EQ(emojis[0]->parent->children().size(), 12u);
  EXPECT_EQ(emojis[0]->parent->children().front()->GetComponent<engine::Image>()->sprite, "emoji:12");
  // The last picture of the last entry: pack 4 + 1 starts at 60, and its twelfth picture is 60 +
  // 11 = 71.
  EXPECT_EQ(emojis[4]->parent->children().back()->GetComponent<engine::Image>()->sprite, "emoji:71");
  EXPECT_EQ(emojis[4]->buttonText->text, "Owned");
  EXPECT_EQ(emojis[3]->priceText->text, "50 000");
}

TEST_F(ShopLists, TheBuyButtonSellsOnceOrOpensTheCoinsDialog) {
  // 6000 coins are followed through the whole test: too few for the 10 000 pack, enough for the 5
  // 000 one, which leaves 1000, exactly the price of emoji entry 0. After that nothing is left for
  // emoji entry 1.
  auto& profile = Profile(6000);
  auto phrases = Build<economy::AddChatBubbles, economy::ChatShopController>();
  phrases[2]->buyChat();  // 10 000: too dear
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_TRUE(backend.writes.empty());
  EXPECT_TRUE(phrases[2]->button->interactable);
  // Hidden again so that the check after the next purchase shows that a successful sale does not
  // open it.
  dialog->SetActive(false);
  phrases[1]->buyChat();  // 5 000
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(profile.GetCoins(), 1000);
  EXPECT_EQ(phrases[1]->buttonText->text, "Owned");
  EXPECT_FALSE(phrases[1]->button->interactable);
  // Calling buyChat directly goes past the disabled button, so the controller itself has to leave
  // the balance and the recorded list alone.
  phrases[1]->buyChat();  // a second tap that got through all the same
  EXPECT_EQ(profile.GetCoins(), 1000);
  EXPECT_EQ(profile.GetChats(), ";'1'");

  auto emojis = Build<economy::AddEmojiBubbles, economy::EmojiShopController>();
  emojis[0]->buyEmoji();
  EXPECT_EQ(profile.GetCoins(), 0);
  EXPECT_EQ(profile.GetEmoji(), ";'0'");
  EXPECT_EQ(emojis[0]->buttonText->text, "Owned");
  emojis[1]->buyEmoji();
  EXPECT_TRUE(dialog->activeSelf());
}

/// The run's store controller on the stand-in store, and six coin buttons.
class CoinStore : public Shop {
 protected:
  CoinStore() {
    store = std::make_shared<services::StandInStore>();
    store->askConfirmation = [this](const services::StoreProduct& p) { asked.push_back(p.id); };
    // As the shop wires it: the server's store stand-in signs each payment.
    economy::UseServerReceipts(*store, e);
  }
  void Start() {
    iap = e.CreateObject(economy::IAPController::kObjectName)->AddComponent<economy::IAPController>(store);
    for (int i = 1; i <= 6; ++i) {
      auto* button = e.CreateObject("Coin" + std::to_string(i))->AddComponent<economy::BuyItemControl>(i, iap);
      button->priceText = button->gameObject()->AddComponent<engine::Text>();
      button->priceText->text = "Buy";
      buttons.push_back(button);
    }
    clock.Frames(1);
  }
  std::shared_ptr<services::StandInStore> store;
  economy::IAPController* iap = nullptr;
  std::vector<economy::BuyItemControl*> buttons;
  std::vector<std::string> asked;
};

TEST_F(CoinStore, EachButtonBuysItsProductOnceConfirmedAndACancelAddsNothing) {
  Start();
  EXPECT_EQ(economy::IAPController::Current(), iap);
  EXPECT_TRUE(iap->gameObject()->persistent());
  const struct {
    int index;
    const char* id;
    int coins;
  } table[] = {{1, "coin_100", 100},   {2, "coin_500", 500},     {3, "coin_1000", 1000},
               {4, "coin_5000", 5000}, {5, "coin_25000", 25000}, {6, "coin_50000", 50000}};
  for (const auto& row : table) {
    auto& profile = Profile(7);
    buttons[static_cast<size_t>(row.index - 1)]->buyItem();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), row.id);
    EXPECT_EQ(profile.GetCoins(), 7) << "nothing is added before the player confirms";
    store->Confirm();
    EXPECT_EQ(profile.GetCoins(), 7 + row.coins) << row.id;
  }
  EXPECT_EQ(store->completed.size(), 6u);
  auto& profile = Profile(7);
  buttons[4]->buyItem();
  backend.ClearWrites();
  store->Cancel();
  EXPECT_EQ(profile.GetCoins(), 7);
  EXPECT_TRUE(backend.writes.empty());
  store->Confirm();  // nothing waits any more
  EXPECT_EQ(profile.GetCoins(), 7);
  // Every button shows its product's price, the largest pack's too.
  EXPECT_EQ(buttons[0]->priceText->text, "$0.99");
  EXPECT_EQ(buttons[4]->priceText->text, "$89.99");
  EXPECT_EQ(buttons[5]->priceText->text, "$149.99");
  iap->OnPurchaseClicked(0);
  iap->OnPurchaseClicked(7);
  EXPECT_EQ(asked.size(), 7u) << "no product behind other indexes";
}

TEST_F(CoinStore, AnUnknownProductIsCompletedWithoutCoinsAndNothingIsBoughtBeforeTheStoreIsReady) {
  auto& profile = Profile(7);
  // An event made by hand, as if the store reported a payment for a product the shop does not
  // know.
  services::PurchaseEventArgs odd{{"coin_999", "", ""}, "t1", ""};
  // Holds back the store's start until Flush, so the part up to there runs with a controller that
  // is not ready.
  store->deferred = true;
  Start();
  EXPECT_FALSE(iap->ready());
  buttons[0]->buyItem();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(buttons[0]->priceText->text, "Buy");
  store->Flush();
  ASSERT_TRUE(iap->ready());
  // The purchase is still reported as complete, although no coins are credited.
  EXPECT_EQ(iap->ProcessPurchase(odd), services::PurchaseProcessingResult::Complete);
  EXPECT_EQ(profile.GetCoins(), 7);
  // The same button that did nothing before Flush now reaches the confirmation step, and it is the
  // first one asked for.
  buttons[0]->buyItem();
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(CoinStore, AReplayedForgedOrMissingReceiptCreditsNothing) {
  Start();
  auto& profile = Profile(7);
  buttons[4]->buyItem();
  store->Confirm();
  EXPECT_EQ(profile.GetCoins(), 25007);
  // Every event has a transaction id of its own, so a credit cannot be turned down for a repeated
  // id: the receipt has to decide. The genuine purchase above brought 7 + 25000 = 25007 coins, and
  // that must remain the balance after each event.
  const services::PurchaseEventArgs replays[] = {
      {{"coin_25000", "", ""}, "t8", "receipt-1:coin_25000"},   // the same receipt again
      {{"coin_50000", "", ""}, "t9", "receipt-99:coin_50000"},  // one the store never issued
      {{"coin_50000", "", ""}, "t10", ""},                      // a payment without a receipt
  };
  for (const auto& args : replays) {
    EXPECT_EQ(iap->ProcessPurchase(args), services::PurchaseProcessingResult::Complete);
    EXPECT_EQ(profile.GetCoins(), 25007) << args.transactionID;
  }
  // Checks the server's record as well, since GetCoins reads the profile on the device.
  EXPECT_EQ(backend.records["LOCAL"]["Coins"], "25007");
}

TEST_F(CoinStore, TheNoteSaysWhatTheServerAnsweredATestStoreOrNoStoreAtAll) {
  auto* note = e.CreateObject(std::string(economy::kStoreNoteName))->AddComponent<engine::Text>();
  note->text = std::string(economy::kStoreNoteBefore);
  Start();
  auto& profile = Profile(7);
  buttons[0]->buyItem();
  store->Confirm();
  EXPECT_EQ(profile.GetCoins(), 107);
  EXPECT_EQ(note->text, "Test store: this purchase charged no money.");
  // A server without its store stand-in.
  backend.failWith = "the store is not available on this server";
  buttons[5]->buyItem();
  store->Confirm();
  EXPECT_EQ(profile.GetCoins(), 107);
  EXPECT_EQ(note->text, "No coins were bought: the store is not available on this server.");
}

TEST_F(CoinStore, AStoreThatFailsToStartTakesNoPurchases) {
  // Set before Start, because the store is initialised during it. The controller then stays
  // unready, and a tap does not get as far as the confirmation.
  store->failInitializeWith = "NoProductsAvailable";
  Start();
  EXPECT_FALSE(iap->ready());
  buttons[2]->buyItem();
  EXPECT_TRUE(asked.empty());
}

TEST_F(Shop, TheCoinsTabIsOfferedUnlessTheConfigurationHidesIt) {
  // A ShopTabs made on its own, without a window, shows the default before the loop overrides it.
  EXPECT_FALSE(economy::ShopTabs().hideCoinsTab) << "follows hideCoinsTabInShop, false as shipped";
  for (bool hide : {false, true}) {
    engine::GameObject* window = e.CreateObject("Shop");
    auto* colors = window->AddComponent<economy::ChangeStoreTabsColor>();
    auto* tabs = window->AddComponent<economy::ShopTabs>();
    tabs->colors = colors;
    tabs->hideCoinsTab = hide;
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* tab = e.CreateObject("Tab", window);
      auto* image = tab->AddComponent<engine::Image>();
      // The laid-out colour, which the selected tab is expected to show, while an unselected one
      // turns to {0, 51, 120, 255}.
      image->color = {46, 160, 90, 255};
      colors->tabs.push_back(image);
      // Images, buttons and pages are added in the same order, so one index stands for the same
      // tab in all three lists. Index 2 is the coins tab.
      tabs->tabButtons.push_back(tab);
      tabs->pages.push_back(e.CreateObject("Page", window));
    }
    clock.Frames(1);
    SCOPED_TRACE(hide ? "hidden" : "shown");
    EXPECT_EQ(tabs->tabButtons[2]->activeSelf(), !hide);
    // The window opens on the coins tab when it is offered and falls back to the first tab when it
    // is hidden.
    EXPECT_EQ(tabs->selected(), hide ? 0 : 2);
    // Asking for the coins tab by index must not open its page while it is hidden.
    tabs->ShowTab(2);
    EXPECT_EQ(tabs->pages[2]->activeSelf(), !hide);
    tabs->ShowTab(1);
    EXPECT_TRUE(tabs->pages[1]->activeSelf());
    EXPECT_FALSE(tabs->pages[0]->activeSelf());
    EXPECT_EQ(colors->tabs[1]->color, (engine::Color{46, 160, 90, 255}));
    EXPECT_EQ(colors->tabs[0]->color, (engine::Color{0, 51, 120, 255}));
  }
}

}  // namespace
