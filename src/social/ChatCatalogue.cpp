#include "social/ChatCatalogue.h"

#include "accounts/StaticStrings.h"

namespace social {

bool ChatCatalogue::Lists(const std::string& owned, int pack) {
  return owned.find("'" + std::to_string(pack) + "'") != std::string::npos;
}

ChatCatalogue ChatCatalogue::For(const std::string& chats, const std::string& emoji, int emojiPerPack, int packsCount) {
  using state::StaticStrings;
  ChatCatalogue c;
  for (auto phrase : StaticStrings::chatMessages) c.phrases.emplace_back(phrase);
  // Emoji pack 0 is free; the shop sells pack p as its entry p - 1, which is what "Emoji" lists.
  for (int pack = 0; pack < packsCount; ++pack) {
    if (pack > 0 && !Lists(emoji, pack - 1)) continue;
    for (int j = 0; j < emojiPerPack; ++j) c.emojis.push_back(pack * emojiPerPack + j);
  }
  for (size_t pack = 0; pack < StaticStrings::chatMessagesExtended.size(); ++pack) {
    if (!Lists(chats, static_cast<int>(pack))) continue;
    for (auto phrase : StaticStrings::chatMessagesExtended[pack]) c.phrases.emplace_back(phrase);
  }
  return c;
}

}  // namespace social
