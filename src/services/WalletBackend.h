#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/UserData.h"

namespace services {

/// What the server answered for a wallet operation.
struct WalletOutcome {
  /// The entries the server keeps, as the profile holds them ("Coins" always; "Chats", "Emoji",
  /// "FortuneWheelLastFreeTime" when the operation changed them). The cache takes them as they are.
  UserData values;
  int sector = -1;          ///< the wheel's sector (SpinFortuneWheel)
  std::int64_t reward = 0;  ///< coins the wheel paid, or coins a receipt added
  std::string receipt;      ///< PurchaseStoreProduct
  bool testStore = false;   ///< PurchaseStoreProduct, RedeemStoreReceipt: the server's store stand-in answered
  std::string token;        ///< GetWebApiToken
};

/// The coin operations the server decides: every coin changes there, and each call with a
/// request id pays at most once however often it is retried. Answers arrive on the main thread.
class WalletBackend {
 public:
  using Done = std::function<void(const WalletOutcome&)>;
  using WalletFailure = std::function<void(const std::string& errorMessage)>;
  virtual ~WalletBackend() = default;
  /// A free spin (refused until it is due) or a paid one; the sector is drawn and paid at once.
  virtual void SpinFortuneWheel(const std::string& requestId, bool free, Done ok, WalletFailure fail) = 0;
  /// Buys phrase ("Chats") or emoji ("Emoji") pack `index` at its price; an owned pack is refused.
  virtual void BuyPack(const std::string& requestId, const std::string& kind, int index, Done ok,
                       WalletFailure fail) = 0;
  /// The store stand-in: a signed receipt for a coin product.
  virtual void PurchaseStoreProduct(const std::string& productId, Done ok, WalletFailure fail) = 0;
  /// Credits a receipt's coins once.
  virtual void RedeemStoreReceipt(const std::string& receipt, Done ok, WalletFailure fail) = 0;
  /// The web backend token of this account's own web account.
  virtual void GetWebApiToken(const std::string& name, Done ok, WalletFailure fail) = 0;
};

/// A fresh request id for one wallet call (its retries reuse it).
std::string NewRequestId();

}  // namespace services
