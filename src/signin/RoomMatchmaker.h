#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "matchmaking/RefereedMatch.h"
#include "services/UserData.h"
#include "services/net/RealtimeRooms.h"

namespace accounts {

class PlayFabManager;

/// The rooms and bots flow of the session manager: a random room for the chosen table, private
/// rooms by code, the seats filling (with the opponents' profiles), the countdown that fills the
/// room with bots, and the start of the match on every device of the room. Owned by PlayFabManager,
/// which forwards its public operations and the realtime client's room callbacks here; every
/// answer it waits for is guarded by the manager's life.
class RoomMatchmaker {
 public:
  explicit RoomMatchmaker(PlayFabManager& owner) : owner(owner) {}
  RoomMatchmaker(const RoomMatchmaker&) = delete;
  RoomMatchmaker& operator=(const RoomMatchmaker&) = delete;

  void JoinRoomAndStartGame();
  void CreatePrivateRoom();
  /// A room of this player alone, closed as soon as it is entered: the server seats bots in the
  /// other seats and referees the match (its dice, its bots, its stake and prizes).
  void PlayAgainstBots();
  void join();
  int GetFirstFreeSlot() const;
  void WaitForNewPlayer();
  void StartGameWithBots();
  void LoadBots();
  void AddBots();
  void AddBot(int i);
  void StartGameAfter(double seconds);
  void startGameScene();
  void LoadGameScene();
  void CancelStartWithBots();
  void CloseRoom();
  void LeaveRoom();
  bool IsMasterClient() const;
  int RoomPlayerCount() const;
  void RaiseRoomEvent(uint8_t code, const services::EventContent& content);

  void OnCreatedRoom();
  void OnCreateRoomFailed(int code, const std::string& message);
  void OnJoinedRoom();
  void OnJoinRoomFailed(int code, const std::string& message);
  void OnJoinRandomFailed(int code, const std::string& message);
  void OnPlayerEnteredRoom(const services::net::RoomMember& player);
  void OnPlayerLeftRoom(const services::net::RoomMember& player);
  void OnMasterClientSwitched(const services::net::RoomMember& newMaster);
  void OnLeftRoom();
  void OnEvent(int code, const services::EventContent& content, int senderActor);
  void FillOpponentSlot(int slot, const std::string& id, const services::UserData& record);
  /// A refereed match: the server's seat list is the table; its seeds, its reveal; this
  /// device's own events (its moves go into the match record).
  void OnSeatsFixed(const ludo::protocol::realtime::SeatsFixed& seats);
  void OnMatchSeeds(const ludo::protocol::realtime::MatchSeeds& seeds);
  void OnMatchReveal(const ludo::protocol::realtime::MatchReveal& reveal);
  /// This device's prize landed (or the match was refunded): the results and the coins follow the server.
  void OnMatchSettled(const ludo::protocol::realtime::MatchSettled& settled);
  void OnServerNotice(const ludo::protocol::realtime::ServerNotice& notice);
  void OnOwnEvent(int code, const services::EventContent& content);
  /// A refused match event goes to the board, which gives a refused roll back to the player.
  void OnRequestRefused(const std::string& op, int code, const std::string& message);
  /// The server refused this device's seat before the first turn, or called the match off.
  void TableRefused(const std::string& message);
  const matchmaking::RefereedMatch* refereedMatch() const { return refereed.get(); }

  /// Right after sign-in: this account's dropped seat is still kept. The device takes it back
  /// (rejoinRoom) and goes to the board instead of the menu.
  void OnSeatHeld(const ludo::protocol::realtime::SeatHeld& held);
  /// The server gave this account's seat up while the device was away: the menu says what
  /// became of it (GameManager.seatLostNotice).
  void OnSeatLost(const ludo::protocol::realtime::SeatLost& lost);
  /// The running match for this device back at its seat: the board is rebuilt from it.
  void OnMatchSnapshot(const ludo::protocol::realtime::MatchSnapshot& snapshot);
  /// This device's link went silent mid-match and a new connection is taking the seat back: the
  /// board says so. Once it is back on a new connection, the snapshot that follows rebuilds the
  /// board (as a resync does).
  void OnConnectionInterrupted();
  void OnConnectionRestored(bool rejoined);
  /// A seat's connection dropped (or it came back): its avatar shows it.
  void OnSeatAway(const ludo::protocol::realtime::SeatAway& away);
  /// Whether a kept seat is being taken back: the sign-in then leaves the scene to this flow.
  bool Rejoining() const { return rejoining.has_value(); }
  /// This device fell out of step with its refereed match (a step of its own refused, events held
  /// for a turn that does not come): it asks the server for the match again and rebuilds its
  /// board from the answer (one request at a time).
  void RequestResync(const std::string& why);
  bool ResyncPending() const { return resyncPending; }
  /// Boards rebuilt from the server's match since this manager began.
  int Resyncs() const { return resyncs; }

 private:
  /// The board of the match taken back opens once the snapshot, the profile and the opponents'
  /// names are here (a name that does not come within `tries` polls is left blank).
  void StartRejoinedBoard(int tries);
  /// The seat could not be taken back (its grace ended meanwhile): the menu, as after any sign-in.
  void RejoinFailed(const std::string& why);
  std::optional<ludo::protocol::realtime::SeatHeld> rejoining;
  /// Every second of a refereed match: events held while the board stands still means the board
  /// is out of step.
  void WatchForStall();
  /// The board is rebuilt from the server's snapshot (a resync); the events after it wait for it.
  void ApplyResync(const ludo::protocol::realtime::MatchSnapshot& snapshot);
  /// Lets the held events go to the rebuilt board once it has taken the snapshot.
  void AwaitRebuiltBoard(int tries);
  bool resyncPending = false;
  int resyncs = 0;
  /// Seats a bot the server placed, shown on the match-up screen after the bots' usual pause.
  void SeatServerBot(int slot, const ludo::protocol::realtime::FixedSeat& bot);
  std::unique_ptr<matchmaking::RefereedMatch> refereed;
  void RequestOpponentProfile(int slot, const std::string& id);
  services::net::RealtimeRooms& realtime() const;

  /// The room being made or played is a table against bots (PlayAgainstBots).
  bool againstBots = false;
  PlayFabManager& owner;
};

}  // namespace accounts
