#pragma once
#include <string>
#include <vector>

namespace services {

/// How the store treats a product once bought: a consumable can be bought again and again.
enum class ProductType { Consumable = 0 };

/// A product the game asks the store to offer.
struct ProductDefinition {
  std::string id;
  ProductType type = ProductType::Consumable;
};

/// A product as the store lists it, with the price text in the player's own currency.
struct StoreProduct {
  std::string id;
  std::string title;
  std::string localizedPriceString;
};

/// A finished payment handed to the game.
struct PurchaseEventArgs {
  StoreProduct purchasedProduct;
  std::string transactionID;
  /// The store's signed proof of the payment; the server credits the coins against it once.
  std::string receipt;
};

/// What the game answers for a payment: Complete lets the store close the transaction.
enum class PurchaseProcessingResult { Complete = 0, Pending = 1 };

class StoreService;

/// The game's side of the store: every answer arrives on the main thread.
class StoreListener {
 public:
  virtual ~StoreListener() = default;
  /// The store is ready; `controller` takes purchases from now on.
  virtual void OnInitialized(StoreService& controller) = 0;
  virtual void OnInitializeFailed(const std::string& reason) = 0;
  /// A payment went through: grant what was bought.
  virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args) = 0;
  /// A purchase did not go through (cancelled, unavailable, refused); nothing was charged.
  virtual void OnPurchaseFailed(const StoreProduct& product, const std::string& reason) = 0;
};

/// The app store's in-app purchase service as the game sees it.
class StoreService {
 public:
  virtual ~StoreService() = default;
  /// Asks the store for these products; answers with OnInitialized or OnInitializeFailed.
  virtual void Initialize(const std::vector<ProductDefinition>& products, StoreListener& listener) = 0;
  /// Starts buying a product; answers with ProcessPurchase or OnPurchaseFailed.
  virtual void InitiatePurchase(const std::string& productId) = 0;
  /// The listed product with that id, or nullptr when the store does not offer it.
  virtual const StoreProduct* WithID(const std::string& productId) const = 0;
};

}  // namespace services
