#pragma once
#include <map>
#include <memory>

#include "services/RealtimeClient.h"

namespace services {

/// A realtime client without a network: what an offline match uses (never in a room, so nothing is
/// sent) and the double that tests use to deliver events and departures and to see what was sent.
class InMemoryRealtimeClient : public RealtimeClient {
 public:
  /// One raised event, as the game sent it.
  struct Sent {
    uint8_t code;
    EventContent content;
    bool reliable;
  };

  bool InRoom() const override { return inRoom; }

  bool Refereed() const override { return refereed; }
  void RaiseEvent(uint8_t code, const EventContent& content, bool reliable) override;
  int AddEventHandler(EventHandler handler) override;
  void RemoveEventHandler(int handle) override;
  int AddLeaveHandler(LeaveHandler handler) override;
  void RemoveLeaveHandler(int handle) override;
  std::vector<RoomPlayer> PlayerList() const override { return players; }
  std::string LocalNickName() const override { return localNickName; }
  void SetKeepAliveInBackground(double seconds) override { keepAliveSeconds = seconds; }
  void LeaveRoom(bool becomeInactive) override;

  /// Delivers an event to every subscribed handler, as if `senderActor` had raised it.
  void Deliver(uint8_t code, const EventContent& content, int senderActor);
  /// Removes the player from the room and tells the leave handlers.
  void PlayerLeaves(int actorNumber);
  size_t handlerCount() const { return eventHandlers.size(); }

  bool inRoom = false;

  bool refereed = false;  ///< as if the server referees the room's match
  std::string localNickName;
  std::vector<RoomPlayer> players;
  std::vector<Sent> sent;
  double keepAliveSeconds = 0;
  bool leftRoom = false;
  bool leftAsInactive = false;

 private:
  int nextHandle = 1;
  std::map<int, EventHandler> eventHandlers;
  std::map<int, LeaveHandler> leaveHandlers;
};

}  // namespace services
