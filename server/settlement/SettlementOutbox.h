#pragma once
// The results of ended matches on their way to the store. The referee hands each result here when
// its places are decided; it is written to the node's data folder (one file a match, written,
// synced and renamed into place, mode 0600) before the players are told of the end, and then
// applied through MatchSettlement::Settle until the store answers: Settled, Replayed or Refused
// are final and the file goes; an error (the store unreachable) is tried again with a backoff
// that doubles up to a bound, never dropped. A node that starts again applies what its folder
// still holds before it takes any player (docs/WALLET.md, "The outbox").
//
// Threading: Submit and ApplyPending block on the disk and the store (call them on a worker);
// the retries run on the scheduler and then on `runBlocking`. Destroying the outbox waits for a
// try in progress; entries not yet applied stay in their files for the next start.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "protocol/Result.h"
#include "server/store/MatchSettlement.h"
#include "server/core/Scheduler.h"

namespace ludo::server {

struct OutboxSettings {
  /// Where the entries are kept; empty keeps them in memory only (tests and benchmarks that do not
  /// restart).
  std::filesystem::path folder;
  Scheduler::Millis firstRetry{500};
  Scheduler::Millis maxRetry{10000};
  /// Runs a try away from the scheduler's thread (the server's workers); empty: on it.
  std::function<void(std::function<void()>)> runBlocking;
};

/// A match's result as the outbox keeps it.
struct OutboxEntry {
  StoredMatch record;
  SettledMatch match;
};

/// The entry's file text and back (one format, here only).
std::string OutboxEntryText(const OutboxEntry& entry);
std::optional<OutboxEntry> ParseOutboxEntry(std::string_view text);

class SettlementOutbox {
 public:
  /// Called once when a retried entry is answered by the store (on a worker thread).
  using Landed = std::function<void(const SettleOutcome&)>;

  SettlementOutbox(MatchSettlement& settlement, Scheduler& scheduler, OutboxSettings settings);
  ~SettlementOutbox();
  SettlementOutbox(const SettlementOutbox&) = delete;
  SettlementOutbox& operator=(const SettlementOutbox&) = delete;

  /// A result of this match is on its way (Submit follows on a worker): it counts as pending from
  /// now on, so nobody takes the match for abandoned meanwhile.
  void Expect(const std::string& matchId);
  /// Keeps the result durably, then tries it once. The store's answer when it gave one (the entry
  /// is gone); nothing when it could not be reached: the entry is kept and tried again, and
  /// `later` hears the answer. An error when the result could not be written to the folder (it is
  /// then tried from memory, and lost only if this process ends first).
  protocol::Result<std::optional<SettleOutcome>> Submit(const StoredMatch& record, const SettledMatch& match,
                                                        Landed later = {});
  /// Applies every entry the folder holds (a previous run's), each tried once now; those the store
  /// does not answer are tried again later. The number applied now.
  int ApplyPending();
  /// Entries not yet answered by the store.
  std::size_t Pending() const;
  /// The match ids of those entries.
  std::vector<std::string> PendingMatches() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace ludo::server
