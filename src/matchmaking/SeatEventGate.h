#pragma once
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "services/RealtimeClient.h"

namespace matchmaking {

/// The board's view of the room: every call goes to the realtime client, but the board's turn
/// events (roll 50, move 51, hand-over 172) of a seat whose turn has not begun on this device are
/// held, in arrival order, and handed on when that turn begins. A device still playing out an
/// earlier turn (a bot's, or a slow animation) so applies every seat's actions to the same board
/// the sender had. Once one event of a sender is held, that sender's later events wait behind it,
/// so a finish (178) never overtakes the move that finished, and a departure waits behind the
/// leaver's held events too: a device a few bot turns behind plays the leaver's last move and
/// finish before taking the seat out of play.
class SeatEventGate : public services::RealtimeClient {
 public:
  /// Whether the board here is ready for a turn event (code 50, 51 or 172) of `seat`: the seat
  /// has the turn and waits to roll, to choose a pawn, or to hand on. False while no board runs.
  struct BoardView {
    std::function<bool(uint8_t code, int seat)> readyFor;
    /// Whether the table here has placed the player with that id already; and whether a match
    /// is running (its results not yet shown). A departure of a player who finished on its own
    /// device waits until this device has placed it too.
    std::function<bool(const std::string& id)> placed;
    std::function<bool()> matchRunning;
    /// Whether that seat has the turn here and the board stands still waiting for its roll, its
    /// pawn choice or its hand-over (no roll animating, no pawn walking).
    std::function<bool(int seat)> waitsForInput;
    /// The id of the player at that seat ("" before the match has its seats, and for a seat
    /// number that no player holds).
    std::function<std::string(int seat)> seatId;
  };

  SeatEventGate(services::RealtimeClient& inner, BoardView view);
  ~SeatEventGate() override;

  bool InRoom() const override { return inner.InRoom(); }
  /// Sends through the realtime client; the board's turn events are logged as they go.
  void RaiseEvent(uint8_t code, const services::EventContent& content, bool reliable) override;
  int AddEventHandler(EventHandler handler) override;
  void RemoveEventHandler(int handle) override;
  int AddLeaveHandler(LeaveHandler handler) override;
  void RemoveLeaveHandler(int handle) override { leaveHandlers.erase(handle); }
  /// The room's players, and those whose departure is still held: their held events are judged
  /// by the same sender rule as if they were still there.
  std::vector<services::RoomPlayer> PlayerList() const override;
  std::string LocalNickName() const override { return inner.LocalNickName(); }
  bool Refereed() const override { return inner.Refereed(); }
  void SetKeepAliveInBackground(double seconds) override { inner.SetKeepAliveInBackground(seconds); }
  void LeaveRoom(bool becomeInactive) override;

  /// Hands on every held event whose turn has begun (called once a frame).
  void Release();
  /// Drops every held event (a new room, a new match).
  void Clear() {
    held.clear();
    finishedSenders.clear();
    stalledFrames = 0;
    waitingFrames = 0;
  }
  size_t heldCount() const { return held.size(); }
  /// Holds every event that arrives from now on, whatever the board, until `HoldAll(false)`:
  /// the board is being rebuilt from the server's snapshot, and what follows the snapshot belongs
  /// to the new board, not to the one going away.
  void HoldAll(bool on) { holdAll = on; }
  bool HoldingAll() const { return holdAll; }
  /// How many Release calls in a row found events held and could hand none on while the board
  /// stood still waiting for input (a board out of step with the stream stays so).
  int StalledReleases() const { return stalledFrames; }
  /// How many Release calls in a row found events held and could hand none on, whatever the board
  /// was doing (a board waiting for an answer to a step the server never got stays so too).
  int ReleasesWithoutProgress() const { return waitingFrames; }

  /// The seat a turn event names, or -1 when the event is not a turn event (or is malformed, which
  /// the board itself refuses).
  static int SeatOf(uint8_t code, const services::EventContent& content);
  /// Whether a turn event's content could ever be taken by a board: a die value of 1 to 6, a pawn
  /// of 0 to 3, and no extra fields. One that could not is handed on at once for the board to
  /// refuse; held, it would hold every later event of its sender, the departure too.
  static bool WellFormed(uint8_t code, const services::EventContent& content);

 private:
  /// A held event, or (`leaver` set) a departure of the sender.
  struct Held {
    uint8_t code;
    services::EventContent content;
    int sender;
    std::optional<services::RoomPlayer> leaver;
  };
  void Arrive(Held e);
  /// The queue an event waits in: its sender's. In a refereed match every match event (50, 51,
  /// 172, 178) shares one queue, whoever sent it: the server sends the table's events in the one
  /// order it applied them (its own roll for a seat, then that seat's move), and a player's
  /// hand-over must not overtake the server's roll before it.
  int QueueOf(const Held& e) const;
  bool Ready(const Held& e) const;
  /// A held turn event of a player who has left that the board can never take: its seat waits for
  /// something else, and no later event of that player can come to change that.
  bool Stranded(const Held& e) const;
  void Deliver(const Held& e);

  services::RealtimeClient& inner;
  BoardView view;
  int innerHandle = 0;
  int innerLeaveHandle = 0;
  int nextHandle = 1;
  std::map<int, EventHandler> handlers;
  std::map<int, LeaveHandler> leaveHandlers;
  std::deque<Held> held;
  std::set<std::string> finishedSenders;  // players whose own finish (178) reached the board
  bool holdAll = false;
  int stalledFrames = 0;
  int waitingFrames = 0;
};

}  // namespace matchmaking
