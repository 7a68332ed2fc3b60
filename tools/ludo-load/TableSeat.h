#pragma once
// One load client's seat at a refereed table, played as a device plays it: the match kept in the
// rules core from the seats the server fixed and every match event heard, and on this seat's turn
// the one step the rules open (a roll request, the pawn the core picks, a finish, the hand-over).
#include <optional>
#include <string>
#include <vector>

#include "core/Match.h"
#include "protocol/MatchMessages.h"
#include "protocol/RealtimeMessages.h"

namespace ludo::load {

class TableSeat {
 public:
  enum class Heard {
    Step,      ///< a step of the match, applied
    Other,     ///< not a step (chat, readiness, a device's own roll request)
    Mismatch,  ///< a step the match as this seat holds it refuses
  };

  /// The table as the server fixed it; false (and no match) when `me` holds no seat of it.
  bool Seat(const protocol::realtime::SeatsFixed& seats, int mode, const std::string& me);
  void Clear();
  bool seated() const { return match_.has_value(); }
  int seat() const { return seat_; }
  const core::Match* match() const { return match_ ? &*match_ : nullptr; }

  /// An event of the room, applied when it is a step of the match; `key` names the step as
  /// StepKey named it when it went out.
  Heard OnEvent(const protocol::realtime::Event& event, std::string* key = nullptr);
  /// The match again from the steps the server accepted (its snapshot for a seat that fell out of
  /// step); false when they do not replay.
  bool Rebuild(const std::vector<std::string>& steps);
  const std::string& matchId() const { return matchId_; }
  /// Whether the rules wait for a step of this seat now (and no roll request is on its way).
  bool HasTurn() const;
  /// Whether a roll request of this seat waits for the server's roll.
  bool awaitingRoll() const { return awaitingRoll_; }
  /// This seat's step now, made in its own match already (a roll request waits for the server's
  /// roll); nothing when it does not have the turn.
  std::optional<protocol::realtime::RaiseEvent> NextStep();
  /// Whether the last step NextStep gave is a roll request (the server answers it to every seat).
  bool lastWasRoll() const { return lastWasRoll_; }
  /// The name of the last step NextStep gave, the same on every seat that hears it: a roll by its
  /// seat (the face is the server's), the others as the match's step log writes them.
  const std::string& lastKey() const { return lastKey_; }

 private:
  core::MatchSetup setup_;
  std::string matchId_;
  std::optional<core::Match> match_;
  std::string lastKey_;
  int seat_ = -1;
  bool awaitingRoll_ = false;
  bool lastWasRoll_ = false;
};

}  // namespace ludo::load
