#pragma once
#include <string>
#include <vector>

namespace social {

/// What a player may send at the table: the free phrases, then the phrases of the packs they own,
/// and the emoji numbers of the free pack and the packs they own. Ownership is read from the
/// profile's "Chats" and "Emoji" values, where a pack is listed as its number between apostrophes.
struct ChatCatalogue {
  std::vector<std::string> phrases;
  std::vector<int> emojis;

  /// The catalogue for a profile with those "Chats" and "Emoji" values.
  static ChatCatalogue For(const std::string& chats, const std::string& emoji, int emojiPerPack, int packsCount);
  /// Whether `owned` lists `pack` ("'3'" lists pack 3).
  static bool Lists(const std::string& owned, int pack);
};

}  // namespace social
