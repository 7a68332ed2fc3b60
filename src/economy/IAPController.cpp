/*
 * Offers six consumable coin products to the store and turns button clicks into purchases. Awake
 * passes the products along with this object as listener; OnInitialized then supplies the pointer
 * that OnPurchaseClicked needs. A finished purchase arrives in ProcessPurchase, which hands its
 * receipt to the wallet backend. The profile's coins change through the server's answer, not by
 * adding the amount here.
 */
#include "economy/IAPController.h"

#include <array>
#include <utility>

#include "accounts/MyPlayerData.h"
#include "engine/DeviceContext.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "state/GameManager.h"

namespace economy {

namespace {
/// The live IAPController of the device whose work runs now.
IAPController*& current() { return engine::DeviceContext::Current().Screen<IAPController>(); }
}

IAPController* IAPController::Current() { return current(); }

void IAPController::Awake() {
  current() = this;
  gameObject()->DontDestroyOnLoad();
  // Without a store the controller is still registered and reachable through Current(), but
  // nothing is offered.
  if (!store) return;
  std::vector<services::ProductDefinition> products;
  // Consumable products can be bought again, which coin packs need.
  for (const std::string* id :
       {&SKU_AND_100, &SKU_AND_500, &SKU_AND_1000, &SKU_AND_5000, &SKU_AND_25000, &SKU_AND_50000})
    products.push_back({*id, services::ProductType::Consumable});
  store->Initialize(products, *this);
}

void IAPController::OnDestroy() {
  if (current() == this) current() = nullptr;
}

void IAPController::OnInitialized(services::StoreService& ready) { controller = &ready; }

void IAPController::OnInitializeFailed(const std::string& reason) {
  engine::Log::Info("IAP Initizalization FAILED!! " + reason);
}

// Compares with the current values of the SKU fields: with the defaults "coin_500" gives 500,
// while "coin_60" is not in the table and gives 0.
int IAPController::CoinsFor(const std::string& id) const {
  const std::array<std::pair<const std::string*, int>, 6> table{{{&SKU_AND_100, 100},
                                                                 {&SKU_AND_500, 500},
                                                                 {&SKU_AND_1000, 1000},
                                                                 {&SKU_AND_5000, 5000},
                                                                 {&SKU_AND_25000, 25000},
                                                                 {&SKU_AND_50000, 50000}}};
  for (const auto& [sku, coins] : table)
    if (*sku == id) return coins;
  return 0;
}

// The coin amount serves only as a test for a known product; the wallet gets the receipt, not the
// number. For "coin_1000" the test is 1000 > 0, so a purchase with a wallet and a receipt is
// redeemed.
services::PurchaseProcessingResult IAPController::ProcessPurchase(const services::PurchaseEventArgs& args) {
  int coins = CoinsFor(args.purchasedProduct.id);
  auto& profile = state::GameManager::Instance().myPlayerData;
  services::WalletBackend* wallet = profile ? profile->wallet() : nullptr;
  // The server credits the coins against the store's receipt, once per transaction.
  if (coins > 0 && wallet && !args.receipt.empty()) {
    // The reply can come after the profile is gone, so the callbacks hold the record weakly and do
    // not capture this controller.
    std::weak_ptr<services::UserData> record = profile->weakRecord();
    services::ProfileBackend* backend = profile->backend;
    wallet->RedeemStoreReceipt(
        args.receipt,
        [record](const services::WalletOutcome& out) { accounts::MyPlayerData::TakeServerValues(record, out.values); },
        [record, backend](const std::string& message) {
          engine::Log::Info("IAP purchase not credited: " + message);
          accounts::MyPlayerData::Resync(backend, record);
        });
  } else if (coins > 0) {
    engine::Log::Info("IAP purchase without a receipt: nothing credited");
  }
  // Completed in every case: an unknown product grants nothing, and holding it open would only
  // have the store hand it over again.
  return services::PurchaseProcessingResult::Complete;
}

void IAPController::OnPurchaseFailed(const services::StoreProduct&, const std::string& reason) {
  engine::Log::Info("IAP purchase FAILED!! " + reason);
}

void IAPController::OnPurchaseClicked(int index) {
  if (!controller) return;
  const std::array<const std::string*, 6> skus{&SKU_AND_100,  &SKU_AND_500,   &SKU_AND_1000,
                                               &SKU_AND_5000, &SKU_AND_25000, &SKU_AND_50000};
  // Checked before the subtraction below, as index 0 would become -1 and wrap to a huge array
  // position. Button 1 maps to entry 0 and button 6 to entry 5.
  if (index < 1 || index > 6) return;
  controller->InitiatePurchase(*skus[static_cast<size_t>(index - 1)]);
}

}  // namespace economy
