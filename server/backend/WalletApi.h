#pragma once
// The wallet operations of the account backend: the fortune wheel, pack purchases, the store
// stand-in's coin purchases and their receipts, and the web account of the game session. Each
// changes coins only through the store's wallet transaction and is idempotent under its request id.
#include <boost/json/object.hpp>
#include <optional>
#include <string>

#include "protocol/Result.h"
#include "server/context/ServerContext.h"

namespace ludo::server {

class WalletApi {
 public:
  explicit WalletApi(ServerContext& context) : context_(context) {}
  using Answer = protocol::Result<boost::json::object>;
  /// Answers a wallet operation of the signed-in account `self`; nullopt for another operation.
  std::optional<Answer> Handle(const std::string& op, const std::string& self, const std::string& body);

  Answer SpinFortuneWheel(const std::string& self, const std::string& body);
  Answer BuyPack(const std::string& self, const std::string& body);
  Answer PurchaseStoreProduct(const std::string& self, const std::string& body);
  Answer RedeemStoreReceipt(const std::string& self, const std::string& body);
  Answer GetWebApiToken(const std::string& self, const std::string& body);

 private:
  ServerContext& context_;
};

/// The sector a draw r (1..sum of weights - 1) lands on: the first whose running weight sum reaches r.
int WheelSectorFor(std::int64_t r);

}  // namespace ludo::server
