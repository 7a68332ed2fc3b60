#pragma once
#include <functional>
#include <string>

namespace engine {
class Text;
}

namespace economy {

/// One sector of the fortune wheel, in wheel order: its label, the reward it shows, its weight in
/// the draw and the action run when the wheel stops on it (the layout binds
/// FortuneWheelManager::RewardCoins with the sector's amount).
struct FortuneWheelSector {
  /// The sector's label; may be null (a sector shown by its picture only).
  engine::Text* ValueTextObject = nullptr;
  /// The reward as the label shows it.
  std::string RewardValue = "100";
  /// The sector's weight: it wins Probability out of the sum of all weights' draws.
  int Probability = 100;
  /// Run once when a spin that drew this sector stops.
  std::function<void()> RewardCallback;
};

}  // namespace economy
