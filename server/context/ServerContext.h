#pragma once
// What every service of one running server shares: the store, the token signer, the settings
// and the address under which the server's own pages are reached.
#include <cstdint>
#include <mutex>
#include <string>

#include "server/context/SessionRevocations.h"
#include "server/store/MatchSettlement.h"
#include "server/core/TokenSigner.h"
#include "server/store/Store.h"

namespace ludo::server {

/// Token lifetimes and other service settings.
struct ServiceSettings {
  std::int64_t sessionTicketSeconds = 24 * 3600;
  std::int64_t realtimeTokenSeconds = 24 * 3600;
  std::int64_t identityTokenSeconds = 3600;
  std::int64_t webTokenSeconds = 24 * 3600;
  std::int64_t recoveryLinkSeconds = 3600;
  /// Rewarded videos paid to one account on one UTC day.
  int videoRewardsPerDay = 10;
  /// Sells coins for nothing (a test and demo aid): off unless the operator turns it on.
  bool storeStandIn = false;
  std::string dataDir;
};

class ServerContext {
 public:
  ServerContext(Store& store, const TokenSigner& signer, ServiceSettings settings)
      : store(store), signer(signer), settings(std::move(settings)), revocations(store) {}
  Store& store;
  const TokenSigner& signer;
  const ServiceSettings settings;
  /// Where a refereed match's stakes and prizes go (the wallet); set by the server at start.
  MatchSettlement* settlement = nullptr;
  /// The tickets and tokens password resets ended.
  SessionRevocations revocations;

  /// "http://127.0.0.1:PORT": set once the port is known; used in links and picture addresses.
  std::string BaseUrl() const {
    std::lock_guard lock(mutex_);
    return baseUrl_;
  }
  void SetBaseUrl(std::string url) {
    std::lock_guard lock(mutex_);
    baseUrl_ = std::move(url);
  }

 private:
  mutable std::mutex mutex_;
  std::string baseUrl_;
};

}  // namespace ludo::server
