#pragma once
// Store over one SqlConnection: the queries are shared by both dialects; only the migration
// scripts differ. A mutex serialises the connection.
#include <memory>
#include <mutex>

#include "server/store/SqlConnection.h"
#include "server/store/Store.h"

namespace ludo::server {

class SqlStore final : public Store {
 public:
  explicit SqlStore(std::unique_ptr<SqlConnection> connection);
  ~SqlStore() override;

  Result<Done> Migrate() override;
  void Close() override;
  Result<Account> CreateAccount(const NewAccount& account, std::int64_t nowUnix) override;
  Result<std::optional<Account>> GetAccount(const std::string& id) override;
  Result<std::optional<Account>> FindAccountByCustomId(const std::string& customIdHash) override;
  Result<std::optional<Account>> FindAccountByEmail(const std::string& email) override;
  Result<std::optional<Account>> FindAccountByIdentity(const std::string& identityId) override;
  Result<std::vector<Account>> FindAccountsByName(const std::string& text, int limit) override;
  Result<Done> SetDisplayName(const std::string& id, const std::string& name) override;
  Result<Done> SetPasswordHash(const std::string& id, const std::string& hash) override;
  Result<Done> EndSessionsBefore(const std::string& accountId, std::int64_t cutoffMs) override;
  Result<std::vector<std::pair<std::string, std::int64_t>>> ListSessionCutoffs() override;
  Result<std::int64_t> SessionCutoff(const std::string& accountId) override;
  Result<Done> LinkIdentity(const std::string& id, const std::string& identityId, bool force) override;
  Result<std::vector<UserDataEntry>> GetUserData(const std::string& accountId) override;
  Result<Done> UpdateUserData(const std::string& accountId, const std::vector<UserDataEntry>& entries,
                              const std::vector<std::string>& keysToRemove) override;
  Result<Done> AddFriend(const std::string& accountId, const std::string& friendId, std::int64_t nowUnix) override;
  Result<bool> RemoveFriend(const std::string& accountId, const std::string& friendId) override;
  Result<std::vector<Account>> ListFriends(const std::string& accountId) override;
  Result<Done> PutRecoveryToken(const std::string& tokenHash, const std::string& accountId,
                                std::int64_t expiresAt) override;
  Result<std::optional<std::string>> TakeRecoveryToken(const std::string& tokenHash, std::int64_t nowUnix) override;
  Result<WebUser> CreateWebUser(const WebUser& user, std::int64_t nowUnix) override;
  Result<std::optional<WebUser>> FindWebUserByEmail(const std::string& email) override;
  Result<WebUser> BindWebUser(const std::string& accountId, const std::string& name, std::int64_t nowUnix) override;
  Result<std::optional<WebUser>> GetWebUser(const std::string& id) override;
  Result<Redemption> CreateRedemption(const Redemption& request) override;
  Result<std::optional<Redemption>> GetRedemption(std::int64_t id) override;
  Result<std::vector<Redemption>> ListRedemptions() override;
  Result<bool> DecideRedemption(std::int64_t id, const std::string& status, std::int64_t nowUnix) override;
  // In SqlMatchRecords.cpp.
  Result<MatchHold> HoldMatch(const StoredMatch& match, std::int64_t nowMs) override;
  Result<MatchSettleResult> SettleMatch(const StoredMatch& match, std::int64_t nowMs) override;
  Result<std::vector<StakeRefund>> RefundMatch(const std::string& id, std::int64_t nowMs) override;
  Result<Done> FenceNode(const std::string& node, std::int64_t minEpoch) override;
  Result<MatchMoneyRecords> ListMatchMoney() override;
  Result<std::optional<StoredMatch>> GetMatch(const std::string& id) override;
  Result<std::vector<StoredMatch>> ListMatches(int limit) override;
  Result<std::vector<std::string>> ListUnfinishedMatches(const std::string& refereeNode) override;
  Result<std::vector<std::string>> ListUnfinishedMatchNodes() override;
  Result<WalletResult> ApplyWalletChange(const std::string& accountId, const std::string& requestKey,
                                         const WalletPlanner& planner) override;
  Result<std::optional<std::int64_t>> GetBalance(const std::string& accountId) override;
  Result<std::vector<LedgerEntry>> ListLedger(const std::string& accountId) override;
  Result<WalletSummary> SummariseWallet(const std::string& accountId) override;
  Result<std::vector<LedgerMismatch>> CheckLedger() override;

 private:
  /// Inside an open transaction: the wallet row locked for this transaction (nullopt: none yet).
  Result<std::optional<std::int64_t>> LockedBalance(const std::string& accountId);
  /// Inside an open transaction: applies deltas and keeps "Coins"; NotEnoughCoins below zero.
  Result<std::int64_t> PostLocked(const std::string& accountId, std::optional<std::int64_t> balance,
                                  const std::vector<WalletChange::Delta>& deltas, std::int64_t nowMs);
  Result<Done> PutUserDataLocked(const std::string& accountId, const std::string& key, const std::string& value,
                                 std::int64_t nowMs);
  /// Inside an open transaction: the fence of a node (0 when it has none).
  Result<std::int64_t> NodeFenceLocked(const std::string& node);
  /// Inside an open transaction: the seats of a match, in turn order.
  Result<std::vector<StoredSeat>> SeatsLocked(const std::string& matchId);
  /// Inside an open transaction: the prize rows already paid for a match.
  Result<std::vector<MatchPrize>> PaidPrizesLocked(const std::string& matchId);
  Result<std::optional<Account>> FindAccountWhere(std::string_view column, const std::string& value);
  std::mutex mutex_;
  std::unique_ptr<SqlConnection> db_;
};

}  // namespace ludo::server
