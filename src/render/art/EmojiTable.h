#pragma once
#include <string>

namespace render {

/// The emoji table: pack after pack, 12 a pack, six packs. `emoji:N` shows entry N, rendered from
/// the colour emoji font.
class EmojiTable {
 public:
  static constexpr int kPerPack = 12;
  static constexpr int kPacks = 6;
  static constexpr int kCount = kPerPack * kPacks;
  /// The UTF-8 text of entry `index`; empty outside the table.
  static std::string Glyph(int index);
};

}  // namespace render
