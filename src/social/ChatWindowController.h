#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "protocol/events/MatchEvents.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace social {

/// The table's chat window: a grid of phrases and a row of emojis, chosen once when the match
/// starts from what the profile owns then (a pack bought during the match is offered from the
/// next one on). The offer and its buttons are made when the window first opens: most matches
/// never open it. A tap sends the phrase or emoji to the room (event 175
/// or 176, with the sender's nickname after the last ";"), closes the window and shows it in the
/// player's own bubble. Offline, nothing is sent but the bubble still shows.
class ChatWindowController : public engine::Component {
 public:
  static constexpr uint8_t kSendChatMessage = ludo::protocol::ChatMessageEvent::kCode;
  static constexpr uint8_t kSendChatEmojiMessage = ludo::protocol::ChatEmojiEvent::kCode;
  static constexpr const char* kClosedLabel = "CHAT";
  static constexpr const char* kOpenLabel = "X";

  /// Notes what the profile owns as the match starts.
  void Start() override;

  void SendMessageEvent(const std::string& text);
  void SendMessageEventEmoji(int index);
  /// Opens a closed window and closes an open one.
  void ShowHide();
  void Hide();

  /// Makes one phrase button (labelled) or one emoji button (showing the sprite) in the container:
  /// the scene's look, supplied by the scene.
  std::function<engine::Button*(engine::GameObject* container, const std::string& label)> makePhraseButton;
  std::function<engine::Button*(engine::GameObject* container, const std::string& sprite)> makeEmojiButton;
  /// Makes the window itself and sets `chatWindow`, `gridView` and `horizontalEmojiView` (run when
  /// it first opens; a scene may instead set them up front).
  std::function<void()> buildWindow;

  engine::GameObject* gridView = nullptr;
  engine::GameObject* horizontalEmojiView = nullptr;
  engine::Text* ChatButton = nullptr;
  engine::GameObject* chatWindow = nullptr;
  engine::GameObject* myChatBubble = nullptr;
  engine::Text* myChatBubbleText = nullptr;
  engine::GameObject* myChatBubbleImage = nullptr;
  std::vector<std::string> emojiSprites;
  int emojiPerPack = 0;
  int packsCount = 0;

  /// What the window offers, in order.
  const std::vector<std::string>& phrases() {
    Build();
    return offeredPhrases;
  }
  const std::vector<int>& emojis() {
    Build();
    return offeredEmojis;
  }

 private:
  void Build();
  void MakeButtons();
  /// Sends a phrase (175) or the emoji number `emoji` (176) with the local player's id.
  void Send(uint8_t code, const std::string& message, int emoji);
  void ShowOwnBubble(const std::string& text, const std::string& sprite);

  std::string ownedChats, ownedEmoji;
  bool built = false;
  bool buttonsMade = false;
  std::vector<std::string> offeredPhrases;
  std::vector<int> offeredEmojis;
};

}  // namespace social
