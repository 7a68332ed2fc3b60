#pragma once
// The realtime rooms service as the game sees it: connection, lobby, rooms, players, events.
// Callbacks keep the service's own names and arrive on the game's thread inside Service().
#include <optional>
#include <string>
#include <vector>

#include "protocol/EventContent.h"
#include "protocol/MatchMessages.h"
#include "protocol/RealtimeMessages.h"
#include "services/RealtimeClient.h"

namespace services::net {

using ludo::protocol::Properties;
using ludo::protocol::PropertyValue;

/// One member of the current room.
struct RoomMember {
  int actorNumber = 0;
  std::string nickName;  ///< the account id (set by the service from the verified token)
  std::string userId;
  bool isInactive = false;
};

/// The current room as this client knows it.
struct RoomState {
  std::string name;
  bool isOpen = true;
  bool isVisible = true;
  int maxPlayers = 0;
  Properties customProperties;
  int masterActor = 0;
  /// This client asked to close the room and the service has not confirmed it yet: until it does,
  /// players the service admitted before the close may still be on their way here.
  bool closePending = false;
  std::vector<RoomMember> players;  ///< in the service's order, this client included
  int playerCount() const { return static_cast<int>(players.size()); }
  const RoomMember* Find(int actor) const;
};

/// Options for a room this client creates.
struct RoomCreateOptions {
  int maxPlayers = 4;
  bool isOpen = true;
  bool isVisible = true;
  Properties customProperties;
  std::vector<std::string> lobbyProperties;
};

/// Receives the service's callbacks. Default bodies do nothing, so a listener overrides only
/// what it handles.
class RealtimeListener {
 public:
  virtual ~RealtimeListener() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int code, const std::string& message) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int code, const std::string& message) {}
  virtual void OnJoinRandomFailed(int code, const std::string& message) {}
  virtual void OnPlayerEnteredRoom(const RoomMember& player) {}
  virtual void OnPlayerLeftRoom(const RoomMember& player) {}
  virtual void OnMasterClientSwitched(const RoomMember& newMaster) {}
  virtual void OnLeftRoom() {}
  virtual void OnRoomPropertiesUpdate(const Properties& changed) {}
  virtual void OnDisconnected(const std::string& cause) {}
  /// During a match the link went silent or broke: the client takes its seat back on a new
  /// connection without ending the session (the board says so until OnConnectionRestored). When
  /// that cannot be done, OnDisconnected follows instead.
  virtual void OnConnectionInterrupted() {}
  /// The link is back. `rejoined`: a new connection has the seat again, the match's snapshot
  /// follows (OnMatchSnapshot), and what was sent and received meanwhile is lost. Otherwise the
  /// old connection spoke again by itself and nothing was lost.
  virtual void OnConnectionRestored(bool rejoined) {}
  /// A room event from another player: code, content and the sender's actor number.
  virtual void OnEvent(int code, const EventContent& content, int senderActor) {}
  /// A refereed match: the server fixed the table's seats (and committed to its dice); the seeds
  /// its dice use; the places and the revealed seed at the end.
  virtual void OnSeatsFixed(const ludo::protocol::realtime::SeatsFixed& seats) {}
  virtual void OnMatchSeeds(const ludo::protocol::realtime::MatchSeeds& seeds) {}
  virtual void OnMatchReveal(const ludo::protocol::realtime::MatchReveal& reveal) {}
  /// This device's prize landed in its wallet (or the match was refunded): the server's coins and balance.
  virtual void OnMatchSettled(const ludo::protocol::realtime::MatchSettled& settled) {}
  /// A notice from the server for the player (it restarts; this table is stopped).
  virtual void OnServerNotice(const ludo::protocol::realtime::ServerNotice& notice) {}
  /// A seat whose connection dropped is kept for its return (`away`), or came back.
  virtual void OnSeatAway(const ludo::protocol::realtime::SeatAway& away) {}
  /// Right after sign-in: this account's dropped seat is still kept in that room (RejoinRoom it).
  virtual void OnSeatHeld(const ludo::protocol::realtime::SeatHeld& held) {}
  /// Right after sign-in: this account's seat was given up while its device was away (its hold
  /// passed, or the match ended meanwhile), and what became of it.
  virtual void OnSeatLost(const ludo::protocol::realtime::SeatLost& lost) {}
  /// The running match, for this device back at its seat.
  virtual void OnMatchSnapshot(const ludo::protocol::realtime::MatchSnapshot& snapshot) {}
  /// The server refused a request that has no failure callback of its own (a refused match
  /// event answers "raise" with EventRefused): the operation, the code and the server's message.
  virtual void OnRequestRefused(const std::string& op, int code, const std::string& message) {}
  /// What a room's code leads to, asked with LookupRoom before joining (a refused lookup comes to
  /// OnRequestRefused with the op "lookupRoom").
  virtual void OnRoomLookedUp(const ludo::protocol::realtime::RoomLookup& lookup) {}
  /// An event this client raised itself (events never come back to their sender).
  virtual void OnOwnEvent(int code, const EventContent& content) {}
};

/// The realtime client with its room operations: the board's seam (services::RealtimeClient) plus
/// connection, lobby, matchmaking and room state. One per process; survives scene changes.
class RealtimeRooms : public services::RealtimeClient {
 public:
  ~RealtimeRooms() override = default;

  virtual void AddListener(RealtimeListener* listener) = 0;
  virtual void RemoveListener(RealtimeListener* listener) = 0;

  /// Connects with a token issued by the backend; the service sets nickname and user id itself.
  virtual void ConnectWithToken(const std::string& userId, const std::string& token) = 0;
  /// The install's own random key, sent with every authentication from now on: the service lets a
  /// new connection with it replace this account's older one at once (a secret: never logged).
  virtual void SetDeviceKey(const std::string& key) {}
  virtual void Disconnect() = 0;
  virtual void JoinLobby() = 0;
  /// Joins an open, visible room whose properties hold every expected pair, or creates one with
  /// `options` (the expected pairs are added to its properties).
  virtual void JoinRandomOrCreateRoom(const Properties& expected, int expectedMaxPlayers,
                                      const RoomCreateOptions& options) = 0;
  virtual void CreateRoom(const std::string& name, const RoomCreateOptions& options) = 0;
  virtual void JoinRoom(const std::string& name) = 0;
  /// Asks what the room of this name (a private room's code) leads to without taking a seat:
  /// its stake and whether a seat is left (OnRoomLookedUp).
  virtual void LookupRoom(const std::string& name) {}
  /// Back to a room this account is an inactive member of (a kept seat), with its old actor number.
  virtual void RejoinRoom(const std::string& name) = 0;
  virtual void SetRoomOpen(bool open) = 0;
  virtual void SetRoomVisible(bool visible) = 0;
  virtual void SetRoomProperties(const Properties& props) = 0;
  /// This device's seed for a refereed match's dice (64 hex digits).
  virtual void ContributeSeed(const std::string& matchId, const std::string& seedHex) {}
  /// This device fell out of step with its refereed match: the server resends the match
  /// (`OnMatchSnapshot`).
  virtual void ResyncMatch(const std::string& matchId) {}
  /// Sends every queued message now (the transport already sends at once; kept for the screens).
  virtual void SendOutgoingCommands() {}
  /// Delivers the callbacks that arrived since the last call.
  virtual void Service() = 0;

  virtual bool IsConnected() const = 0;
  virtual bool InLobby() const = 0;
  virtual const RoomState& CurrentRoom() const = 0;
  virtual int LocalActorNumber() const = 0;
  virtual const std::string& NickName() const = 0;
  virtual bool IsMasterClient() const = 0;
  virtual double KeepAliveInBackground() const = 0;
};

}  // namespace services::net
