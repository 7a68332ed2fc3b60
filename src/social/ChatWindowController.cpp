#include "social/ChatWindowController.h"

#include "accounts/MyPlayerData.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "protocol/events/MatchEvents.h"
#include "services/RealtimeClient.h"
#include "social/ChatBubble.h"
#include "social/ChatCatalogue.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"

namespace social {

void ChatWindowController::Start() {
  // What the profile owns now is what this match offers, even if a pack is bought meanwhile.
  auto& gm = state::GameManager::Instance();
  // Without a profile both strings stay empty, which leaves just the free phrases and the free
  // emoji pack.
  ownedChats = gm.myPlayerData ? gm.myPlayerData->GetChats() : std::string();
  ownedEmoji = gm.myPlayerData ? gm.myPlayerData->GetEmoji() : std::string();
  Hide();
}

// Must run after Start, because the offer is fixed by the ownership strings as they are on the
// first call.
void ChatWindowController::Build() {
  if (built) return;
  built = true;
  const auto& tables = state::StaticGameVariablesController::Tables(engine());
  emojiSprites = tables.emoji;
  emojiPerPack = tables.emojiPerPack;
  packsCount = tables.packsCount;
  ChatCatalogue offer = ChatCatalogue::For(ownedChats, ownedEmoji, emojiPerPack, packsCount);
  // A number past the picture list (a layout with fewer pictures than its packs) offers nothing.
  std::erase_if(offer.emojis, [&](int n) { return n >= static_cast<int>(emojiSprites.size()); });
  offeredPhrases = offer.phrases;
  offeredEmojis = offer.emojis;
}

void ChatWindowController::MakeButtons() {
  Build();
  // Kept apart from `built`, since phrases() and emojis() can make the offer before there are any
  // buttons.
  if (buttonsMade) return;
  buttonsMade = true;
  // The window comes before the buttons: building it sets the two containers that the loops below
  // pass on.
  if (!chatWindow && buildWindow) buildWindow();
  for (const auto& phrase : offeredPhrases)
    if (makePhraseButton)
      if (auto* button = makePhraseButton(gridView, phrase))
        button->onClick.AddListener([this, phrase] { SendMessageEvent(phrase); });
  for (int number : offeredEmojis)
    if (makeEmojiButton)
      if (auto* button = makeEmojiButton(horizontalEmojiView, emojiSprites[static_cast<size_t>(number)]))
        button->onClick.AddListener([this, number] { SendMessageEventEmoji(number); });
}

void ChatWindowController::SendMessageEvent(const std::string& text) {
  engine::Log::Info("Button Clicked " + text);
  Send(kSendChatMessage, text, 0);
  Hide();
  ShowOwnBubble(text, "");
}

void ChatWindowController::SendMessageEventEmoji(int index) {
  // The emoji pictures are loaded by Build, and the bounds check below needs them even if the
  // window was never opened.
  Build();
  engine::Log::Info("Button Clicked " + std::to_string(index));
  Send(kSendChatEmojiMessage, "", index);
  Hide();
  if (index >= 0 && index < static_cast<int>(emojiSprites.size()))
    ShowOwnBubble("", emojiSprites[static_cast<size_t>(index)]);
}

void ChatWindowController::Send(uint8_t code, const std::string& message, int emoji) {
  auto& gm = state::GameManager::Instance();
  // Only the network event is dropped here; the callers go on to close the window and show the
  // bubble.
  if (gm.offlineMode || !gm.realtime) return;
  std::string nick = gm.realtime->LocalNickName();
  // A player with no nickname is identified by the PlayFab id instead.
  if (nick.empty()) nick = gm.myPlayFabId;
  gm.realtime->RaiseEvent(code,
                          code == kSendChatEmojiMessage ? ludo::protocol::ChatEmojiEvent{emoji, nick}.Format()
                                                        : ludo::protocol::ChatMessageEvent{message, nick}.Format(),
                          true);
}

// Text and picture exclude each other: a non-empty sprite shows the image and hides the text, and
// an empty one does the reverse, so nothing of the previous message stays visible.
void ChatWindowController::ShowOwnBubble(const std::string& text, const std::string& sprite) {
  const bool picture = !sprite.empty();
  if (myChatBubbleText) {
    myChatBubbleText->text = text;
    myChatBubbleText->gameObject()->SetActive(!picture);
  }
  if (myChatBubbleImage) {
    if (auto* image = myChatBubbleImage->GetComponent<engine::Image>(); image && picture) image->sprite = sprite;
    myChatBubbleImage->SetActive(picture);
  }
  if (!myChatBubble) return;
  // An object without the ChatBubble component is simply switched on, with no timed fade.
  if (auto* bubble = myChatBubble->GetComponent<ChatBubble>())
    bubble->Play();
  else
    myChatBubble->SetActive(true);
}

void ChatWindowController::ShowHide() {
  if (chatWindow && chatWindow->activeSelf()) {
    Hide();
    return;
  }
  MakeButtons();
  if (chatWindow) chatWindow->SetActive(true);
  if (ChatButton) ChatButton->text = kOpenLabel;
}

void ChatWindowController::Hide() {
  if (chatWindow) chatWindow->SetActive(false);
  if (ChatButton) ChatButton->text = kClosedLabel;
}

}  // namespace social
