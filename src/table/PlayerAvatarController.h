#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace table {

/// A seat's avatar panel: name, picture, crown, finishing-place badge and the look of a player who
/// left. Its `Active` flag is what the turn order reads to skip a seat.
class PlayerAvatarController : public engine::Component {
 public:
  /// The player left: shrunk panel, left marker, name emptied (nothing for a finished seat).
  void PlayerLeftRoom();
  /// Shows the badge of finishing place `index` (from 1).
  void setPositionSprite(int index);
  /// Nothing to do when a player finishes; the table sets the panel's flags.
  void PlayerFinishedGame() {}
  /// Empties the name text.
  void ClearName();
  /// The player's connection dropped and the seat is kept for its return (`away`), or it came
  /// back: the avatar is dimmed under a "disconnected" mark meanwhile.
  void SetAway(bool away);
  bool Away() const { return away; }

  engine::GameObject* Name = nullptr;
  engine::GameObject* Avatar = nullptr;
  engine::GameObject* Timer = nullptr;
  engine::GameObject* leftRoomObject = nullptr;
  /// The mark of an away seat over the avatar (hidden while the player is there).
  engine::GameObject* awayObject = nullptr;
  engine::GameObject* MainObject = nullptr;
  engine::GameObject* Crown = nullptr;
  engine::GameObject* Position = nullptr;
  std::vector<std::string> PositionSprites{"place_badge:1", "place_badge:2", "place_badge:3", "place_badge:4"};
  bool Active = true;
  bool finished = false;
  std::string PlayerLeftRoomAudio = "leave";

 private:
  bool away = false;
};

}  // namespace table
