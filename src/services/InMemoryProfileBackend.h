#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/ProfileBackend.h"

namespace services {

/// A profile backend held in memory: the stand-in for offline play and the double for tests.
/// It keeps every account's record, logs each write, can fail requests on demand and can hold the
/// answers back until Flush() (as a slow network would).
class InMemoryProfileBackend : public ProfileBackend, public WalletBackend {
 public:
  /// One accepted write, as the game sent it.
  struct Write {
    std::string playFabId;
    UserData data;
    UserDataPermission permission;
  };

  explicit InMemoryProfileBackend(std::string signedInId = "LOCAL") : signedIn(std::move(signedInId)) {}

  void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                   Failure onFailure) override;
  void UpdateUserData(const UserData& data, UserDataPermission permission, std::function<void()> onSuccess,
                      Failure onFailure) override;

  /// The wallet of the signed-in record, with the server's rules (prices, the wheel's table and
  /// clock, once-only receipts, request ids that pay once).
  WalletBackend* Wallet() override { return this; }
  void SpinFortuneWheel(const std::string& requestId, bool free, Done ok, WalletFailure fail) override;
  void BuyPack(const std::string& requestId, const std::string& kind, int index, Done ok, WalletFailure fail) override;
  void PurchaseStoreProduct(const std::string& productId, Done ok, WalletFailure fail) override;
  void RedeemStoreReceipt(const std::string& receipt, Done ok, WalletFailure fail) override;
  void GetWebApiToken(const std::string& name, Done ok, WalletFailure fail) override;

  /// Runs the answers held back while `deferred` was set.
  void Flush();
  /// Forgets the write log (records are kept).
  void ClearWrites() { writes.clear(); }

  std::map<std::string, UserData> records;
  std::vector<Write> writes;
  std::vector<std::string> reads;
  bool deferred = false;
  /// When not empty, every request fails with this message.
  std::string failWith;
  std::string signedIn;
  /// Wallet operations in call order ("SpinFortuneWheel", "BuyPack", ...), for tests.
  std::vector<std::string> walletCalls;
  /// The wheel's next sector; a weighted draw when negative.
  int nextSector = -1;
  /// The wallet's clock in UTC ticks (tests set it); the system clock when empty.
  std::function<std::int64_t()> utcNowTicks;

 private:
  void Refuse(WalletFailure fail, std::string message);
  void Answered(const std::string& key, WalletOutcome out, Done ok);
  std::map<std::string, WalletOutcome> answered;
  std::vector<std::string> receipts;
  std::vector<std::string> redeemed;
  void Answer(std::function<void()> fn);
  std::vector<std::function<void()>> held;
};

}  // namespace services
