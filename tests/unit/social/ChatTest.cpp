// The table's chat and friend requests: what a profile may send, sending from the window, the
// bubbles on the receiving side, and adding a player met at the table, in a real board scene on
// the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "MatchFixture.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "services/FriendsBackend.h"
#include "social/ChatBubble.h"
#include "social/ChatCatalogue.h"
#include "social/ChatWindowController.h"
#include "social/PhotonChatListener2.h"

namespace {

using social::ChatBubble;
using social::ChatCatalogue;
using social::ChatWindowController;

TEST(ChatCatalogue, TheFreeListThenOwnedPacksEachOnceInOrder) {
  struct Case {
    const char* chats;
    const char* emoji;
    size_t phrases;
    size_t emojis;
  };
  // There are 18 free phrases and 12 free emojis; each owned phrase pack adds 6 and each emoji
  // pack 12. So "'0''5'" gives 18 + 2 * 6 = 30 and "'0''4'" gives 12 + 2 * 12 = 36. A pack listed
  // twice counts once. Ids without quotes, such as "13", and the text "error" add nothing.
  for (auto c : {Case{"", "error", 18, 12}, Case{"'1'", "", 24, 12}, Case{"'3''3'", "", 24, 12},
                 Case{"'0''5'", "'0''4'", 30, 36}, Case{"13", "0", 18, 12}}) {
    auto offer = ChatCatalogue::For(c.chats, c.emoji, 12, 6);
    EXPECT_EQ(offer.phrases.size(), c.phrases) << c.chats;
    EXPECT_EQ(offer.emojis.size(), c.emojis) << c.emoji;
  }
  auto withPack1 = ChatCatalogue::For("'1'", "'0'", 12, 6);
  // Index 17 is the last free phrase and 18 the first of the pack, which shows that packs are
  // appended and not mixed in.
  EXPECT_EQ(withPack1.phrases[17], "Nice move");
  EXPECT_EQ(withPack1.phrases[18], ":)");
  EXPECT_NE(std::find(withPack1.phrases.begin(), withPack1.phrases.end(), ";D"), withPack1.phrases.end());
  // Shop entry 0 is emoji pack 1: pictures 12 to 23 follow the free ones.
  EXPECT_EQ(withPack1.emojis[11], 11);
  EXPECT_EQ(withPack1.emojis[12], 12);
  EXPECT_EQ(withPack1.emojis.back(), 23);
}

/// A two-seat board scene whose local player owns phrase pack 1, the other seat being "B".
struct ChatTable : testing_support::Match {
  ChatWindowController* chat = nullptr;
  int phraseButtons = 0;
  // The room's player list must match the seats: received messages are checked against the
  // nickname of the sending player, here number 2 with the id of seat 1.
  ChatTable(bool online) : Match(2) {
    gm().offlineMode = !online;
    realtime.inRoom = online;
    realtime.localNickName = "LOCAL";
    realtime.players = {{1, "LOCAL"}, {2, gm().playerObjects[1]->id}};
    chat = e.Find("ChatController")->GetComponent<ChatWindowController>();
  }
  engine::GameObject* Bubble(int seat) { return gm().playerObjects[static_cast<size_t>(seat)]->ChatBubble; }
  std::string BubbleText(int seat) {
    return gm().playerObjects[static_cast<size_t>(seat)]->ChatBubbleText->GetComponent<engine::Text>()->text;
  }
  std::string BubblePicture(int seat) {
    return gm().playerObjects[static_cast<size_t>(seat)]->ChatbubbleImage->GetComponent<engine::Image>()->sprite;
  }
  // Finds a button by the text of its first child and returns null if no phrase matches, so
  // callers must pass a phrase that is on offer.
  engine::Button* PhraseButton(const std::string& phrase) {
    for (const auto& child : chat->gridView->children())
      if (child->children().front()->GetComponent<engine::Text>()->text == phrase)
        return child->GetComponent<engine::Button>();
    return nullptr;
  }
};

TEST(ChatWindow, ATapSendsThePhraseWithTheSendersNameClosesTheWindowAndShowsOwnBubble) {
  ChatTable t(true);
  EXPECT_EQ(t.chat->phrases().size(), 18u);
  EXPECT_EQ(t.chat->emojis().size(), 12u);
  EXPECT_EQ(t.chat->ChatButton->text, "CHAT");
  EXPECT_EQ(t.chat->chatWindow, nullptr) << "the window is made when it first opens";
  t.table->ShowHideChatWindow();
  ASSERT_NE(t.chat->chatWindow, nullptr);
  EXPECT_TRUE(t.chat->chatWindow->activeSelf());
  EXPECT_EQ(t.chat->ChatButton->text, "X");
  EXPECT_EQ(t.chat->gridView->children().size(), 18u);
  EXPECT_EQ(t.chat->horizontalEmojiView->children().size(), 12u);
  // Positions are set by the layout during a frame, so one step has to run before they are
  // compared. With three in a row, cell 1 differs from cell 0 in x, and cell 3 starts the second
  // row and differs in y.
  t.e.Step(1.0 / 60);
  // Laid out in rows of three, not piled on one spot.
  const auto& cells = t.chat->gridView->children();
  EXPECT_NE(cells[0]->transform.position.x, cells[1]->transform.position.x);
  EXPECT_NE(cells[0]->transform.position.y, cells[3]->transform.position.y);
  // Drops whatever the opening scene sent, so the count below covers the tap alone.
  t.realtime.sent.clear();
  ASSERT_TRUE(t.PhraseButton("Well played")->Click());
  ASSERT_EQ(t.realtime.sent.size(), 1u);
  EXPECT_EQ(t.realtime.sent[0].code, 175);
  // The payload is the phrase, a semicolon and the sender's name. Event 175 carries phrases and
  // 176 carries emoji indexes in the same form.
  EXPECT_EQ(std::get<std::string>(t.realtime.sent[0].content), "Well played;LOCAL");
  EXPECT_TRUE(t.realtime.sent[0].reliable);
  EXPECT_FALSE(t.chat->chatWindow->activeSelf());
  EXPECT_EQ(t.chat->ChatButton->text, "CHAT");
  EXPECT_TRUE(t.Bubble(0)->activeSelf());
  EXPECT_EQ(t.BubbleText(0), "Well played");
  t.chat->SendMessageEventEmoji(5);
  EXPECT_EQ(std::get<std::string>(t.realtime.sent.back().content), "5;LOCAL");
  EXPECT_EQ(t.realtime.sent.back().code, 176);
  // Text and picture share one bubble, so showing an emoji has to hide the phrase sent just before
  // it.
  EXPECT_FALSE(t.chat->myChatBubbleText->gameObject()->activeSelf());
  EXPECT_EQ(t.BubblePicture(0), "emoji:5");
  // The bubble stays to be read, then fades and goes.
  t.clock.Advance(ChatBubble::kHold - 0.1);
  EXPECT_TRUE(t.Bubble(0)->activeSelf());
  t.clock.Advance(ChatBubble::kFade + 0.2);
  EXPECT_FALSE(t.Bubble(0)->activeSelf());
}

TEST(ChatWindow, OfflineNothingIsSentButTheOwnBubbleStillShows) {
  ChatTable t(false);
  t.realtime.sent.clear();
  t.chat->SendMessageEvent("Hi");
  EXPECT_TRUE(t.realtime.sent.empty());
  EXPECT_TRUE(t.Bubble(0)->activeSelf());
  EXPECT_EQ(t.BubbleText(0), "Hi");
}

TEST(ChatReceived, MessagesShowOverTheSendersSeatAndBadOnesShowNothing) {
  ChatTable t(true);
  const std::string b = t.gm().playerObjects[1]->id;
  // Phrases may contain a semicolon themselves. ";D;" followed by the id must give the phrase
  // ";D", which cutting at the first semicolon would lose.
  t.realtime.Deliver(175, std::string(";D;" + b), 2);  // cut at the last ";"
  EXPECT_TRUE(t.Bubble(1)->activeSelf());
  EXPECT_EQ(t.BubbleText(1), ";D");
  EXPECT_FALSE(t.Bubble(0)->activeSelf());
  // Too large an index is lowered to the last picture, 71, while a negative one is refused further
  // down.
  t.realtime.Deliver(176, std::string("999;" + b), 2);  // past the pictures: the last one
  EXPECT_EQ(t.BubblePicture(1), "emoji:71");
  EXPECT_FALSE(t.gm().playerObjects[1]->ChatBubbleText->activeSelf());
  EXPECT_TRUE(t.gm().playerObjects[1]->ChatbubbleImage->activeSelf());
  // The earlier bubble has to be gone first, or the cases below could not tell a refused message
  // from one still showing.
  t.clock.Advance(ChatBubble::kHold + ChatBubble::kFade + 0.2);
  ASSERT_FALSE(t.Bubble(1)->activeSelf());
  struct Bad {
    uint8_t code;
    services::EventContent content;
    int sender;
  };
  // In order: a name that is not the sender's, no separator, a negative index, an index that is no
  // number, content that is not a string, and a sender who is not in the room.
  for (const auto& bad : {Bad{175, std::string("Hi;LOCAL"), 2}, Bad{175, std::string("no separator"), 2},
                          Bad{176, std::string("-1;" + b), 2}, Bad{176, std::string("x;" + b), 2},
                          Bad{176, int32_t{3}, 2}, Bad{175, std::string("Hi;" + b), 9}}) {
    t.realtime.Deliver(bad.code, bad.content, bad.sender);
    EXPECT_FALSE(t.Bubble(1)->activeSelf());
    EXPECT_FALSE(t.Bubble(0)->activeSelf());
  }
}

}  // namespace

namespace {

/// The friends list of the signed-in player, answering at once.
struct FakeFriends : services::FriendsBackend {
  std::vector<std::string> added;
  bool fails = false;
  void GetFriendsList(bool, std::function<void(const std::vector<services::FriendEntry>&)> ok, FriendsFailure) override {
    std::vector<services::FriendEntry> list;
    for (const auto& id : added) list.push_back({id, id, ""});
    ok(list);
  }
  // The id is recorded even when the request is then refused, so added lists what was asked for,
  // not what succeeded.
  void AddFriend(const std::string& id, std::function<void()> ok, FriendsFailure fail) override {
    added.push_back(id);
    if (fails) fail("AccountNotFound", "no such player");
    else ok();
  }
  void RemoveFriend(const std::string&, std::function<void()> ok, FriendsFailure) override { ok(); }
};

struct FriendTable : ChatTable {
  FakeFriends friends;
  FriendTable() : ChatTable(true) {
    gm().friends = &friends;
    // Player 3 is the one who sends the friend requests below; the nickname "B" must equal the id
    // given in the payload.
    realtime.players.push_back({3, "B"});
    table->EnsureInfoWindow();
  }
  // The friends member is destroyed before the base scene, so the pointer to it is cleared first.
  ~FriendTable() { gm().friends = nullptr; }
};

TEST(FriendAtTheTable, AddingAPlayerAsksTheBackendThenTellsThemAndABotIsNeverAsked) {
  FriendTable t;
  // A bot's id skips the backend, yet the confirmation window opens just as for a real player.
  t.table->CurrentPlayerID = "_BOT1";
  t.table->AddFriendButtonClick();
  EXPECT_TRUE(t.friends.added.empty());
  EXPECT_TRUE(t.table->addedFriendWindow->activeSelf());
  t.table->addedFriendWindow->SetActive(false);
  t.realtime.sent.clear();
  t.table->CurrentPlayerID = "B";
  t.table->AddFriendButtonClick();
  EXPECT_EQ(t.friends.added, std::vector<std::string>{"B"});
  ASSERT_EQ(t.realtime.sent.size(), 1u);
  EXPECT_EQ(t.realtime.sent[0].code, 177);
  // The fields are the asker's id, the asker's display name and the id of the player being asked.
  EXPECT_EQ(std::get<std::string>(t.realtime.sent[0].content), "LOCAL;Me;B");
  EXPECT_TRUE(t.table->addedFriendWindow->activeSelf());
  // A refused request opens the window too, and tells nobody.
  t.friends.fails = true;
  t.realtime.sent.clear();
  t.table->addedFriendWindow->SetActive(false);
  t.table->AddFriendButtonClick();
  EXPECT_TRUE(t.realtime.sent.empty());
  EXPECT_TRUE(t.table->addedFriendWindow->activeSelf());
}

TEST(FriendAtTheTable, ARequestForThisPlayerOpensTheDialogAndAcceptingAddsTheAsker) {
  FriendTable t;
  struct Case {
    std::string payload;
    int sender;
    int switchedOff;
    bool shown;
  };
  // The first four are refused: meant for someone else, requests switched off, an asker id that is
  // not the sender's nickname, and a semicolon in the name that makes four fields. The accepted
  // one comes last, because its dialog stays open for the rest of the test.
  for (const auto& c : {Case{"B;Bob;SOMEONE", 3, 0, false}, Case{"B;Bob;LOCAL", 3, 1, false},
                        Case{"X;Bob;LOCAL", 3, 0, false}, Case{"B;Bo;b;LOCAL", 3, 0, false},
                        Case{"B;Bob;LOCAL", 3, 0, true}}) {
    // Despite its name, a value of 1 for this preference turns requests off and 0 lets them
    // through.
    t.e.prefs().SetInt("EnableFriendsRequestes", c.switchedOff);
    t.realtime.Deliver(177, c.payload, c.sender);
    auto* dialog = t.table->invitiationDialog;
    // The dialog may not exist until a request is accepted for display, so null also counts as not
    // shown.
    EXPECT_EQ(dialog != nullptr && dialog->activeSelf(), c.shown) << c.payload << " off=" << c.switchedOff;
  }
  auto* request = t.table->invitiationDialog->GetComponent<social::PhotonChatListener2>();
  EXPECT_EQ(request->text->text, "Bob want to add you to Friends");
  t.table->addedFriendWindow->SetActive(false);
  request->accept();
  // Accepting adds the asker's id "B", not the display name "Bob" that the dialog shows.
  EXPECT_EQ(t.friends.added, std::vector<std::string>{"B"});
  EXPECT_FALSE(t.table->invitiationDialog->activeSelf());
  EXPECT_TRUE(t.table->addedFriendWindow->activeSelf());
}

}  // namespace
