#pragma once
#include <memory>
#include <string>

#include "engine/Component.h"
#include "services/StoreService.h"

namespace economy {

/// Sells coins for real money through the store: offers the six coin products when created,
/// starts a purchase for a coin button and adds the bought coins to the profile. One for the whole
/// run, on a persistent object; reached through Current().
class IAPController : public engine::Component, public services::StoreListener {
 public:
  static constexpr const char* kObjectName = "IAPController";
  /// The live controller, or nullptr.
  static IAPController* Current();

  explicit IAPController(std::shared_ptr<services::StoreService> store) : store(std::move(store)) {}
  /// Registers itself, stays across scene loads and asks the store for the six products.
  void Awake() override;
  void OnDestroy() override;

  void OnInitialized(services::StoreService& controller) override;
  void OnInitializeFailed(const std::string& reason) override;
  /// Adds the coins of the bought product; always completes the transaction.
  services::PurchaseProcessingResult ProcessPurchase(const services::PurchaseEventArgs& args) override;
  void OnPurchaseFailed(const services::StoreProduct& product, const std::string& reason) override;
  /// Coin button 1..6: starts buying its product once the store is ready; anything else does nothing.
  void OnPurchaseClicked(int index);

  /// Whether the store answered and takes purchases.
  bool ready() const { return controller != nullptr; }
  /// The store once it is ready, else nullptr.
  services::StoreService* storeController() const { return controller; }
  /// The store this controller asked (ready or not).
  const std::shared_ptr<services::StoreService>& service() const { return store; }
  /// The coins product `id` adds (0 for an id that is not one of the six).
  int CoinsFor(const std::string& id) const;

  std::string SKU_AND_100 = "coin_100";
  std::string SKU_AND_500 = "coin_500";
  std::string SKU_AND_1000 = "coin_1000";
  std::string SKU_AND_5000 = "coin_5000";
  std::string SKU_AND_25000 = "coin_25000";
  std::string SKU_AND_50000 = "coin_50000";
  // Ids of the other platform's store; not offered here.
  std::string SKU_IOS_1 = "coin_1";
  std::string SKU_IOS_5 = "coin_5";
  std::string SKU_IOS_12 = "coin_12";
  std::string SKU_IOS_60 = "coin_60";
  std::string SKU_IOS_120 = "coin_120";
  /// The products whose prices label coin buttons 1..6: each button shows its own product's price.
  std::string SKU_1_COINS = "coin_100";
  std::string SKU_5_COINS = "coin_500";
  std::string SKU_12_COINS = "coin_1000";
  std::string SKU_60_COINS = "coin_5000";
  std::string SKU_120_COINS = "coin_25000";
  std::string SKU_250_COINS = "coin_50000";

 private:
  std::shared_ptr<services::StoreService> store;
  services::StoreService* controller = nullptr;
};

}  // namespace economy
