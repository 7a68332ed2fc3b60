#pragma once
#include <array>
#include <memory>
#include <string>

#include "accounts/MyPlayerData.h"

namespace engine {
class GameObject;
class Random;
}  // namespace engine

namespace state {

/// One seat of a match, human or bot: who sits there, its profile record, and the seat's pieces on
/// the board screen (filled in by the table controller right after construction).
class PlayerObject : public std::enable_shared_from_this<PlayerObject> {
 public:
  /// The text that marks a bot's id.
  static constexpr const char* kBotMarker = "_BOT";

  /// Stores name, id and avatar. A bot id gets a made-up record drawn from `random`; any other id
  /// has its record requested from `backend` (see getPlayerDataRequest), which arrives later.
  static std::shared_ptr<PlayerObject> Create(std::string name, std::string id, std::string avatar,
                                              engine::Random& random, services::ProfileBackend* backend);

  /// Asks the backend for the player's record; `data` is set when it arrives.
  void getPlayerDataRequest(const std::string& playerId, services::ProfileBackend* backend);
  /// The made-up record of a bot seat (games, wins, earnings, coins).
  static std::shared_ptr<services::UserData> MakeBotRecord(engine::Random& random);

  engine::GameObject* dice = nullptr;
  std::array<engine::GameObject*, 4> pawns{};
  engine::GameObject* homeLockObjects = nullptr;
  bool canEnterHome = false;
  std::string name;
  /// Sprite key of the avatar picture; empty when the seat has none.
  std::string avatar;
  std::string id;
  engine::GameObject* timer = nullptr;
  bool isActive = true;
  engine::GameObject* AvatarObject = nullptr;
  engine::GameObject* ChatBubble = nullptr;
  engine::GameObject* ChatBubbleText = nullptr;
  engine::GameObject* ChatbubbleImage = nullptr;
  std::shared_ptr<accounts::MyPlayerData> data;
  bool isBot = false;
  int finishedPawns = 0;

 private:
  PlayerObject() = default;
};

}  // namespace state
