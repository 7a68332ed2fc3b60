#pragma once
// Which session tickets, realtime tokens and web tokens a password reset ended: per account, everything issued up to
// its cutoff stops counting. Kept in the store (so a restart does not revive them) and in memory
// (so the realtime and chat services check a token without a database call). Thread-safe.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "protocol/Result.h"
#include "server/core/TokenSigner.h"
#include "server/store/Store.h"

namespace ludo::server {

class SessionRevocations {
 public:
  explicit SessionRevocations(Store& store) : store_(store) {}
  /// Reads the cutoffs of the store (at start, and again when a node of a cluster may have missed
  /// the others' resets): an account whose cutoff rose is told to the OnEnded listener.
  protocol::Result<protocol::Done> Load();
  /// Called with the account after each reset, outside this object's lock: the live services end
  /// the account's open connections. One listener; nullptr removes it. Set it before the server
  /// serves and remove it before the listener's owner goes.
  void OnEnded(std::function<void(const std::string& account)> listener);
  /// Called with the account and its cutoff after each reset made through this server, once the
  /// store holds it, outside this object's lock: a node of a cluster tells the other nodes. One
  /// listener; nullptr removes it (before the listener's owner goes).
  void OnEndedHere(std::function<void(const std::string& account, std::int64_t cutoffMs)> listener);
  /// Ends every ticket and token of the account issued before cutoffMs.
  protocol::Result<protocol::Done> EndSessionsBefore(const std::string& account, std::int64_t cutoffMs);
  /// A reset made through another node (which wrote the store): its tokens are refused here from
  /// now on and its open connections here end.
  void EndedElsewhere(const std::string& account, std::int64_t cutoffMs);
  /// Reads the account's cutoff from the store into memory: a reset made through another server
  /// on the same store (a node of a cluster) counts from here on.
  protocol::Result<protocol::Done> Refresh(const std::string& account) const;
  /// True when a token of account issued at issuedMs (at or before its cutoff) was ended by a reset.
  bool Ended(const std::string& account, std::int64_t issuedMs) const;
  /// A token's subject if it is valid and not ended; the error for the client otherwise. A session
  /// ticket is checked against the store's cutoff (Refresh), every other kind against memory.
  protocol::Result<std::string> Check(const TokenSigner& signer, TokenKind kind, std::string_view token,
                                      std::int64_t nowUnix) const;

 private:
  Store& store_;
  mutable std::mutex mutex_;
  /// Raises the account's cutoff in memory; true when it rose. Takes mutex_.
  bool Raise(const std::string& account, std::int64_t cutoffMs) const;

  std::function<void(const std::string&)> onEnded_;                    ///< guarded by mutex_
  std::function<void(const std::string&, std::int64_t)> onEndedHere_;  ///< guarded by mutex_
  mutable std::unordered_map<std::string, std::int64_t> cutoffs_;      ///< a cache of the store's
};

}  // namespace ludo::server
