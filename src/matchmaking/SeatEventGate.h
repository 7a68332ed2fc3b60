#pragma once
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "services/RealtimeClient.h"

namespace matchmaking {

/// The board's view of the room: every call goes to the realtime client, but the board's turn
/// events (roll 50, move 51, hand-over 172) of a seat whose turn has not begun on this device are
/// held, in arrival order, and handed on when that turn begins. A device still playing out an
/// earlier turn (a bot's, or a slow animation) so applies every seat's actions to the same board
/// the sender had. Once one event of a sender is held, that sender's later events wait behind it,
/// so a finish (178) never overtakes the move that finished.
///
/// On the way out it keeps a timed-out turn whole: the table announces the hand-over before the
/// automatic roll of a turn whose clock ran out; the gate sends that hand-over only if no roll of
/// the same seat follows it within the frame, so every device sees roll, move, hand-over in order.
class SeatEventGate : public services::RealtimeClient {
 public:
  /// Which seat has the turn on this device now (-1: no match running), and whether the board is
  /// busy playing out a move (a pawn walking), during which no turn event is applied.
  struct BoardView {
    std::function<int()> currentSeat;
    std::function<bool()> boardBusy;
  };

  SeatEventGate(services::RealtimeClient& inner, BoardView view);
  ~SeatEventGate() override;

  bool InRoom() const override { return inner.InRoom(); }
  /// Sends an event to the room. A hand-over (172) goes out at the next Release, not at once: if
  /// this device rolls for the same seat before that (the automatic roll after its clock ran out),
  /// the turn is not over yet and that early hand-over is dropped; the turn's real end sends one.
  void RaiseEvent(uint8_t code, const services::EventContent& content, bool reliable) override;
  int AddEventHandler(EventHandler handler) override;
  void RemoveEventHandler(int handle) override;
  int AddLeaveHandler(LeaveHandler handler) override { return inner.AddLeaveHandler(std::move(handler)); }
  void RemoveLeaveHandler(int handle) override { inner.RemoveLeaveHandler(handle); }
  std::vector<services::RoomPlayer> PlayerList() const override { return inner.PlayerList(); }
  std::string LocalNickName() const override { return inner.LocalNickName(); }
  void SetKeepAliveInBackground(double seconds) override { inner.SetKeepAliveInBackground(seconds); }
  void LeaveRoom(bool becomeInactive) override;

  /// Sends a waiting hand-over, then hands on every held event whose turn has begun (called once
  /// a frame).
  void Release();
  /// Drops every held event (a new room, a new match).
  void Clear() { held.clear(); }
  size_t heldCount() const { return held.size(); }

  /// The seat a turn event names, or -1 when the event is not a turn event (or is malformed, which
  /// the board itself refuses).
  static int SeatOf(uint8_t code, const services::EventContent& content);

 private:
  struct Held {
    uint8_t code;
    services::EventContent content;
    int sender;
  };
  void Arrive(uint8_t code, const services::EventContent& content, int sender);
  bool Ready(const Held& e) const;
  void Deliver(const Held& e);

  void FlushHandOver();

  services::RealtimeClient& inner;
  BoardView view;
  std::optional<std::pair<services::EventContent, bool>> pendingHandOver;
  int innerHandle = 0;
  int nextHandle = 1;
  std::map<int, EventHandler> handlers;
  std::deque<Held> held;
};

}  // namespace matchmaking
