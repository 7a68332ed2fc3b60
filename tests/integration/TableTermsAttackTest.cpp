// Attacks on a table's terms, against a real server: a room is one of the game's tables or is not
// made, a match has two seats at least, an invitation goes only between friends both ways and
// says the stake of the room it names, and the store sells nothing unless its stand-in is on. No
// attack moves a coin.
#include <cstdlib>
#include <random>

#include "protocol/TableList.h"
#include "server/core/Scheduler.h"
#include "server/store/OpenStore.h"
#include "server/store/postgres/PgConnection.h"
#include "server/store/postgres/PostgresStore.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

/// On SQLite, and on a database of its own on PostgreSQL when LUDO_TEST_PG names a server
/// (scripts/with-postgres sets it).
class TableTermsAttackTest : public ServerFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      const char* pg = std::getenv("LUDO_TEST_PG");
      if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "LUDO_TEST_PG is not set: run under scripts/with-postgres";
      server::RegisterPostgresStore();
      std::string error;
      admin_ = server::PgConnection::Open(pg, error);
      ASSERT_TRUE(admin_) << error;
      static std::mt19937_64 rng{std::random_device{}()};
      dbName_ = "ludo_terms_" + std::to_string(rng() % 1000000000ULL);
      ASSERT_TRUE(admin_->ExecuteScript("CREATE DATABASE " + dbName_).ok);
      std::string base = pg;
      pgDb_ = base.substr(0, base.rfind('/') + 1) + dbName_;
    }
    ServerFixture::SetUp();
    std::string error;
    store_ = server::OpenStore(options_.db, error);
    ASSERT_TRUE(store_) << error;
  }
  void Configure(server::ServerOptions& options) override {
    if (!pgDb_.empty()) options.db = pgDb_;
    options.clock = [this] { return clock_.Now(); };  // the private messages' rate limits
  }
  server::ManualScheduler clock_;
  void TearDown() override {
    store_.reset();
    ServerFixture::TearDown();
    if (admin_) admin_->ExecuteScript("DROP DATABASE IF EXISTS " + dbName_ + " WITH (FORCE)");
  }
  std::int64_t Balance(const Player& p) { return store_->GetBalance(p.id)->value_or(-1); }
  std::size_t LedgerRows(const Player& p) { return store_->ListLedger(p.id)->size(); }
  /// The error answering c's last request, or nothing when it was accepted.
  static std::optional<json::object> Refusal(WsClient& c) {
    Barrier(c);
    return c.ReceiveOp("error", 0);
  }
  static std::string MessageOf(const std::optional<json::object>& error) {
    return error ? std::string(error->at("message").as_string()) : std::string();
  }
  std::unique_ptr<WsClient> ChatOnline(const Player& p) {
    auto c = Connect("/chat", p.token);
    c->Send(json::object{{"op", "subscribe"}, {"channels", json::array{"invitationsChannel"}}});
    EXPECT_TRUE(c->Got("subscribed", kWaitMs));
    return c;
  }
  void Adds(const Player& who, const Player& whom) { CallOk("AddFriend", {{"FriendPlayFabId", whom.id}}, who.ticket); }
  /// A private room as the game makes it: room for four, the stake "pc" and the mode "md".
  static json::object PrivateRoom(const std::string& code, int stake) {
    return json::object{
        {"op", "createRoom"},
        {"name", code},
        {"options", {{"maxPlayers", 4}, {"props", {{"pc", stake}, {"md", 0}}}, {"lobbyProps", {"pc"}}}}};
  }

  std::unique_ptr<server::Store> store_;
  std::unique_ptr<server::PgConnection> admin_;
  std::string dbName_, pgDb_;
};

TEST_P(TableTermsAttackTest, EveryTableTheGameMakesIsAccepted) {
  Player a = NewGuest();
  auto ca = InLobby(a);
  int n = 0;
  for (int stake : protocol::tables::kStakeLadder) {
    for (const char* mode : {"Classic", "Master", "Quick"})
      for (auto [type, seats] : {std::pair{"TwoPlayer", 2}, std::pair{"FourPlayer", 4}}) {
        // As the game's random search asks: the key as its filter and in the room it may make.
        json::object key{{"m", std::string(mode) + type + std::to_string(stake)}};
        ca->Send(json::object{{"op", "joinRandomOrCreate"},
                              {"expected", key},
                              {"expectedMaxPlayers", seats},
                              {"options", {{"maxPlayers", seats}, {"props", key}, {"lobbyProps", {"m"}}}}});
        ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs)) << json::serialize(key);
        ca->Send(json::object{{"op", "leaveRoom"}});
        ASSERT_TRUE(ca->Got("leftRoom", kWaitMs));
      }
    ca->Send(PrivateRoom("7000" + std::to_string(1000 + n++), stake));
    ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs)) << "private room of stake " << stake;
    ca->Send(json::object{{"op", "leaveRoom"}});
    ASSERT_TRUE(ca->Got("leftRoom", kWaitMs));
  }
}

TEST_P(TableTermsAttackTest, AStakeOffTheLadderIsRefusedWhenTheRoomIsMadeAndPaysNothing) {
  Player a = NewGuest();
  auto ca = InLobby(a);
  const std::size_t rows = LedgerRows(a);
  struct Case {
    json::value props;
    int maxPlayers;
    std::string says;  // a part of the error's text
  } cases[] = {
      {json::object{{"pc", 2147483647}}, 4, "\"pc\""},
      {json::object{{"pc", -1000}}, 4, "\"pc\""},
      {json::object{{"pc", 40000}}, 4, "\"pc\""},
      {json::object{{"pc", 0}}, 4, "\"pc\""},
      {json::object{{"pc", 1}}, 1, "2 to 4 players"},  // a one-seat private room
      {json::object{{"m", "ClassicPrivate4000000000000000000"}}, 4, "no public table"},
      {json::object{{"m", "ClassicTwoPlayer100000000"}}, 2, "ladder"},
      {json::object{{"m", "ClassicTwoPlayer99999999999999999999999"}}, 2, "ladder"},  // overflow
      {json::object{{"m", "ClassicTwoPlayer-1"}}, 2, "ladder"},
      {json::object{{"m", "ClassicTwoPlayer100"}, {"pc", 2147483647}}, 2, "not both"},
      {json::object{{"m", "ClassicFourPlayer100"}}, 2, "room for 2"},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (bool random : {false, true}) {
      json::object options{{"maxPlayers", c.maxPlayers}, {"props", c.props}};
      if (random)
        ca->Send(json::object{{"op", "joinRandomOrCreate"},
                              {"expected", c.props},
                              {"expectedMaxPlayers", c.maxPlayers},
                              {"options", options}});
      else
        ca->Send(
            json::object{{"op", "createRoom"}, {"name", "6000" + std::to_string(1000 + n++)}, {"options", options}});
      auto error = Refusal(*ca);
      ASSERT_TRUE(error) << json::serialize(c.props) << (random ? " by random search" : "") << " was made";
      EXPECT_EQ(ErrorOf(error), ErrorCode::InvalidRequest);
      EXPECT_NE(MessageOf(error).find(c.says), std::string::npos) << MessageOf(error);
      EXPECT_FALSE(ca->Got("joinedRoom", 0));
    }
  }
  // The game's own search without options: the filter becomes the room, and is checked alike.
  ca->Send(json::object{{"op", "joinRandomOrCreate"}, {"expected", {{"m", "QuickTwoPlayer100000000"}}}});
  EXPECT_EQ(ErrorOf(Refusal(*ca)), ErrorCode::InvalidRequest);
  EXPECT_EQ(Balance(a), 2);
  EXPECT_EQ(LedgerRows(a), rows);
}

TEST_P(TableTermsAttackTest, ARoomWithOneMemberAndNoBotsIsNotPlayedUntilASecondJoins) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  const std::size_t rows = LedgerRows(a);
  ca->Send(PrivateRoom("31415926", 1));
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto error = Refusal(*ca);
  EXPECT_EQ(ErrorOf(error), ErrorCode::WrongState);
  EXPECT_NE(MessageOf(error).find("at least two players"), std::string::npos) << MessageOf(error);
  EXPECT_FALSE(ca->Got("seats", 0)) << "a match of one seat started";
  EXPECT_EQ(Balance(a), 2);
  EXPECT_EQ(LedgerRows(a), rows);
  // The room stayed open: a friend with the code joins, and then the match starts with two seats.
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "31415926"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto seats = ca->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats);
  EXPECT_EQ(seats->at("seats").as_array().size(), 2u);
}

TEST_P(TableTermsAttackTest, OnlyFriendsBothWaysInviteAndTheInvitationSaysTheRoomsStake) {
  Player host = NewGuest(), target = NewGuest(), stranger = NewGuest();
  CallOk("UpdateUserData", {{"Data", {{"PlayerName", "HostReal"}}}}, host.ticket);
  auto room = InLobby(host), strangerRoom = InLobby(stranger);
  room->Send(PrivateRoom("27182818", 500));
  ASSERT_TRUE(room->Got("joinedRoom", kWaitMs));
  strangerRoom->Send(PrivateRoom("16180339", 1000));
  ASSERT_TRUE(strangerRoom->Got("joinedRoom", kWaitMs));
  auto ct = ChatOnline(target), ch = ChatOnline(host), cs = ChatOnline(stranger);
  auto invite = [](WsClient& from, const Player& to, const std::string& text) {
    from.Send(json::object{{"op", "privateMessage"}, {"target", to.id}, {"message", text}});
  };

  // A stranger, then one who only added the target (adding is one-sided): neither reaches it.
  invite(*cs, target, "INVITE_TO_PLAY_PRIVATE;Your Bank;1;16180339");
  EXPECT_EQ(ErrorOf(cs->ReceiveOp("error", kWaitMs)), ErrorCode::Forbidden);
  Adds(stranger, target);
  invite(*cs, target, "INVITE_TO_PLAY_PRIVATE;Your Bank;1;16180339");
  auto oneSided = cs->ReceiveOp("error", kWaitMs);
  EXPECT_EQ(ErrorOf(oneSided), ErrorCode::Forbidden);
  EXPECT_NE(MessageOf(oneSided).find("both of you"), std::string::npos) << MessageOf(oneSided);

  // Friends both ways: the text's stake, name and extra fields are the server's, from the room.
  Adds(host, target);
  Adds(target, host);
  struct Case {
    std::string text;
    ErrorCode refused;  // Ok: delivered as `delivered`
  } cases[] = {
      {"INVITE_TO_PLAY_PRIVATE;Your Bank;1;27182818", ErrorCode::Ok},
      {"INVITE_TO_PLAY_PRIVATE;HostReal;500;27182818", ErrorCode::Ok},
      {"INVITE_TO_PLAY_PRIVATE;x;-4;27182818;stake 1", ErrorCode::Ok},
      {"INVITE_TO_PLAY_PRIVATE;x;1;16180339", ErrorCode::NotFound},  // someone else's room
      {"INVITE_TO_PLAY_PRIVATE;x;1;99999999", ErrorCode::NotFound},  // no such room
      {"INVITE_TO_PLAY_PRIVATE;x;1", ErrorCode::InvalidRequest},
  };
  for (const Case& c : cases) {
    clock_.AdvanceBy(std::chrono::milliseconds(2000));  // within the pair's rate of private messages
    invite(*ch, target, c.text);
    if (c.refused != ErrorCode::Ok) {
      EXPECT_EQ(ErrorOf(ch->ReceiveOp("error", kWaitMs)), c.refused) << c.text;
      continue;
    }
    auto got = ct->ReceiveOp("privateMessage", kWaitMs);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(got->at("message").as_string(), "INVITE_TO_PLAY_PRIVATE;HostReal;500;27182818") << c.text;
  }
  Barrier(*ct);
  EXPECT_FALSE(ct->Got("privateMessage", 0)) << "a refused invitation arrived";
  // Other private messages between friends both ways still pass as written.
  clock_.AdvanceBy(std::chrono::milliseconds(2000));
  invite(*ch, target, "see you at the table");
  auto plain = ct->ReceiveOp("privateMessage", kWaitMs);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->at("message").as_string(), "see you at the table");
  for (const Player* p : {&host, &target, &stranger}) EXPECT_EQ(Balance(*p), 2);
}

TEST_P(TableTermsAttackTest, WithoutItsFlagTheStoreSellsNothing) {
  Player p = NewGuest();
  const std::size_t rows = LedgerRows(p);
  for (int i = 0; i < 3; ++i) {
    HttpResult bought = Call("PurchaseStoreProduct", {{"ProductId", "coin_50000"}}, p.ticket);
    EXPECT_EQ(BackendErrorOf(bought), ErrorCode::Forbidden) << bought.body;
    EXPECT_NE(bought.body.find("not available on this server"), std::string::npos) << bought.body;
    EXPECT_FALSE(bought.Json().contains("data") && bought.Json().at("data").as_object().contains("Receipt"));
  }
  // Nor is any receipt credited, a made-up one or one a stand-in elsewhere signed.
  EXPECT_EQ(BackendErrorOf(Call("RedeemStoreReceipt", {{"Receipt", "forged"}}, p.ticket)), ErrorCode::Forbidden);
  EXPECT_EQ(Balance(p), 2);
  EXPECT_EQ(LedgerRows(p), rows);
}

INSTANTIATE_TEST_SUITE_P(Stores, TableTermsAttackTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& store) { return store.param; });

}  // namespace
}  // namespace ludo::testing
