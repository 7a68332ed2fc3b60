#pragma once
#include <string>

#include "engine/Component.h"
#include "protocol/events/MatchEvents.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace matchmaking {

class ControlAvatars;
class RoomHost;

/// The match-up screen's show for a table of two, run only when the screen's `foundPlayer`
/// setting is on: avatars spin while the search runs; once the opponent is there its picture and
/// name appear, both stakes slide into the pot, and the match starts. If the opponent is gone by
/// then, the screen gives up and closes (a bot's seat is never gone).
class TwoSeatPresentation : public engine::Component {
 public:
  /// From the opponent's arrival to the start: spin, pause, transfer of the stakes, pot coin.
  static constexpr double kSpinAfterFound = 1.0;
  static constexpr double kPauseBeforeTransfer = 2.0;
  static constexpr int kTransferSteps = 50;
  static constexpr double kTransferStep = 0.04;
  static constexpr int kCoinFadeSteps = 20;
  static constexpr double kCoinFadeStep = 0.01;
  static constexpr double kLength =
      kSpinAfterFound + kPauseBeforeTransfer + kTransferSteps * kTransferStep + kCoinFadeSteps * kCoinFadeStep;
  /// With the show on, the room's creator loads the board this long after the table fills: half a
  /// second after the show's end, so that the full pot is seen on every device.
  static constexpr double kBoardDelay = kLength + 0.5;
  /// How long the screen shows that the opponent cannot play before it closes.
  static constexpr double kGiveUpDelay = 5.0;
  static constexpr uint8_t kMatchStarted = ludo::protocol::MatchUpStartedEvent::kCode;

  /// The screen opened: reset the labels and start spinning.
  void Begin();
  /// The screen opened without the show, or closed: nothing of it runs.
  void Stop();
  /// The opponent's seat filled: the spin ends shortly and the stakes follow.
  void OpponentFound();
  void Update() override;

  bool running() const { return spinning || transferring; }
  /// Whether the stakes are on show (from the end of the spin to the start).
  bool showsStakes() const { return transferring; }
  /// Whether the show reached its end and started the match.
  bool matchStarted() const { return started; }
  bool gaveUp() const { return gaveUpShown; }

  ControlAvatars* screen = nullptr;
  RoomHost* host = nullptr;
  engine::Image* spinningAvatar = nullptr;
  engine::Text* opponentName = nullptr;
  engine::GameObject* coinPiles = nullptr;
  engine::Text* myStakeText = nullptr;
  engine::Text* oppoStakeText = nullptr;
  engine::Text* potText = nullptr;
  engine::Image* potCoin = nullptr;
  engine::GameObject* cantPlayNowOppo = nullptr;
  std::string noAvatarSprite = "avatar_frame";
  std::string transferSound = "coins";
  /// Time between two pictures of the spin.
  double spinFrame = 0.08;
  int avatarCount = 16;

 private:
  void EndSpin();
  void ShowStakes();
  void TransferStep(int step);
  void FadeInCoin(int step);
  void StartMatch();
  void GiveUp();
  bool OpponentStayed() const;
  /// The delay until game time `when`: the steps keep to their planned times, so frames that
  /// round each wait up do not stretch the show.
  double Until(double when) const;

  bool spinning = false;
  bool transferring = false;
  bool started = false;
  bool gaveUpShown = false;
  double spinClock = 0;
  int spinIndex = 0;
  long long stakeLeft = 0;
  long long pot = 0;
  double transferStart = 0;
  double fadeStart = 0;
};

}  // namespace matchmaking
