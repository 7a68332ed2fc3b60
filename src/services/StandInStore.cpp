/*
 * Simulates a store by holding one purchase at a time: Initialize filters the asked products
 * against the listing, InitiatePurchase parks a product id in pendingId, and Confirm or Cancel
 * takes it out and answers the listener. Refusals reach the listener through Fail with a reason
 * text. Only the listener's address is kept, so it has to outlive the store's answers.
 */
#include "services/StandInStore.h"

#include <algorithm>

namespace services {

StandInStore::StandInStore()
    : listing{{"coin_100", "100 coins", "$0.99"},       {"coin_500", "500 coins", "$3.99"},
              {"coin_1000", "1 000 coins", "$6.99"},    {"coin_5000", "5 000 coins", "$24.99"},
              {"coin_25000", "25 000 coins", "$89.99"}, {"coin_50000", "50 000 coins", "$149.99"}} {}

void StandInStore::Answer(std::function<void()> fn) {
  if (deferred)
    held.push_back(std::move(fn));
  else
    fn();
}

void StandInStore::Flush() {
  // The queue is moved out first, so an answer that queues another while deferred does not disturb
  // the loop; the new one waits for the next Flush().
  auto answers = std::move(held);
  held.clear();
  for (auto& fn : answers) fn();
}

void StandInStore::Initialize(const std::vector<ProductDefinition>& products, StoreListener& who) {
  listener = &who;
  Answer([this, products] {
    if (!failInitializeWith.empty()) {
      listener->OnInitializeFailed(failInitializeWith);
      return;
    }
    offered.clear();
    for (const auto& p : products)
      if (std::any_of(listing.begin(), listing.end(), [&](const StoreProduct& l) { return l.id == p.id; }))
        offered.push_back(p.id);
    ready = true;
    listener->OnInitialized(*this);
  });
}

const StoreProduct* StandInStore::WithID(const std::string& productId) const {
  if (std::find(offered.begin(), offered.end(), productId) == offered.end()) return nullptr;
  for (const auto& l : listing)
    if (l.id == productId) return &l;
  return nullptr;
}

void StandInStore::Fail(const std::string& productId, const std::string& reason) {
  if (!listener) return;
  const StoreProduct* known = WithID(productId);
  listener->OnPurchaseFailed(known ? *known : StoreProduct{productId, "", ""}, reason);
}

void StandInStore::InitiatePurchase(const std::string& productId) {
  if (!ready) return Fail(productId, "PurchasingUnavailable");
  const StoreProduct* product = WithID(productId);
  if (!product) return Fail(productId, "ProductUnavailable");
  if (!askConfirmation) return Fail(productId, "PurchasingUnavailable");
  // A purchase still waiting (its dialog went with a scene change) gives way to the new one.
  if (!pendingId.empty()) Cancel();
  // Set before asking, because the callback may call Confirm() or Cancel() at once.
  pendingId = productId;
  askConfirmation(*product);
}

void StandInStore::Confirm() {
  if (pendingId.empty() || !listener) return;
  PurchaseEventArgs args{*WithID(pendingId), "stand-in-" + std::to_string(++transactions), ""};
  // Cleared before the listener hears anything, so a purchase it starts from its answer is not
  // wiped here.
  pendingId.clear();
  if (!issueReceipt) {
    if (listener->ProcessPurchase(args) == PurchaseProcessingResult::Complete) completed.push_back(args.transactionID);
    return;
  }
  // The arguments are copied into the callback because the receipt may come after Confirm() has
  // returned; `mutable` lets it be filled in there.
  issueReceipt(args.purchasedProduct.id, [this, args](const std::string& receipt) mutable {
    if (receipt.empty()) return Fail(args.purchasedProduct.id, "PaymentDeclined");
    args.receipt = receipt;
    if (listener && listener->ProcessPurchase(args) == PurchaseProcessingResult::Complete)
      completed.push_back(args.transactionID);
  });
}

void StandInStore::Cancel() {
  if (pendingId.empty()) return;
  std::string id = std::move(pendingId);
  pendingId.clear();
  Fail(id, "UserCancelled");
}

}  // namespace services
