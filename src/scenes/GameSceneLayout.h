#pragma once
#include <array>

#include "engine/Math.h"

namespace scenes {

/// Where the board screen puts things on the 720 x 1280 portrait canvas (centres, canvas units).
/// The board fills y 280..1000; slots 1 and 2 have their panels above it, slots 0 and 3 below it,
/// each in the corner next to its base, with its die on the side towards the middle.
struct GameSceneLayout {
  static constexpr float kAvatarSize = 112;
  static constexpr float kClockSize = 136;
  static constexpr float kDiceSize = 84;
  static constexpr float kPawnSize = 36;

  /// Centre of the avatar panel of a screen slot.
  static engine::Vec2 AvatarPosition(int slot) {
    constexpr std::array<engine::Vec2, 4> at{{{92, 1124}, {92, 156}, {628, 156}, {628, 1124}}};
    return at[slot & 3];
  }
  /// Centre of the die of a screen slot.
  static engine::Vec2 DicePosition(int slot) {
    constexpr std::array<engine::Vec2, 4> at{{{218, 1124}, {218, 156}, {502, 156}, {502, 1124}}};
    return at[slot & 3];
  }
  /// The prize labels sit at the top middle, between the two top dice (which end 42 units either
  /// side of their centres), the auto-play switch at the bottom middle.
  static constexpr float kPrizeWidth = 172;
  static constexpr engine::Vec2 kFirstPrize{360, 110};
  static constexpr engine::Vec2 kSecondPrize{360, 200};
  static constexpr engine::Vec2 kAutoToggle{360, 1124};
  static constexpr engine::Vec2 kLeaveButton{360, 1236};
  static constexpr engine::Vec2 kTipButton{360, 36};
  static constexpr engine::Vec2 kCentre{360, 640};
  /// The lost-link notice lies across the top edge of the board.
  static constexpr engine::Vec2 kConnectionNotice{360, 312};
  static constexpr engine::Vec2 kSeatNotice{360, 384};
  /// The chat button sits at the bottom right, under the last seat's name; its window covers the
  /// lower half of the board.
  static constexpr engine::Vec2 kChatButton{600, 1252};
  static constexpr engine::Vec2 kChatWindow{360, 760};
};

}  // namespace scenes
