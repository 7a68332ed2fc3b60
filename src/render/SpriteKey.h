#pragma once
#include <string>
#include <string_view>

namespace render {

/// A sprite key split at its colon: "dice_face:6" is {"dice_face", 6}. A key without a parameter,
/// or with one that is not a number, has param -1.
struct SpriteKey {
  std::string_view name;
  int param = -1;
  static SpriteKey Parse(std::string_view key);
};

}  // namespace render
