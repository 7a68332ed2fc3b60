/*
 * Keeps a room's traffic in memory: sends go into a log, while incoming events and departures
 * happen when Deliver or PlayerLeaves is called. Both run the subscribed handlers synchronously,
 * in ascending handle order, before they return. Event and leave handlers sit in separate maps but
 * draw their handles from one counter.
 */
#include "services/InMemoryRealtimeClient.h"

#include <algorithm>

namespace services {

void InMemoryRealtimeClient::RaiseEvent(uint8_t code, const EventContent& content, bool reliable) {
  if (!inRoom) return;  // outside a room a send goes nowhere
  sent.push_back({code, content, reliable});
}

int InMemoryRealtimeClient::AddEventHandler(EventHandler handler) {
  int handle = nextHandle++;
  eventHandlers.emplace(handle, std::move(handler));
  return handle;
}

void InMemoryRealtimeClient::RemoveEventHandler(int handle) { eventHandlers.erase(handle); }

int InMemoryRealtimeClient::AddLeaveHandler(LeaveHandler handler) {
  int handle = nextHandle++;
  leaveHandlers.emplace(handle, std::move(handler));
  return handle;
}

void InMemoryRealtimeClient::RemoveLeaveHandler(int handle) { leaveHandlers.erase(handle); }

void InMemoryRealtimeClient::LeaveRoom(bool becomeInactive) {
  inRoom = false;
  leftRoom = true;
  leftAsInactive = becomeInactive;
}

void InMemoryRealtimeClient::Deliver(uint8_t code, const EventContent& content, int senderActor) {
  // Handlers may unsubscribe (or subscribe) while running: walk the handles, not the map.
  std::vector<int> handles;
  for (auto& [h, fn] : eventHandlers) handles.push_back(h);
  for (int h : handles) {
    // A handler removed earlier in this round is not found and is skipped; one added during the
    // round first hears the next event.
    auto it = eventHandlers.find(h);
    if (it != eventHandlers.end()) {
      // Runs a copy, since a handler that unsubscribes itself would otherwise destroy the function
      // while it executes.
      auto fn = it->second;
      fn(code, content, senderActor);
    }
  }
}

void InMemoryRealtimeClient::PlayerLeaves(int actorNumber) {
  auto it = std::find_if(players.begin(), players.end(), [&](auto& p) { return p.actorNumber == actorNumber; });
  if (it == players.end()) return;
  // Copied before the erase invalidates the iterator; handlers then see a PlayerList() already
  // without this player.
  RoomPlayer gone = *it;
  players.erase(it);
  std::vector<int> handles;
  for (auto& [h, fn] : leaveHandlers) handles.push_back(h);
  for (int h : handles) {
    auto found = leaveHandlers.find(h);
    if (found != leaveHandlers.end()) {
      auto fn = found->second;
      fn(gone);
    }
  }
}

}  // namespace services
