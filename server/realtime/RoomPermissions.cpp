#include "server/realtime/RoomPermissions.h"

#include <algorithm>

namespace ludo::server {

namespace rt = protocol::realtime;
using protocol::ErrorCode;

bool RoomPermissions::ServerDecided(std::string_view key) { return key == "bt" || key == "fp"; }

bool RoomPermissions::FixedAtCreation(std::string_view key) { return key == "m" || key == "pc"; }

protocol::Properties RoomPermissions::FromClient(protocol::Properties props) {
  for (auto it = props.begin(); it != props.end();) it = ServerDecided(it->first) ? props.erase(it) : std::next(it);
  return props;
}

rt::RoomOptions RoomPermissions::FromClient(rt::RoomOptions options) {
  options.props = FromClient(std::move(options.props));
  auto& lobby = options.lobbyProps;
  lobby.erase(std::remove_if(lobby.begin(), lobby.end(), [](const std::string& k) { return ServerDecided(k); }),
              lobby.end());
  return options;
}

protocol::Result<protocol::Done> RoomPermissions::CheckProps(const Room& room, int actor,
                                                             const protocol::Properties& props) {
  for (const auto& [key, value] : props) {
    if (ServerDecided(key))
      return protocol::MakeError(ErrorCode::Forbidden, "the room property \"" + key + "\" is set by the server only");
    if (FixedAtCreation(key))
      return protocol::MakeError(ErrorCode::Forbidden,
                                 "the room property \"" + key + "\" is fixed when the room is created");
  }
  if (room.master() != actor)
    return protocol::MakeError(ErrorCode::Forbidden, "only the room's master changes its properties");
  return protocol::Done{};
}

RoomPermissions::FlagVerdict RoomPermissions::CheckFlags(const Room& room, int actor, std::optional<bool> open,
                                                         std::optional<bool> visible) {
  if (room.master() == actor) return FlagVerdict::Apply;
  bool onlyCloses = (!open || !*open) && (!visible || !*visible);
  if (onlyCloses && room.IsFull()) return FlagVerdict::Ignore;
  return FlagVerdict::Refuse;
}

}  // namespace ludo::server
