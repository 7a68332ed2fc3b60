// Presence on the chat service: online once subscribed, friends registered, statuses kept.
#include <gtest/gtest.h>

#include "services/net/ChatConnection.h"
#include "signin/ChatPresence.h"
#include "state/GameManager.h"

namespace {

// Records what the presence code asks of the chat service, while the test plays the service by
// calling the listener. It always claims to be connected.
struct FakeChat : services::net::ChatConnection {
  services::net::ChatListener* listener = nullptr;
  std::vector<std::string> subscribed, added, removed;
  // Stays at -1 until a status is set, which lets the test see that none was sent too early.
  int status = -1;
  void SetListener(services::net::ChatListener* l) override { listener = l; }
  void Connect(const std::string&, const std::string&, const std::string&) override {}
  void Subscribe(const std::string& channel) override { subscribed.push_back(channel); }
  void SetOnlineStatus(int s) override { status = s; }
  void AddFriends(const std::vector<std::string>& ids) override { added.insert(added.end(), ids.begin(), ids.end()); }
  void RemoveFriends(const std::vector<std::string>& ids) override {
    removed.insert(removed.end(), ids.begin(), ids.end());
  }
  void SendPrivateMessage(const std::string& target, const std::string& message) override {
    sent.push_back(target + ":" + message);
  }
  std::vector<std::string> sent;
  void Disconnect() override {}
  bool IsConnected() const override { return true; }
  void Service() override {}
};

TEST(ChatPresence, OnlineOnceSubscribedAndOnePairAFriendWithTheLatestStatus) {
  auto& gm = state::GameManager::Instance();
  const auto before = gm;
  gm.friendsStatuses.clear();
  // A friend left from an earlier registration, which the next one must stop following.
  gm.friendsIDForStatus = {"OLD"};
  FakeChat chat;
  accounts::ChatPresence presence(chat);
  // The constructor has already registered the presence as the listener, otherwise this pointer
  // would still be null.
  chat.listener->OnConnected();
  EXPECT_EQ(chat.subscribed, std::vector<std::string>{"invitationsChannel"});
  EXPECT_EQ(chat.status, -1) << "online only once the subscription is confirmed";
  chat.listener->OnSubscribed("invitationsChannel");
  EXPECT_EQ(chat.status, 2);

  presence.RegisterFriends({"A", "B"});
  EXPECT_EQ(chat.removed, std::vector<std::string>{"OLD"});
  EXPECT_EQ(chat.added, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(gm.friendsIDForStatus, (std::vector<std::string>{"A", "B"}));

  std::vector<std::pair<int, std::string>> shown;
  presence.onStatus = [&](int status, const std::string& id) { shown.emplace_back(status, id); };
  chat.listener->OnStatusUpdate("B", 2, false, "");
  chat.listener->OnStatusUpdate("A", 0, false, "");
  chat.listener->OnStatusUpdate("B", 0, false, "");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // B is reported twice, first as 2 and then as 0, yet keeps a single entry in its first place
  // with the latest status, stored as text.
  EXPECT_EQ(gm.friendsStatuses, (Pairs{{"B", "0"}, {"A", "0"}}));
  // The callback still runs for all three updates, including the repeated one.
  EXPECT_EQ(shown.size(), 3u);

  // Connected again after a lost link: subscribed again, and the same friends followed again.
  chat.added.clear();
  // The list was emptied just before, so the friends found in it now were added by this
  // reconnection, without another RegisterFriends call.
  chat.listener->OnConnected();
  EXPECT_EQ(chat.subscribed, (std::vector<std::string>{"invitationsChannel", "invitationsChannel"}));
  EXPECT_EQ(chat.added, (std::vector<std::string>{"A", "B"}));
  // Puts the shared state back for the tests that follow.
  gm = before;
}

}  // namespace
