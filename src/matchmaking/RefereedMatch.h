#pragma once
// This device's side of a refereed match's fair dice: it contributes its seed when the server
// fixes the seats, records every roll the server draws and every move, and when the server
// reveals its seed checks each roll, keeps the match record as a file and tells the player
// whether the dice were verified (docs/REFEREE.md).
#include <functional>
#include <string>

#include "fairness/MatchRecord.h"
#include "protocol/MatchMessages.h"
#include "services/RealtimeClient.h"

namespace matchmaking {

class RefereedMatch {
 public:
  /// How the seed reaches the server (matchId, 64 hex digits).
  using SendSeed = std::function<void(const std::string& matchId, const std::string& seedHex)>;
  /// recordDir: the folder for match records; empty keeps none on disk.
  RefereedMatch(SendSeed sendSeed, std::string recordDir);

  /// The seats are fixed: a new record, and (`contribute`) this device's seed goes to the server.
  /// A device that takes its kept seat back joins a match whose seeds are fixed: it sends none.
  void SeatsFixed(const ludo::protocol::realtime::SeatsFixed& seats, const std::string& room, int mode,
                  bool contribute = true);
  /// Back at a kept seat: the rolls drawn so far come from the server's snapshot ("k:seat:face").
  /// The seed this device gave before is gone with its old session, so the check at the end
  /// cannot include it; every roll is still checked against the commitment and the seeds.
  void Resume(const ludo::protocol::realtime::MatchSnapshot& snapshot);
  void Seeds(const ludo::protocol::realtime::MatchSeeds& seeds);
  /// Every event of the room: the server's rolls (50) and every move (51) are recorded.
  void Event(int code, const services::EventContent& content, int senderActor);
  /// A move this device made itself (its own events do not come back to it).
  void OwnMove(int pawn, int seat, int value);
  /// The end: places and revealed seed; checks, writes the file, sets the verdict.
  void Reveal(const ludo::protocol::realtime::MatchReveal& reveal);

  bool Active() const { return active_; }
  /// Set once the seed was revealed and checked.
  bool Checked() const { return checked_; }
  bool Verified() const { return verified_; }
  /// What the results window shows: "Dice verified: ..." or, loudly, "DICE NOT VERIFIED: ...".
  const std::string& Verdict() const { return verdict_; }
  /// The file the record was written to (empty when none was written).
  const std::string& RecordPath() const { return recordPath_; }
  const fairness::MatchRecord& record() const { return record_; }

 private:
  SendSeed sendSeed_;
  std::string recordDir_;
  fairness::MatchRecord record_;
  bool active_ = false;
  bool checked_ = false;
  bool verified_ = false;
  std::string verdict_;
  std::string recordPath_;
};

}  // namespace matchmaking
