// Chat: status updates of registered friends, private messages, channel messages.
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

// Each test plays several users at once, one chat client per user. To check that something did not
// arrive, a test first runs Barrier on the clients involved and then reads with a wait of 0, so
// silence counts only once earlier work is done.
class ChatPresenceTest : public ServerFixture {
 protected:
  void Configure(server::ServerOptions& options) override { options.identityStandIn = true; }
  // Returns once the subscription is confirmed. Status 2 has only been sent by then, as no answer
  // to it is awaited.
  std::unique_ptr<WsClient> Online(const Player& p) {
    auto c = Connect("/chat", p.token);
    c->Send(json::object{{"op", "subscribe"}, {"channels", json::array{"invitationsChannel"}}});
    // ASSERT_TRUE cannot be used here, since its bare return does not compile in a function that
    // returns a value.
    EXPECT_TRUE(c->Got("subscribed", kWaitMs));
    c->Send(json::object{{"op", "setStatus"}, {"status", 2}});
    return c;
  }
  // One call adds in one direction only: who lists of, using who's ticket.
  void BeFriends(const Player& who, const Player& of) { CallOk("AddFriend", {{"FriendPlayFabId", of.id}}, who.ticket); }
  /// The status updates for user already received, in order.
  std::vector<int> StatusesOf(WsClient& c, const std::string& user) {
    std::vector<int> out;
    // A wait of 0 ends the loop as soon as no update is at hand. Updates about other users are
    // consumed and dropped, so a later call cannot find them.
    while (auto u = c.ReceiveOp("statusUpdate", 0))
      if (u->at("user").as_string() == user) out.push_back(u->at("status").to_number<int>());
    return out;
  }
};

TEST_F(ChatPresenceTest, RegisteredFriendsGetStatusUpdatesAndOthersAreRefused) {
  Player a = NewGuest(), b = NewGuest(), stranger = NewGuest();
  BeFriends(a, b);
  // b comes online before a asks for it, so that a's first update can carry b's status 2 rather
  // than a later change.
  auto cb = Online(b);
  auto cs = Online(stranger);
  auto ca = Online(a);
  ca->Send(json::object{{"op", "addFriends"}, {"ids", json::array{b.id.c_str(), stranger.id.c_str()}}});
  auto added = ca->ReceiveOp("friendsAdded", kWaitMs);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->at("accepted").as_array(), json::array{b.id.c_str()});
  EXPECT_EQ(added->at("rejected").as_array(), json::array{stranger.id.c_str()});
  // The current status comes at once, then every change, then offline when b goes away.
  auto first = ca->ReceiveOp("statusUpdate", kWaitMs);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->at("user").as_string(), b.id);
  EXPECT_EQ(first->at("status").to_number<int>(), 2);
  cb->Send(json::object{{"op", "setStatus"}, {"status", 3}});
  // Sent between b's two changes: a leaked 4 would either upset the 3, 0 sequence read below or be
  // left over for StatusesOf.
  cs->Send(json::object{{"op", "setStatus"}, {"status", 4}});
  // Dropping the client sends no status of its own, so the 0 expected below has to come from the
  // server.
  cb.reset();
  auto u1 = ca->ReceiveOp("statusUpdate", kWaitMs);
  auto u2 = ca->ReceiveOp("statusUpdate", kWaitMs);
  ASSERT_TRUE(u1 && u2);
  EXPECT_EQ(u1->at("status").to_number<int>(), 3);
  EXPECT_EQ(u2->at("status").to_number<int>(), 0);
  Barrier(*cs);  // the stranger's status change was handled
  // Must follow the stranger's barrier: a leaked update could otherwise still be on its way when
  // StatusesOf reads without waiting.
  Barrier(*ca);
  EXPECT_TRUE(StatusesOf(*ca, stranger.id).empty()) << "a non-friend's status leaked";
}

TEST_F(ChatPresenceTest, FriendsThroughLinkedIdentitiesCountForPresence) {
  // Test identities 10001 and 10002 are friends in the default identities.json.
  auto signIn = [&](const std::string& identity) {
    json::object login =
        CallOk("LoginWithFacebook", {{"AccessToken", IdentityToken(identity)}, {"CreateAccount", true}});
    Player p;
    p.id = std::string(login.at("PlayFabId").as_string());
    p.ticket = std::string(login.at("SessionTicket").as_string());
    p.token = std::string(
        CallOk("GetPhotonAuthenticationToken", {}, p.ticket).at("PhotonCustomAuthenticationToken").as_string());
    return p;
  };
  Player ada = signIn("10001"), bo = signIn("10002");
  auto cb = Online(bo);
  auto ca = Online(ada);
  // This test never calls AddFriend, so bo can be accepted only through the friendship of the two
  // identities.
  ca->Send(json::object{{"op", "addFriends"}, {"ids", json::array{bo.id.c_str()}}});
  auto added = ca->ReceiveOp("friendsAdded", kWaitMs);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->at("accepted").as_array(), json::array{bo.id.c_str()});
  auto status = ca->ReceiveOp("statusUpdate", kWaitMs);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->at("status").to_number<int>(), 2);
}

TEST_F(ChatPresenceTest, PrivateMessagesReachTheTargetAndTheSenderOnly) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  for (const Player* p : {&b, &c}) {
    BeFriends(*p, a);
    BeFriends(a, *p);
  }
  CallOk("UpdateUserData", {{"Data", {{"PlayerName", "Guest123456"}}}}, a.ticket);
  // The room the invitation names, as the game makes it.
  auto room = InLobby(a);
  room->Send(json::object{{"op", "createRoom"},
                          {"name", "04711234"},
                          {"options", {{"maxPlayers", 4}, {"props", {{"pc", 100}}}, {"lobbyProps", {"pc"}}}}});
  ASSERT_TRUE(room->Got("joinedRoom", kWaitMs));
  auto ca = Online(a), cb = Online(b), cc = Online(c);
  std::string invite = "INVITE_TO_PLAY_PRIVATE;Guest123456;100;04711234";
  ca->Send(json::object{{"op", "privateMessage"}, {"target", b.id}, {"message", invite}});
  auto got = cb->ReceiveOp("privateMessage", kWaitMs);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->at("sender").as_string(), a.id);
  EXPECT_EQ(got->at("message").as_string(), invite);
  auto echo = ca->ReceiveOp("privateMessage", kWaitMs);
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->at("sender").as_string(), a.id);
  Barrier(*ca);
  Barrier(*cc);
  EXPECT_FALSE(cc->Got("privateMessage", 0));
  cc.reset();
  ca->Send(json::object{{"op", "privateMessage"}, {"target", c.id}, {"message", "hi"}});
  EXPECT_EQ(ErrorOf(ca->ReceiveOp("error", kWaitMs)), ErrorCode::UserOffline);
}

TEST_F(ChatPresenceTest, OnlyTheServerPublishesOnTheSharedChannel) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  auto ca = Online(a), cb = Online(b);
  // Uses Connect rather than Online, so this client never subscribes to the channel.
  auto cc = Connect("/chat", c.token);
  // Subscribed or not, a client's publish is refused and reaches nobody.
  for (WsClient* sender : {cc.get(), ca.get()}) {
    sender->Send(json::object{{"op", "publish"}, {"channel", "invitationsChannel"}, {"message", "x"}});
    // Waiting for each refusal means both attempts are settled before b, a subscriber, is checked
    // for messages.
    EXPECT_EQ(ErrorOf(sender->ReceiveOp("error", kWaitMs)), ErrorCode::Forbidden);
  }
  Barrier(*cb);
  EXPECT_FALSE(cb->Got("message", 0));
}

}  // namespace
}  // namespace ludo::testing
