#pragma once
#include <functional>
#include <string>
#include <vector>

#include "services/StoreService.h"

namespace services {

/// The store of a desktop or test build: it lists the game's coin products with made-up prices and,
/// instead of charging anybody, asks the player to confirm each purchase (a dialog in the window;
/// tests answer themselves). Confirm() completes the pending purchase, Cancel() drops it.
class StandInStore : public StoreService {
 public:
  /// A store listing the six coin products.
  StandInStore();

  void Initialize(const std::vector<ProductDefinition>& products, StoreListener& listener) override;
  void InitiatePurchase(const std::string& productId) override;
  const StoreProduct* WithID(const std::string& productId) const override;

  /// Completes the purchase waiting for confirmation (nothing happens when none waits).
  void Confirm();
  /// Drops the purchase waiting for confirmation; the game hears "UserCancelled".
  void Cancel();
  /// The product waiting for confirmation, or nullptr.
  const StoreProduct* pending() const { return pendingId.empty() ? nullptr : WithID(pendingId); }

  /// Shows the confirmation step for a purchase (the window sets it). Without it purchases are
  /// refused, so nothing is ever bought unasked.
  std::function<void(const StoreProduct& product)> askConfirmation;
  /// Where a confirmed purchase gets its receipt (the server's store stand-in signs it); `done`
  /// gets the receipt, or an empty text when none was issued (the purchase then fails).
  std::function<void(const std::string& productId, std::function<void(const std::string& receipt)> done)> issueReceipt;
  /// When not empty, Initialize fails with this reason (a store that cannot be reached).
  std::string failInitializeWith;
  /// When set, Initialize answers only at Flush() (a store that answers later).
  bool deferred = false;
  /// Runs the answers held back while `deferred` was set.
  void Flush();

  /// What the store has for sale, in listing order.
  std::vector<StoreProduct> listing;
  /// Transactions the game reported complete.
  std::vector<std::string> completed;

 private:
  void Answer(std::function<void()> fn);
  void Fail(const std::string& productId, const std::string& reason);
  StoreListener* listener = nullptr;
  std::vector<std::string> offered;
  bool ready = false;
  std::string pendingId;
  int transactions = 0;
  std::vector<std::function<void()>> held;
};

}  // namespace services
