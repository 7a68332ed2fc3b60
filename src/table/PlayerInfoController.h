#pragma once
#include <memory>
#include <string>

#include "accounts/MyPlayerData.h"
#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace table {

/// The player information window: picture, name and the counters of a seat's profile record.
class PlayerInfoController : public engine::Component {
 public:
  /// Hides the four-player counter when four-seat tables are off; remembers the default picture.
  void Start() override;
  /// Shows an opponent's window (with the add-friend button).
  void ShowPlayerInfo(const std::string& avatarSprite, const std::string& name,
                      const std::shared_ptr<accounts::MyPlayerData>& data);
  /// Shows the window of the seat at that player index (0: the local player's own look and record).
  void ShowPlayerInfo(int seatIndex);
  /// Fills picture, name and counters; without a loaded record the counters show "-".
  void FillData(const std::string& avatarSprite, const std::string& name,
                const std::shared_ptr<accounts::MyPlayerData>& data);
  /// The win rate text: nearest whole percent (halves to even) and "%", "0%" without games or wins.
  static std::string WinRateText(int wins, int played);

  engine::GameObject* window = nullptr;
  engine::GameObject* avatar = nullptr;
  engine::GameObject* playername = nullptr;
  std::string avatarSprite;
  engine::GameObject* TotalEarningsValue = nullptr;
  engine::GameObject* CurrentMoneyValue = nullptr;
  engine::GameObject* GamesWonValue = nullptr;
  engine::GameObject* WinRateValue = nullptr;
  engine::GameObject* TwoPlayerWinsValue = nullptr;
  engine::GameObject* FourPlayerWinsValue = nullptr;
  engine::GameObject* FourPlayerWinsText = nullptr;
  engine::GameObject* GamesPlayedValue = nullptr;
  int index = 0;
  std::string defaultAvatar;
  engine::GameObject* addFriendButton = nullptr;
  engine::GameObject* editProfileButton = nullptr;
  engine::GameObject* EditButton = nullptr;
};

}  // namespace table
