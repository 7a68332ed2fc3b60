#pragma once
// The one storage interface of the server. SQLite and PostgreSQL implement it (SqlStore over a
// dialect connection); every call is thread-safe and returns an Error instead of throwing
// (ServiceUnavailable when the database cannot be reached).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Result.h"
#include "server/store/MatchRows.h"
#include "server/store/Wallet.h"

namespace ludo::server {

using protocol::Done;
using protocol::Result;

/// A player account of the backend.
struct Account {
  std::string id;  ///< the account id every service uses as identity
  std::string displayName;
  std::string email;         ///< empty unless registered with e-mail
  std::string passwordHash;  ///< argon2id string; empty without e-mail sign-in
  std::string identityId;    ///< linked identity id of the sign-in stand-in, or empty
  std::int64_t createdAt = 0;
};

/// What a new account starts with; exactly one way of signing in is set.
struct NewAccount {
  std::string customIdHash;
  std::string email;
  std::string passwordHash;
  std::string identityId;
};

/// One user-data entry.
struct UserDataEntry {
  std::string key;
  std::string value;
  bool isPublic = true;
  std::int64_t updatedAtMs = 0;
};

/// An account of the game's web backend (registration there is separate from the backend's).
struct WebUser {
  std::string id;
  std::string name;
  std::string email;
  std::string passwordHash;
  std::string accountId;  ///< the game account it belongs to; empty for one registered without a game session
};

/// A coin redemption request.
struct Redemption {
  std::int64_t id = 0;
  std::string ownerId;    ///< the web user who sent it; only they can read it
  std::string accountId;  ///< the game account whose coins it holds (empty for requests made before the wallet)
  std::string playerId;
  std::string playerName;
  std::int64_t coins = 0;
  std::string accountNumber;
  std::string accountType;
  std::string accountTitle;
  std::string requestTime;
  std::string status;  ///< "Pending", "Approved", "Rejected"
  std::string detail;
  std::int64_t createdAt = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  /// Applies every schema migration not yet applied, in version order.
  virtual Result<Done> Migrate() = 0;
  /// Durably closes the database (used on shutdown).
  virtual void Close() = 0;

  /// Creates an account; EmailTaken / IdentityLinkedElsewhere / InvalidRequest when a unique key is used.
  virtual Result<Account> CreateAccount(const NewAccount& account, std::int64_t nowUnix) = 0;
  virtual Result<std::optional<Account>> GetAccount(const std::string& id) = 0;
  virtual Result<std::optional<Account>> FindAccountByCustomId(const std::string& customIdHash) = 0;
  virtual Result<std::optional<Account>> FindAccountByEmail(const std::string& email) = 0;
  virtual Result<std::optional<Account>> FindAccountByIdentity(const std::string& identityId) = 0;
  /// Accounts whose display name or "PlayerName" entry contains text (operator search).
  virtual Result<std::vector<Account>> FindAccountsByName(const std::string& text, int limit) = 0;
  virtual Result<Done> SetDisplayName(const std::string& id, const std::string& name) = 0;
  virtual Result<Done> SetPasswordHash(const std::string& id, const std::string& hash) = 0;
  /// Links an identity to an account. With force, takes it from any other account;
  /// otherwise IdentityLinkedElsewhere when another account holds it.
  virtual Result<Done> LinkIdentity(const std::string& id, const std::string& identityId, bool force) = 0;

  virtual Result<std::vector<UserDataEntry>> GetUserData(const std::string& accountId) = 0;
  /// Writes entries and removes keys in one transaction; LimitExceeded past kMaxUserDataKeys.
  virtual Result<Done> UpdateUserData(const std::string& accountId, const std::vector<UserDataEntry>& entries,
                                      const std::vector<std::string>& keysToRemove) = 0;

  /// One-way friend relation; FriendNotFound when friendId is no account.
  virtual Result<Done> AddFriend(const std::string& accountId, const std::string& friendId, std::int64_t nowUnix) = 0;
  /// True when a relation was removed.
  virtual Result<bool> RemoveFriend(const std::string& accountId, const std::string& friendId) = 0;
  virtual Result<std::vector<Account>> ListFriends(const std::string& accountId) = 0;

  /// Stores the account's one live reset token: any earlier one of the account ends.
  virtual Result<Done> PutRecoveryToken(const std::string& tokenHash, const std::string& accountId,
                                        std::int64_t expiresAt) = 0;
  /// Tickets and tokens of the account issued before cutoffMs (ms since 1970) stop counting.
  virtual Result<Done> EndSessionsBefore(const std::string& accountId, std::int64_t cutoffMs) = 0;
  /// Every account with such a cutoff, for the services' in-memory check.
  virtual Result<std::vector<std::pair<std::string, std::int64_t>>> ListSessionCutoffs() = 0;
  /// The account's cutoff as stored now (0 for none), for a check that must see a reset made
  /// through another server on the same store.
  virtual Result<std::int64_t> SessionCutoff(const std::string& accountId) = 0;
  /// Deletes the token and returns its account, if it exists and has not expired.
  virtual Result<std::optional<std::string>> TakeRecoveryToken(const std::string& tokenHash, std::int64_t nowUnix) = 0;

  virtual Result<WebUser> CreateWebUser(const WebUser& user, std::int64_t nowUnix) = 0;
  virtual Result<std::optional<WebUser>> FindWebUserByEmail(const std::string& email) = 0;

  /// The web account of a game account, created on first use (name and a password-less sign-in).
  virtual Result<WebUser> BindWebUser(const std::string& accountId, const std::string& name, std::int64_t nowUnix) = 0;
  virtual Result<std::optional<WebUser>> GetWebUser(const std::string& id) = 0;

  /// Stores a request and, in the same transaction, holds its coins from request.accountId's
  /// wallet ("redemption hold") and records its id in "activeWithDrawlID". NotEnoughCoins past the
  /// balance; WrongState while the account has another pending request.
  virtual Result<Redemption> CreateRedemption(const Redemption& request) = 0;
  virtual Result<std::optional<Redemption>> GetRedemption(std::int64_t id) = 0;
  virtual Result<std::vector<Redemption>> ListRedemptions() = 0;
  /// Moves a pending request to status; false when it is not pending or not found. A rejection
  /// gives the held coins back ("redemption refund") in the same transaction.
  virtual Result<bool> DecideRedemption(std::int64_t id, const std::string& status, std::int64_t nowUnix) = 0;

  // ---- records of refereed matches and their money (docs/WALLET.md) ----
  /// Seats a match, in one transaction: writes its record as "seated" and, for every human seat
  /// not refused, checks that the wallet holds the whole stake, writes its "stake" row (the held
  /// amount kept on the seat) and counts GamesPlayed. Any seat short: nothing is written and the
  /// short seats come back with their balances. A match already recorded answers held (the first
  /// outcome). WrongState when match.epoch is older than its node's fence.
  virtual Result<MatchHold> HoldMatch(const StoredMatch& match, std::int64_t nowMs) = 0;
  /// Settles a seated match, in one transaction: claims seated -> settled, writes the record's end
  /// (seeds, rolls, moves, places, end time) and pays the prizes from the held stakes by the places
  /// (economy::Prize over the seats not refused), with TotalEarnings and the win counters. A
  /// settled match answers Replayed with the prizes it paid; a refunded one, or an epoch older than
  /// the node's fence, answers Refused. NotFound when no match of that id was seated.
  virtual Result<MatchSettleResult> SettleMatch(const StoredMatch& match, std::int64_t nowMs) = 0;
  /// Refunds a seated match, in one transaction: claims seated -> refunded (ended, abandoned) and
  /// gives every held stake back ("stake refund"). Empty when it is settled, refunded or unknown.
  virtual Result<std::vector<StakeRefund>> RefundMatch(const std::string& id, std::int64_t nowMs) = 0;
  /// Refuses, from now on, to seat or settle a match of `node` whose epoch is below minEpoch (a
  /// fence only rises). Its seated matches are refunded by the sweep (RefundMatch).
  virtual Result<Done> FenceNode(const std::string& node, std::int64_t minEpoch) = 0;
  /// The seated matches that `refereeNode` referees.
  virtual Result<std::vector<std::string>> ListUnfinishedMatches(const std::string& refereeNode) = 0;
  /// The nodes that referee a seated match.
  virtual Result<std::vector<std::string>> ListUnfinishedMatchNodes() = 0;
  virtual Result<std::optional<StoredMatch>> GetMatch(const std::string& id) = 0;
  /// The latest matches first, without their rolls and moves.
  virtual Result<std::vector<StoredMatch>> ListMatches(int limit) = 0;
  /// Runs one wallet operation in one transaction: reads the state, asks the planner, applies its
  /// deltas (one ledger row each, "Coins" kept equal to the balance) and user data. A non-empty
  /// requestKey makes it idempotent: a second call with the same key answers the stored result.
  virtual Result<WalletResult> ApplyWalletChange(const std::string& accountId, const std::string& requestKey,
                                                 const WalletPlanner& planner) = 0;
  /// The balance, or nullopt for an account without a wallet.
  virtual Result<std::optional<std::int64_t>> GetBalance(const std::string& accountId) = 0;
  /// The ledger of an account, oldest first.
  virtual Result<std::vector<LedgerEntry>> ListLedger(const std::string& accountId) = 0;
  virtual Result<WalletSummary> SummariseWallet(const std::string& accountId) = 0;
  /// Every account whose balance differs from its ledger sum.
  virtual Result<std::vector<LedgerMismatch>> CheckLedger() = 0;
  /// Every match record with its seats (held amounts, places) and money state, and every ledger
  /// row of a match (stake, prize, stake refund, by reference), for the ledger check.
  virtual Result<MatchMoneyRecords> ListMatchMoney() = 0;
};

}  // namespace ludo::server
