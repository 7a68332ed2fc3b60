// Several nodes on one Redis and one PostgreSQL: players on different nodes meet at one table, a
// private code is found on whichever node holds it, a last seat is given once, and a node that
// dies leaves the directory while the others go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <thread>

#include "protocol/RealtimeMessages.h"
#include "server/backend/WalletSettlement.h"
#include "server/cluster/DrainCommand.h"
#include "server/cluster/RedisClient.h"
#include "server/cluster/RedisClusterMember.h"
#include "server/store/OpenStore.h"
#include "server/store/postgres/PgConnection.h"
#include "server/store/postgres/PostgresStore.h"
#include "tests/integration/support/ChildProcess.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using server::RedisAddress;
using server::RedisClient;
using server::RedisCommand;

constexpr int kHeartbeatMs = 50;
// Long enough that a node of a busy test machine is not taken for dead between two heartbeats.
constexpr int kExpiryMs = 1000;

std::string Suffix() {
  static std::mt19937_64 rng{std::random_device{}()};
  return std::to_string(rng() % 1000000000ULL);
}

/// Waits for pred with a deadline, looking again after each short pause of the thread.
bool Eventually(const std::function<bool()>& pred, int timeoutMs = kWaitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::yield();
  }
  return pred();
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    redisBinary_ = FindProgram("redis-server");
    if (redisBinary_.empty())
      GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it); the cluster tests need it";
    const char* pg = std::getenv("LUDO_TEST_PG");
    if (pg == nullptr || *pg == '\0')
      GTEST_SKIP() << "LUDO_TEST_PG is not set: run under scripts/with-postgres (ctest does)";
    server::RegisterPostgresStore();
    std::string error;
    admin_ = server::PgConnection::Open(pg, error);
    ASSERT_TRUE(admin_) << error;
    dbName_ = "ludo_cluster_" + Suffix();
    ASSERT_TRUE(admin_->ExecuteScript("CREATE DATABASE " + dbName_).ok);
    std::string base = pg;
    db_ = base.substr(0, base.rfind('/') + 1) + dbName_;
    ASSERT_TRUE(StartRedis(FreeLoopbackPort()));
  }

  void TearDown() override {
    for (auto& n : nodes_) n->Stop();
    nodes_.clear();
    redisProcess_.Kill(SIGKILL);
    if (admin_) admin_->ExecuteScript("DROP DATABASE IF EXISTS " + dbName_ + " WITH (FORCE)");
  }

  bool StartRedis(int port) {
    for (int attempt = 0; attempt < 5; ++attempt, port = FreeLoopbackPort()) {
      if (!redisProcess_.Start({redisBinary_, "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                                "--appendonly", "no"}))
        continue;
      redisPort_ = port;
      RedisClient probe({"127.0.0.1", port}, std::chrono::milliseconds(200));
      if (Eventually([&] { return probe.Reconnect() && probe.Run({"PING"}); })) return true;
      redisProcess_.Kill(SIGKILL);
    }
    return false;
  }
  std::string RedisUrl() const { return "redis://127.0.0.1:" + std::to_string(redisPort_); }

  server::ServerOptions NodeOptions(const std::string& id, const TempDir& dir) {
    server::ServerOptions o;
    o.port = 0;
    o.db = db_;
    o.dataDir = dir.path().string();
    o.secret = "cluster-test-secret-0123456789abcdef";
    o.quiet = true;
    o.cluster = RedisUrl();
    o.joinCluster = server::RedisClusterMember::Join;
    o.nodeId = id;
    o.clusterHeartbeatMs = kHeartbeatMs;
    o.clusterExpiryMs = kExpiryMs;
    o.refereeTimeScale = refereeTimeScale_;
    o.idleTurns = 0;           // the raw clients leave every turn to the referee's clock on purpose
    o.idleTimeoutMs = 120000;  // the test's clients do not ping
    o.clusterSweepMs = clusterSweepMs_;
    o.limitExemptAddresses = limitExempt_;
    o.onDrainAsked = [this, id] { drainsAsked_.push_back(id); };
    return o;
  }
  /// A node in this process.
  server::LudoServer& AddNode() {
    dirs_.push_back(std::make_unique<TempDir>());
    nodes_.push_back(
        std::make_unique<server::LudoServer>(NodeOptions("n" + std::to_string(nodes_.size() + 1), *dirs_.back())));
    std::string error;
    EXPECT_TRUE(nodes_.back()->Start(error)) << error;
    return *nodes_.back();
  }

  Player NewGuest(int port) {
    auto call = [port](const std::string& op, const json::object& body, const std::string& ticket) {
      std::map<std::string, std::string> h;
      if (!ticket.empty()) h["X-Authorization"] = ticket;
      return HttpCall("127.0.0.1", port, "POST", "/Client/" + op, json::serialize(body), h).Json();
    };
    Player p;
    json::object login =
        call("LoginWithCustomID", {{"CustomId", "cluster-guest-" + Suffix()}, {"CreateAccount", true}}, "");
    p.id = std::string(login.at("data").at("PlayFabId").as_string());
    p.ticket = std::string(login.at("data").at("SessionTicket").as_string());
    json::object token = call("GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, p.ticket);
    p.token = std::string(token.at("data").at("PhotonCustomAuthenticationToken").as_string());
    return p;
  }
  std::unique_ptr<WsClient> Realtime(int port, const std::string& token) {
    auto c = std::make_unique<WsClient>(io_);
    std::string error;
    EXPECT_TRUE(c->Connect("127.0.0.1", port, "/realtime", &error)) << error;
    c->Send(json::object{{"op", "auth"}, {"Token", token}});
    EXPECT_TRUE(c->Got("authOk", kWaitMs));
    return c;
  }
  /// The first answer to a room request: joinedRoom, error or moveToNode.
  static json::object Answer(WsClient& c) {
    for (;;) {
      auto text = c.Receive(kWaitMs);
      if (!text) return {};
      json::value v = json::parse(*text);
      const auto op = v.at("op").as_string();
      if (op == "joinedRoom" || op == "error" || op == "moveToNode" || op == "roomLookup") return v.as_object();
    }
  }
  /// Sends a room request and, when the room is on another node, moves there as the game does:
  /// one new connection, authenticated with the token given, and joinRoom. The final answer.
  json::object Ask(std::unique_ptr<WsClient>& c, const json::object& request) {
    c->Send(request);
    json::object a = Answer(*c);
    if (a.empty() || a.at("op").as_string() != "moveToNode") return a;
    auto address = std::string(a.at("address").as_string());
    int port = std::stoi(address.substr(address.rfind(':') + 1));
    c = Realtime(port, std::string(a.at("token").as_string()));
    c->Send(json::object{{"op", a.at("rejoin").as_bool() ? "rejoinRoom" : "joinRoom"}, {"name", a.at("room")}});
    json::object joined = Answer(*c);
    joined["movedTo"] = port;
    return joined;
  }
  /// Two guests who added each other as friends (through any node: the store is shared).
  void FriendsOfEachOther(int port, const Player& x, const Player& y) {
    for (auto [who, of] : {std::pair{&x, &y}, std::pair{&y, &x}}) {
      HttpResult r =
          HttpCall("127.0.0.1", port, "POST", "/Client/AddFriend",
                   json::serialize(json::object{{"FriendPlayFabId", of->id}}), {{"X-Authorization", who->ticket}});
      EXPECT_EQ(r.status, 200) << r.body;
    }
  }
  std::unique_ptr<WsClient> Chat(int port, const Player& p) {
    auto ws = std::make_unique<WsClient>(io_);
    EXPECT_TRUE(ws->Connect("127.0.0.1", port, "/chat"));
    ws->Send(json::object{{"op", "auth"}, {"Token", p.token}});
    EXPECT_TRUE(ws->Got("connected", kWaitMs));
    return ws;
  }
  /// The status in the next statusUpdate (-1 when none came).
  static int StatusOf(WsClient& ws) {
    auto u = ws.ReceiveOp("statusUpdate", kWaitMs);
    return u ? u->at("status").to_number<int>() : -1;
  }
  static json::object JoinRandom() {
    return {
        {"op", "joinRandomOrCreate"}, {"expected", json::object{{"m", "QuickTwoPlayer1"}}}, {"expectedMaxPlayers", 2}};
  }
  bool KeyExists(const std::string& key) {
    RedisClient redis({"127.0.0.1", redisPort_}, std::chrono::milliseconds(500));
    if (!redis.Reconnect()) return false;
    auto n = redis.Run({"EXISTS", key});
    return n && n->integer == 1;
  }
  bool NodeListed(const std::string& node) { return KeyExists("ludo:node:" + node); }
  std::size_t RoomsListed(const std::string& node) {
    RedisClient redis({"127.0.0.1", redisPort_}, std::chrono::milliseconds(500));
    if (!redis.Reconnect()) return 0;
    auto keys = redis.Run({"KEYS", "ludo:room:*"});
    std::size_t n = 0;
    for (const auto& k : keys->elements) {
      auto owner = redis.Run({"HGET", k.text, "node"});
      if (owner && owner->text == node) ++n;
    }
    return n;
  }

  double refereeTimeScale_ = 1.0;  ///< a test that plays a match through makes its clocks fast
  int clusterSweepMs_ = 5000;      ///< a test that drives the sweeps itself sets it out of reach
  std::vector<std::string> limitExempt_;
  std::vector<std::string> drainsAsked_;  ///< the nodes told to drain (ludo-server then exits as on SIGTERM)
  std::string redisBinary_;
  ChildProcess redisProcess_;
  int redisPort_ = 0;
  std::unique_ptr<server::PgConnection> admin_;
  std::string dbName_;
  std::string db_;
  std::vector<std::unique_ptr<TempDir>> dirs_;
  std::vector<std::unique_ptr<server::LudoServer>> nodes_;
  TestIo io_;
};

TEST_F(ClusterTest, PlayersOnDifferentNodesMeetAtOneRandomTableAndPlayToTheResults) {
  refereeTimeScale_ = 2000;
  auto& a = AddNode();
  auto& b = AddNode();
  Player p1 = NewGuest(a.port());
  Player p2 = NewGuest(b.port());  // a ticket from either node is good on both
  auto c1 = Realtime(a.port(), p1.token);
  json::object first = Ask(c1, JoinRandom());
  ASSERT_EQ(first.at("op").as_string(), "joinedRoom") << json::serialize(first);
  auto c2 = Realtime(b.port(), p2.token);
  json::object second = Ask(c2, JoinRandom());
  ASSERT_EQ(second.at("op").as_string(), "joinedRoom") << json::serialize(second);
  EXPECT_EQ(second.at("movedTo").as_int64(), a.port());
  EXPECT_EQ(second.at("room").at("name"), first.at("room").at("name"));
  EXPECT_EQ(second.at("room").at("players").as_array().size(), 2u);
  EXPECT_TRUE(c1->Got("playerEntered", kWaitMs));
  // Events reach the other player across what were two nodes.
  c2->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "none"}});
  EXPECT_TRUE(c1->Got("event", kWaitMs));
  // The master closes the table; the referee on the table's node plays the match to its results
  // (neither player moves, so every turn is played for its seat when its fast clock runs out).
  c1->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto end1 = c1->ReceiveOp("matchReveal", 60000);
  auto end2 = c2->ReceiveOp("matchReveal", 60000);
  ASSERT_TRUE(end1 && end2) << "the match did not end";
  EXPECT_EQ(json::serialize(*end1), json::serialize(*end2));
  EXPECT_EQ(end1->at("places").as_array().size(), 2u);
}

TEST_F(ClusterTest, PrivateCodeMadeOnOneNodeIsJoinedFromAnotherAndIsOneInTheCluster) {
  auto& a = AddNode();
  AddNode();
  auto& c = AddNode();
  Player owner = NewGuest(a.port());
  Player guest = NewGuest(c.port());
  Player rival = NewGuest(c.port());
  auto host = Realtime(a.port(), owner.token);
  json::object made =
      Ask(host, {{"op", "createRoom"}, {"name", "04711234"}, {"options", json::object{{"maxPlayers", 4}}}});
  ASSERT_EQ(made.at("op").as_string(), "joinedRoom") << json::serialize(made);

  auto joiner = Realtime(c.port(), guest.token);
  json::object joined = Ask(joiner, {{"op", "joinRoom"}, {"name", "04711234"}});
  ASSERT_EQ(joined.at("op").as_string(), "joinedRoom") << json::serialize(joined);
  EXPECT_EQ(joined.at("movedTo").as_int64(), a.port());

  auto other = Realtime(c.port(), rival.token);
  json::object taken =
      Ask(other, {{"op", "createRoom"}, {"name", "04711234"}, {"options", json::object{{"maxPlayers", 4}}}});
  EXPECT_EQ(ErrorOf(taken), protocol::ErrorCode::RoomNameTaken) << json::serialize(taken);
  json::object missing = Ask(other, {{"op", "joinRoom"}, {"name", "99999999"}});
  EXPECT_EQ(ErrorOf(missing), protocol::ErrorCode::RoomNotFound) << json::serialize(missing);
}

TEST_F(ClusterTest, APrivateRoomsCodeLookedUpOnAnotherNodeShowsItsStakeAndSeatsBeforeAnySeatIsTaken) {
  auto& a = AddNode();
  auto& b = AddNode();
  Player owner = NewGuest(a.port());
  Player guest = NewGuest(b.port());
  auto host = Realtime(a.port(), owner.token);
  json::object made = Ask(host, {{"op", "createRoom"},
                                 {"name", "27182818"},
                                 {"options", json::object{{"maxPlayers", 4}, {"props", {{"pc", 50}, {"md", 0}}}}}});
  ASSERT_EQ(made.at("op").as_string(), "joinedRoom") << json::serialize(made);

  auto asker = Realtime(b.port(), guest.token);
  json::object terms = Ask(asker, {{"op", "lookupRoom"}, {"name", "27182818"}});
  ASSERT_EQ(terms.at("op").as_string(), "roomLookup") << json::serialize(terms);
  EXPECT_EQ(terms.at("status").as_string(), "open");
  EXPECT_EQ(terms.at("stake").as_int64(), 50);
  EXPECT_EQ(terms.at("players").as_int64(), 1);
  EXPECT_EQ(terms.at("maxPlayers").as_int64(), 4);
  json::object none = Ask(asker, {{"op", "lookupRoom"}, {"name", "99999999"}});
  EXPECT_EQ(none.at("status").as_string(), "notFound") << json::serialize(none);
}

TEST_F(ClusterTest, LastSeatAskedForThroughSeveralNodesIsGivenOnce) {
  auto& a = AddNode();
  auto& b = AddNode();
  auto& c = AddNode();
  Player owner = NewGuest(a.port());
  auto host = Realtime(a.port(), owner.token);
  ASSERT_EQ(Ask(host, {{"op", "createRoom"}, {"name", "last-seat"}, {"options", json::object{{"maxPlayers", 2}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  // Three players ask for the one seat left at once: through two other nodes and the room's own.
  std::vector<std::unique_ptr<WsClient>> askers;
  for (int port : {b.port(), c.port(), a.port()}) askers.push_back(Realtime(port, NewGuest(port).token));
  for (auto& asker : askers) asker->Send(json::object{{"op", "joinRoom"}, {"name", "last-seat"}});
  int given = 0;
  int full = 0;
  for (auto& asker : askers) {
    json::object a1 = Answer(*asker);
    const auto op = a1.at("op").as_string();
    if (op == "moveToNode" || op == "joinedRoom")
      ++given;
    else if (ErrorOf(a1) == protocol::ErrorCode::RoomFull)
      ++full;
  }
  EXPECT_EQ(given, 1);
  EXPECT_EQ(full, 2);
}

// Many players asking for a four-seat table at once, all through one node or spread over the
// three: every table is filled before a new one is made, wherever it is, and new tables go to the
// node holding the fewest, so each node holds its share.
class ClusterSpreadTest : public ClusterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClusterSpreadTest, ConcurrentJoinersFillWholeTablesSpreadEvenlyOverTheNodes) {
  const bool throughOneNode = GetParam();
  limitExempt_ = {"127.0.0.1"};  // all the players sign in from the test's one address
  constexpr int kSeats = 4;
  constexpr int kPlayers = 72;
  std::vector<int> ports;
  for (int i = 0; i < 3; ++i) ports.push_back(AddNode().port());
  const json::object request{{"op", "joinRandomOrCreate"},
                             {"expected", json::object{{"m", "QuickFourPlayer1"}}},
                             {"expectedMaxPlayers", kSeats}};
  std::vector<std::unique_ptr<WsClient>> clients;
  std::vector<int> at;  // the node each client talks to
  for (int i = 0; i < kPlayers; ++i) {
    at.push_back(throughOneNode ? ports[0] : ports[i % ports.size()]);
    clients.push_back(Realtime(at.back(), NewGuest(at.back()).token));
  }
  for (auto& c : clients) c->Send(request);
  std::vector<json::object> answers;
  for (auto& c : clients) answers.push_back(Answer(*c));
  // The moved ones all go at once too, as their clients do.
  for (int i = 0; i < kPlayers; ++i) {
    if (answers[i].empty() || answers[i].at("op").as_string() != "moveToNode") continue;
    const auto address = std::string(answers[i].at("address").as_string());
    at[i] = std::stoi(address.substr(address.rfind(':') + 1));
    const json::object move = answers[i];
    clients[i] = Realtime(at[i], std::string(move.at("token").as_string()));
    clients[i]->Send(json::object{{"op", "joinRoom"}, {"name", move.at("room")}});
  }
  for (int i = 0; i < kPlayers; ++i)
    if (!answers[i].empty() && answers[i].at("op").as_string() == "moveToNode") answers[i] = Answer(*clients[i]);

  std::map<std::string, int> seated;  // room -> players
  std::map<std::string, int> nodeOf;  // room -> its node's port
  for (int i = 0; i < kPlayers; ++i) {
    ASSERT_EQ(answers[i].at("op").as_string(), "joinedRoom") << json::serialize(answers[i]);
    const auto room = std::string(answers[i].at("room").at("name").as_string());
    ++seated[room];
    auto [it, first] = nodeOf.emplace(room, at[i]);
    EXPECT_EQ(it->second, at[i]) << "room " << room << " answered from two nodes";
  }
  EXPECT_EQ(seated.size(), static_cast<std::size_t>(kPlayers / kSeats));
  for (const auto& [room, players] : seated) EXPECT_EQ(players, kSeats) << room;
  const double share = static_cast<double>(seated.size()) / static_cast<double>(ports.size());
  for (int port : ports) {
    long held = std::count_if(nodeOf.begin(), nodeOf.end(), [port](const auto& e) { return e.second == port; });
    EXPECT_LE(held, share * 1.1) << "node on port " << port << " holds " << held << " of " << seated.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ClusterSpreadTest, ::testing::Values(true, false), [](const auto& arrival) {
  return arrival.param ? "AllThroughOneNode" : "SpreadOverTheNodes";
});

TEST_F(ClusterTest, ClientsAndNodesOfAnotherProtocolVersionAreRefusedSayingWhatToUpdate) {
  auto& a = AddNode();
  Player p = NewGuest(a.port());
  struct Case {
    std::optional<int> version;
    bool served;
    std::string says;
  };
  for (const Case& c : {Case{std::nullopt, true, ""}, Case{protocol::realtime::kProtocolVersion, true, ""},
                        Case{protocol::realtime::kProtocolVersion + 1, false, "update the server"},
                        Case{protocol::realtime::kOldestProtocolVersion - 1, false, "update the game"}}) {
    WsClient ws(io_);
    ASSERT_TRUE(ws.Connect("127.0.0.1", a.port(), "/realtime"));
    json::object auth{{"op", "auth"}, {"Token", p.token}};
    if (c.version) auth["v"] = *c.version;
    ws.Send(auth);
    if (c.served) {
      EXPECT_TRUE(ws.Got("authOk", kWaitMs)) << "version " << c.version.value_or(-1);
      continue;
    }
    auto refused = ws.ReceiveOp("error", kWaitMs);
    ASSERT_TRUE(refused) << "version " << *c.version;
    EXPECT_EQ(ErrorOf(refused), protocol::ErrorCode::UnsupportedVersion);
    EXPECT_NE(std::string(refused->at("message").as_string()).find(c.says), std::string::npos)
        << json::serialize(*refused);
  }

  // A live node that never said its version (an older program) keeps a new one out, by name.
  RedisClient redis({"127.0.0.1", redisPort_}, std::chrono::milliseconds(500));
  ASSERT_TRUE(redis.Reconnect());
  ASSERT_TRUE(redis.Run({"SET", "ludo:node:old", "127.0.0.1:1", "PX", "60000"}));
  ASSERT_TRUE(redis.Run({"SADD", "ludo:nodes", "old"}));
  TempDir dir;
  server::LudoServer late(NodeOptions("n9", dir));
  std::string error;
  EXPECT_FALSE(late.Start(error));
  EXPECT_NE(error.find("node old speaks version 1 of the cluster protocol"), std::string::npos) << error;
}

TEST_F(ClusterTest, ANodeAskedToDrainIsNotReadyGetsNoNewTableAndItsTableGoesOn) {
  limitExempt_ = {"127.0.0.1"};
  auto& a = AddNode();
  auto& b = AddNode();
  // A table on node 2 with both its players.
  auto p1 = Realtime(b.port(), NewGuest(b.port()).token);
  auto p2 = Realtime(b.port(), NewGuest(b.port()).token);
  json::object first = Ask(p1, JoinRandom());
  json::object second = Ask(p2, JoinRandom());
  ASSERT_EQ(second.at("op").as_string(), "joinedRoom") << json::serialize(second);
  ASSERT_FALSE(second.contains("movedTo"));
  const std::string table(first.at("room").at("name").as_string());

  EXPECT_EQ(server::RunDrainCommand({"drain", "n7", "--cluster", RedisUrl()}), 1) << "no such node";
  EXPECT_EQ(server::RunDrainCommand({"drain", "n2"}), 2) << "no cluster named";
  ASSERT_EQ(server::RunDrainCommand({"drain", "n2", "--cluster", RedisUrl()}), 0);
  auto ready = [](int port) { return HttpCall("127.0.0.1", port, "GET", "/readyz", "", {}); };
  ASSERT_TRUE(Eventually([&] { return ready(b.port()).status == 503; }));
  EXPECT_NE(ready(b.port()).body.find("draining"), std::string::npos) << ready(b.port()).body;
  EXPECT_EQ(ready(a.port()).status, 200);
  EXPECT_EQ(drainsAsked_, std::vector<std::string>{"n2"});

  // New tables, asked for through either node, are all made on node 1 now (node 2 holds fewer):
  // the draining node moves its own players there.
  for (int port : {a.port(), b.port(), a.port(), b.port()}) {
    auto c = Realtime(port, NewGuest(port).token);
    json::object seated = Ask(c, JoinRandom());
    ASSERT_EQ(seated.at("op").as_string(), "joinedRoom") << json::serialize(seated);
    const std::string name(seated.at("room").at("name").as_string());
    EXPECT_NE(name, table);
    RedisClient redis({"127.0.0.1", redisPort_}, std::chrono::milliseconds(500));
    ASSERT_TRUE(redis.Reconnect());
    EXPECT_EQ(redis.Run({"HGET", "ludo:room:" + name, "node"})->text, "n1") << name;
  }
  // The draining node's table goes on.
  p2->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "none"}});
  EXPECT_TRUE(p1->Got("event", kWaitMs));
}

TEST_F(ClusterTest, NodeKilledLeavesTheDirectoryAndTheOthersGoOn) {
  auto& a = AddNode();
  TempDir deadDir;
  ChildProcess dead;
  std::string line;
  auto o = NodeOptions("doomed", deadDir);
  // The same secret as the other nodes, so a ticket of one is good on all.
  const std::string secretFile = (deadDir.path() / "cluster.secret").string();
  std::ofstream(secretFile) << o.secret;
  std::filesystem::permissions(secretFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(
      dead.Start({LUDO_SERVER_BINARY, "--port", "0", "--db", db_, "--data-dir", o.dataDir, "--secret-file", secretFile,
                  "--quiet", "--cluster", o.cluster, "--node-id", "doomed", "--cluster-heartbeat-ms",
                  std::to_string(kHeartbeatMs), "--cluster-expiry-ms", std::to_string(kExpiryMs)},
                 "listening on", &line));
  int deadPort = std::stoi(line.substr(line.rfind(':') + 1));
  auto inNodes = [&] {
    RedisClient r({"127.0.0.1", redisPort_}, std::chrono::milliseconds(500));
    if (!r.Reconnect()) return false;
    auto m = r.Run({"SISMEMBER", "ludo:nodes", "doomed"});
    return m && m->integer == 1;
  };
  ASSERT_TRUE(inNodes()) << "a node is listed among the nodes once it started";
  // A match on the surviving node, and a table on the doomed one.
  auto p1 = Realtime(a.port(), NewGuest(a.port()).token);
  ASSERT_EQ(Ask(p1, {{"op", "createRoom"}, {"name", "survivor"}, {"options", json::object{{"maxPlayers", 2}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  auto p2 = Realtime(a.port(), NewGuest(a.port()).token);
  ASSERT_EQ(Ask(p2, {{"op", "joinRoom"}, {"name", "survivor"}}).at("op").as_string(), "joinedRoom");
  Player doomedPlayer = NewGuest(deadPort);
  auto onDead = Realtime(deadPort, doomedPlayer.token);
  ASSERT_EQ(Ask(onDead, JoinRandom()).at("op").as_string(), "joinedRoom");
  ASSERT_EQ(RoomsListed("doomed"), 1u);
  // A friend on the surviving node watches the player on the doomed one.
  Player watcher = NewGuest(a.port());
  FriendsOfEachOther(a.port(), watcher, doomedPlayer);
  auto deadChat = Chat(deadPort, doomedPlayer);
  deadChat->Send(json::object{{"op", "setStatus"}, {"status", 2}});
  Barrier(*deadChat);
  auto watching = Chat(a.port(), watcher);
  watching->Send(json::object{{"op", "addFriends"}, {"ids", json::array{doomedPlayer.id.c_str()}}});
  ASSERT_TRUE(watching->Got("friendsAdded", kWaitMs));
  EXPECT_EQ(StatusOf(*watching), 2);

  dead.Kill(SIGKILL);
  EXPECT_TRUE(onDead->WaitClosed(kWaitMs));
  // Within the expiry (and a few heartbeats of margin) its table is gone from the directory.
  EXPECT_TRUE(Eventually([&] { return RoomsListed("doomed") == 0; }, 3 * kExpiryMs));
  // Its players are offline for their friends on the other nodes once its heartbeat is gone.
  EXPECT_EQ(StatusOf(*watching), 0);
  // A player looking for a table now gets a new one here rather than the dead node's.
  auto p3 = Realtime(a.port(), NewGuest(a.port()).token);
  json::object fresh = Ask(p3, JoinRandom());
  ASSERT_EQ(fresh.at("op").as_string(), "joinedRoom") << json::serialize(fresh);
  EXPECT_FALSE(fresh.contains("movedTo"));
  // The match on the surviving node was not disturbed.
  p1->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "none"}});
  EXPECT_TRUE(p2->Got("event", kWaitMs));
}

TEST_F(ClusterTest, ADeadNodesMatchIsAbandonedByAnotherNodeAndItsStakeRefundedOnce) {
  clusterSweepMs_ = 3600000;  // only the test's own sweeps run
  auto& a = AddNode();
  auto& b = AddNode();
  TempDir deadDir;
  ChildProcess dead;
  std::string line;
  auto o = NodeOptions("doomed", deadDir);
  const std::string secretFile = (deadDir.path() / "cluster.secret").string();
  std::ofstream(secretFile) << o.secret;
  std::filesystem::permissions(secretFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(
      dead.Start({LUDO_SERVER_BINARY, "--port", "0", "--db", db_, "--data-dir", o.dataDir, "--secret-file", secretFile,
                  "--quiet", "--cluster", o.cluster, "--node-id", "doomed", "--cluster-heartbeat-ms",
                  std::to_string(kHeartbeatMs), "--cluster-expiry-ms", std::to_string(kExpiryMs)},
                 "listening on", &line));
  int deadPort = std::stoi(line.substr(line.rfind(':') + 1));
  std::string error;
  auto store = server::OpenStore(db_, error);
  ASSERT_TRUE(store) << error;

  // A staked table (stake 1, a bot fills the second seat) refereed by the doomed node.
  Player p = NewGuest(deadPort);
  ASSERT_EQ(**store->GetBalance(p.id), 2);
  auto c = Realtime(deadPort, p.token);
  ASSERT_EQ(Ask(c, {{"op", "createRoom"},
                    {"name", "doomed-table"},
                    {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}, {"lobbyProps", {"m"}}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  c->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto seats = c->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats);
  const std::string match(seats->at("matchId").as_string());
  ASSERT_TRUE(Eventually([&] { return **store->GetBalance(p.id) == 1; })) << "the stake was never charged";
  EXPECT_EQ((**store->GetMatch(match)).refereeNode, "doomed");

  // While the node lives, no sweep touches its match.
  EXPECT_EQ(a.SweepAbandonedMatches() + b.SweepAbandonedMatches(), 0);
  EXPECT_EQ(a.SweepAbandonedMatches() + b.SweepAbandonedMatches(), 0);

  dead.Kill(SIGKILL);
  ASSERT_TRUE(Eventually([&] { return !NodeListed("doomed"); }, 3 * kExpiryMs));
  // Gone on one sweep is not yet dead (a late heartbeat); gone on the next is. Both nodes sweep.
  EXPECT_EQ(a.SweepAbandonedMatches() + b.SweepAbandonedMatches(), 0);
  EXPECT_EQ(a.SweepAbandonedMatches() + b.SweepAbandonedMatches(), 1);
  EXPECT_EQ(a.SweepAbandonedMatches() + b.SweepAbandonedMatches(), 0);
  EXPECT_EQ(**store->GetBalance(p.id), 2);
  auto m = **store->GetMatch(match);
  EXPECT_TRUE(m.abandoned);
  EXPECT_NE(m.endedAtMs, 0);
  int refunds = 0;
  auto ledger = store->ListLedger(p.id);
  ASSERT_TRUE(ledger.ok());
  for (const auto& row : *ledger) refunds += row.reason == server::ledger::kStakeRefund ? 1 : 0;
  EXPECT_EQ(refunds, 1);
  EXPECT_TRUE(store->CheckLedger()->empty());
}

TEST_F(ClusterTest, ANodeCutOffFromRedisStopsItsTablesIsNotReadyAndServesAgainUnderANewEpoch) {
  clusterSweepMs_ = 3600000;
  auto& a = AddNode();
  std::string error;
  auto store = server::OpenStore(db_, error);
  ASSERT_TRUE(store) << error;
  Player p = NewGuest(a.port());
  auto c = Realtime(a.port(), p.token);
  ASSERT_EQ(Ask(c, {{"op", "createRoom"},
                    {"name", "cut-off-table"},
                    {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}, {"lobbyProps", {"m"}}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  c->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto seats = c->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats);
  const std::string match(seats->at("matchId").as_string());
  ASSERT_TRUE(Eventually([&] { return **store->GetBalance(p.id) == 1; })) << "the stake was never charged";
  auto health = [&] { return HttpCall("127.0.0.1", a.port(), "GET", "/healthz", "", {}, 2000); };
  EXPECT_EQ(health().status, 200);

  // Redis goes away: once no renewal has worked for the expiry, the node takes itself for cut off.
  redisProcess_.Kill(SIGKILL);
  auto notice = c->ReceiveOp("serverNotice", 4 * kExpiryMs);
  ASSERT_TRUE(notice);
  HttpResult unready = health();
  EXPECT_EQ(unready.status, 503);
  EXPECT_NE(unready.body.find("lease"), std::string::npos) << unready.body;
  EXPECT_NE(unready.body.find("redis unreachable"), std::string::npos) << unready.body;
  EXPECT_EQ(HttpCall("127.0.0.1", a.port(), "GET", "/livez").status, 200) << "the process still serves";
  EXPECT_EQ(notice->at("kind").as_string(), "tableStopped");
  EXPECT_NE(std::string(notice->at("text").as_string()).find("stakes are being returned"), std::string::npos);
  auto settled = c->ReceiveOp("matchSettled", kWaitMs);
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->at("status").as_string(), "refused");
  EXPECT_TRUE(Eventually([&] { return **store->GetBalance(p.id) == 2; })) << "the stake is back";
  auto other = Realtime(a.port(), NewGuest(a.port()).token);
  json::object refused = Ask(other, {{"op", "createRoom"}, {"name", "while-cut-off"}, {"options", json::object{}}});
  EXPECT_EQ(ErrorOf(refused), protocol::ErrorCode::Draining) << json::serialize(refused);

  // The match's result, were it still sent, is refused: its stakes went back.
  server::WalletSettlement settlement(*store);
  auto record = **store->GetMatch(match);
  server::SettledMatch late{match, record.room, record.mode, record.tableType, record.isPrivate, record.stake, {}, "n1",
                            1};
  for (auto& seat : record.seats) {
    seat.place = seat.userId == p.id ? 1 : 2;
    late.seats.push_back({seat.userId, seat.isBot, seat.place});
  }
  record.serverSeed = std::string(64, '5');
  record.endedAtMs = 2;
  auto answer = settlement.Settle(record, late);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer->status, server::SettleStatus::Refused);
  EXPECT_EQ(**store->GetBalance(p.id), 2);
  auto ledger = store->ListLedger(p.id);
  ASSERT_TRUE(ledger.ok());
  int refunds = 0;
  for (const auto& row : *ledger) refunds += row.reason == server::ledger::kStakeRefund ? 1 : 0;
  EXPECT_EQ(refunds, 1);

  // Redis back (empty): a new lease, a higher epoch than the lost one, and new tables again.
  ASSERT_TRUE(StartRedis(redisPort_));
  json::object created;
  ASSERT_TRUE(Eventually(
      [&] {
        created = Ask(other, {{"op", "createRoom"}, {"name", "after-the-cut"}, {"options", json::object{}}});
        return !created.empty() && created.at("op").as_string() == "joinedRoom";
      },
      4 * kExpiryMs))
      << json::serialize(created);
  EXPECT_EQ(health().status, 200);
  RedisClient redis({"127.0.0.1", redisPort_}, std::chrono::milliseconds(500));
  ASSERT_TRUE(redis.Reconnect());
  auto epoch = redis.Run({"GET", "ludo:epoch:n1"});
  ASSERT_TRUE(epoch && !epoch->IsNil());
  EXPECT_GE(std::stoll(epoch->text), 2);
  EXPECT_TRUE(store->CheckLedger()->empty());
}

TEST_F(ClusterTest, ANodesSweepRefundsItsOwnMatchesItNoLongerPlaysButNotTheOnesItPlays) {
  clusterSweepMs_ = 3600000;
  auto& a = AddNode();
  std::string error;
  auto store = server::OpenStore(db_, error);
  ASSERT_TRUE(store) << error;
  Player p = NewGuest(a.port());
  auto c = Realtime(a.port(), p.token);
  ASSERT_EQ(Ask(c, {{"op", "createRoom"},
                    {"name", "played-here"},
                    {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}, {"lobbyProps", {"m"}}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  c->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto seats = c->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats);
  const std::string played(seats->at("matchId").as_string());
  ASSERT_TRUE(Eventually([&] { return **store->GetBalance(p.id) == 1; }));
  // A match of this node that nothing here plays any more (its stop's refund did not reach the store).
  server::StoredMatch orphan;
  orphan.id = "n1-orphan";
  orphan.room = "gone";
  orphan.refereeNode = "n1";
  orphan.commitment = std::string(64, '0');
  orphan.startedAtMs = 1;
  orphan.seats = {{p.id, "p", false, 0}, {"_BOT0", "bot", true, 0}};
  ASSERT_TRUE(store->HoldMatch(orphan, 1).ok());

  EXPECT_EQ(a.SweepAbandonedMatches(), 1);
  EXPECT_TRUE((**store->GetMatch("n1-orphan")).abandoned);
  auto still = **store->GetMatch(played);
  EXPECT_FALSE(still.abandoned);
  EXPECT_EQ(still.endedAtMs, 0);
  EXPECT_EQ(**store->GetBalance(p.id), 1) << "the stake of the match played here stays held";
  EXPECT_EQ(a.SweepAbandonedMatches(), 0);
}

TEST_F(ClusterTest, WithRedisAwayRoomsGoOnAndEntriesComeBackWithIt) {
  auto& a = AddNode();
  auto& b = AddNode();
  auto p1 = Realtime(a.port(), NewGuest(a.port()).token);
  ASSERT_EQ(Ask(p1, {{"op", "createRoom"}, {"name", "steady"}, {"options", json::object{{"maxPlayers", 3}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  auto p2 = Realtime(a.port(), NewGuest(a.port()).token);
  ASSERT_EQ(Ask(p2, {{"op", "joinRoom"}, {"name", "steady"}}).at("op").as_string(), "joinedRoom");
  auto p3 = Realtime(b.port(), NewGuest(b.port()).token);

  redisProcess_.Kill(SIGKILL);
  a.ClusterBeat();  // the node notices at its next heartbeat
  p1->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "none"}});
  EXPECT_TRUE(p2->Got("event", kWaitMs));
  // Cross-node work is refused with a clear error rather than guessed at.
  json::object refused = Ask(p3, {{"op", "joinRoom"}, {"name", "steady"}});
  EXPECT_EQ(ErrorOf(refused), protocol::ErrorCode::ServiceUnavailable) << json::serialize(refused);
  EXPECT_NE(std::string(refused.at("message").as_string()).find("try again"), std::string::npos);
  Player talker = NewGuest(a.port());
  auto chat = std::make_unique<WsClient>(io_);
  ASSERT_TRUE(chat->Connect("127.0.0.1", a.port(), "/chat"));
  chat->Send(json::object{{"op", "auth"}, {"Token", talker.token}});
  ASSERT_TRUE(chat->Got("connected", kWaitMs));
  chat->Send(json::object{{"op", "privateMessage"}, {"target", "SOMEONE-ELSEWHERE"}, {"message", "hi"}});
  EXPECT_EQ(ErrorOf(chat->ReceiveOp("error", kWaitMs)), protocol::ErrorCode::ServiceUnavailable);

  ASSERT_TRUE(StartRedis(redisPort_));  // an empty Redis: everything it knew is gone
  // Each node writes its heartbeat and its rooms again at its next heartbeat.
  EXPECT_TRUE(Eventually([&] { return NodeListed("n2") && RoomsListed("n1") == 1; }));
  json::object joined = Ask(p3, {{"op", "joinRoom"}, {"name", "steady"}});
  ASSERT_EQ(joined.at("op").as_string(), "joinedRoom") << json::serialize(joined);
  EXPECT_EQ(joined.at("room").at("players").as_array().size(), 3u);
}

TEST_F(ClusterTest, FriendsOnOtherNodesSeePresenceAndGetInvitationsOnEveryConnection) {
  auto& a = AddNode();
  auto& b = AddNode();
  auto& c = AddNode();
  Player host = NewGuest(a.port());
  Player friendly = NewGuest(b.port());
  auto call = [](int port, const std::string& op, const json::object& body, const std::string& ticket) {
    HttpResult r =
        HttpCall("127.0.0.1", port, "POST", "/Client/" + op, json::serialize(body), {{"X-Authorization", ticket}});
    EXPECT_EQ(r.status, 200) << op << ": " << r.body;
  };
  call(a.port(), "AddFriend", {{"FriendPlayFabId", friendly.id}}, host.ticket);
  call(b.port(), "AddFriend", {{"FriendPlayFabId", host.id}}, friendly.ticket);
  call(a.port(), "UpdateUserData", {{"Data", {{"PlayerName", "Guest123456"}}}}, host.ticket);
  auto chat = [this](int port, const Player& p) {
    auto ws = std::make_unique<WsClient>(io_);
    EXPECT_TRUE(ws->Connect("127.0.0.1", port, "/chat"));
    ws->Send(json::object{{"op", "auth"}, {"Token", p.token}});
    EXPECT_TRUE(ws->Got("connected", kWaitMs));
    return ws;
  };
  auto statusOf = [](WsClient& ws) {
    auto u = ws.ReceiveOp("statusUpdate", kWaitMs);
    return u ? u->at("status").to_number<int>() : -1;
  };

  // The watcher on node 2 sees the host on node 1 come online, change status and go offline.
  auto watcher = chat(b.port(), friendly);
  watcher->Send(json::object{{"op", "addFriends"}, {"ids", json::array{host.id.c_str()}}});
  ASSERT_TRUE(watcher->Got("friendsAdded", kWaitMs));
  EXPECT_EQ(statusOf(*watcher), 0);
  auto hostChat = chat(a.port(), host);
  hostChat->Send(json::object{{"op", "setStatus"}, {"status", 2}});
  EXPECT_EQ(statusOf(*watcher), 2);
  hostChat->Close();
  EXPECT_EQ(statusOf(*watcher), 0);

  // An invitation reaches every connection of its target, on whichever node, and the sender's copy.
  // It names the private room its sender made on the sender's node.
  auto table = Realtime(a.port(), host.token);
  ASSERT_EQ(Ask(table, {{"op", "createRoom"},
                        {"name", "04711234"},
                        {"options", json::object{{"maxPlayers", 2}, {"props", {{"pc", 100}}}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  hostChat = chat(a.port(), host);
  auto secondDevice = chat(c.port(), friendly);
  std::string invite = "INVITE_TO_PLAY_PRIVATE;Guest123456;100;04711234";
  hostChat->Send(json::object{{"op", "privateMessage"}, {"target", friendly.id}, {"message", invite}});
  for (WsClient* ws : {watcher.get(), secondDevice.get(), hostChat.get()}) {
    auto got = ws->ReceiveOp("privateMessage", kWaitMs);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->at("sender").as_string(), host.id);
    EXPECT_EQ(got->at("message").as_string(), invite);
  }
  // Accepting it: the code made on node 1 is joined through node 3.
  auto guest = Realtime(c.port(), friendly.token);
  json::object joined = Ask(guest, {{"op", "joinRoom"}, {"name", "04711234"}});
  ASSERT_EQ(joined.at("op").as_string(), "joinedRoom") << json::serialize(joined);
  EXPECT_EQ(joined.at("movedTo").as_int64(), a.port());
  // Someone offline everywhere is still refused.
  Player away = NewGuest(a.port());
  hostChat->Send(json::object{{"op", "privateMessage"}, {"target", away.id}, {"message", invite}});
  EXPECT_EQ(ErrorOf(hostChat->ReceiveOp("error", kWaitMs)), protocol::ErrorCode::UserOffline);
}

TEST_F(ClusterTest, AKeptSeatIsFoundFromAnotherNodeAndRejoinedOnItsOwn) {
  auto& a = AddNode();
  auto& b = AddNode();
  Player host = NewGuest(a.port());
  Player dropped = NewGuest(a.port());
  auto ca = Realtime(a.port(), host.token);
  ASSERT_EQ(Ask(ca, {{"op", "createRoom"},
                     {"name", "table-kept"},
                     {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}}}})
                .at("op")
                .as_string(),
            "joinedRoom");
  auto cb = Realtime(a.port(), dropped.token);
  ASSERT_EQ(Ask(cb, {{"op", "joinRoom"}, {"name", "table-kept"}}).at("op").as_string(), "joinedRoom");
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
  auto seats = ca->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats && cb->Got("seats", kWaitMs));
  for (auto* c : {ca.get(), cb.get()}) {
    c->Send(json::object{{"op", "seed"}, {"matchId", seats->at("matchId")}, {"seed", std::string(64, 'b')}});
    c->Send(json::object{{"op", "raise"}, {"code", 179}, {"ct", "int"}, {"v", 0}});
  }
  ASSERT_TRUE(ca->Got("matchSeeds", kWaitMs));
  cb.reset();  // the connection drops; the player comes back through the other node
  ASSERT_TRUE(ca->Got("seatAway", kWaitMs));
  // The node lists the kept seat right after telling the table.
  ASSERT_TRUE(Eventually([&] { return KeyExists("ludo:kept:" + dropped.id); }));
  auto back = Realtime(b.port(), dropped.token);
  auto held = back->ReceiveOp("seatHeld", kWaitMs);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->at("room").as_string(), "table-kept");
  EXPECT_GT(held->at("graceMs").as_int64(), 0);
  json::object rejoined = Ask(back, {{"op", "rejoinRoom"}, {"name", "table-kept"}});
  ASSERT_EQ(rejoined.at("op").as_string(), "joinedRoom") << json::serialize(rejoined);
  EXPECT_EQ(rejoined.at("movedTo").as_int64(), a.port());
  EXPECT_TRUE(back->Got("matchSnapshot", kWaitMs));
  // Back at the table: no node tells of a kept seat any more.
  auto again = Realtime(b.port(), dropped.token);
  Barrier(*again);
  EXPECT_FALSE(again->Got("seatHeld", 0));
}

TEST_F(ClusterTest, APasswordResetOnOneNodeSignsTheAccountOutOnEveryNode) {
  auto& a = AddNode();
  auto& b = AddNode();
  auto call = [](int port, const std::string& op, const json::object& body, const std::string& ticket = "") {
    std::map<std::string, std::string> h;
    if (!ticket.empty()) h["X-Authorization"] = ticket;
    HttpResult r = HttpCall("127.0.0.1", port, "POST", "/Client/" + op, json::serialize(body), h);
    EXPECT_EQ(r.status, 200) << op << ": " << r.body;
    return r.Json()["data"].as_object();
  };
  Player owner;
  json::object reg = call(a.port(), "RegisterPlayFabUser", {{"Email", "reset@example.test"}, {"Password", "oldpass1"}});
  owner.id = std::string(reg.at("PlayFabId").as_string());
  owner.ticket = std::string(reg.at("SessionTicket").as_string());
  // The token is asked of the other node, as a device that the cluster's entry sent there would.
  owner.token = std::string(call(b.port(), "GetPhotonAuthenticationToken", {}, owner.ticket)
                                .at("PhotonCustomAuthenticationToken")
                                .as_string());
  Player bystander = NewGuest(b.port());
  auto ownerRooms = Realtime(b.port(), owner.token);
  auto ownerChat = Chat(b.port(), owner);
  auto bystanderRooms = Realtime(b.port(), bystander.token);

  call(a.port(), "SendAccountRecoveryEmail", {{"Email", "reset@example.test"}});
  std::string link;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dirs_[0]->path() / "outbox", ec)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    if (std::regex_search(text, m, std::regex("/recover\\?token=([0-9a-f]{64})"))) link = m[1];
  }
  ASSERT_FALSE(link.empty()) << "no recovery mail in the first node's data folder";
  ASSERT_EQ(HttpCall("127.0.0.1", a.port(), "POST", "/recover", "token=" + link + "&password=newpass1").status, 200);

  // The other node ends the account's open connections at once...
  for (WsClient* c : {ownerRooms.get(), ownerChat.get()}) {
    auto gone = c->ReceiveOp("disconnected", kWaitMs);
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->at("cause").as_string(), "SignedOut");
  }
  // ...and refuses the old token on both services, while other players stay.
  for (const char* path : {"/realtime", "/chat"}) {
    WsClient again(io_);
    ASSERT_TRUE(again.Connect("127.0.0.1", b.port(), path));
    again.Send(json::object{{"op", "auth"}, {"Token", owner.token}});
    EXPECT_EQ(ErrorOf(again.ReceiveOp("error", kWaitMs)), protocol::ErrorCode::TokenExpired) << path;
  }
  EXPECT_EQ(BackendErrorOf(HttpCall("127.0.0.1", b.port(), "POST", "/Client/GetUserData", "{}",
                                    {{"X-Authorization", owner.ticket}})),
            protocol::ErrorCode::TokenExpired);
  bystanderRooms->Send(json::object{{"op", "ping"}, {"t", 1}});
  EXPECT_TRUE(bystanderRooms->Got("pong", kWaitMs));
  // The new password's tokens work on the other node.
  json::object in =
      call(b.port(), "LoginWithEmailAddress", {{"Email", "reset@example.test"}, {"Password", "newpass1"}});
  std::string fresh(call(b.port(), "GetPhotonAuthenticationToken", {}, std::string(in.at("SessionTicket").as_string()))
                        .at("PhotonCustomAuthenticationToken")
                        .as_string());
  Realtime(b.port(), fresh);
}

TEST(ClusterOptionsTest, ClusterNeedsPostgresANodeIdAndAProgramThatCanJoinOne) {
  TempDir dir;
  struct Case {
    std::string db;
    std::string nodeId;
    bool canJoin;
    std::string says;
  };
  const std::string pg = "postgresql://ludo@127.0.0.1:1/x";
  for (const Case& c :
       {Case{"sqlite:" + (dir.path() / "a.db").string(), "n1", true, "PostgreSQL"}, Case{pg, "", true, "--node-id"},
        // The game's built-in server has no joiner: it refuses before opening anything.
        Case{pg, "n1", false, "single server"}}) {
    server::ServerOptions o;
    o.db = c.db;
    o.dataDir = dir.path().string();
    o.secret = "cluster-test-secret-0123456789abcdef";
    o.quiet = true;
    o.cluster = "redis://127.0.0.1:1";
    o.nodeId = c.nodeId;
    if (c.canJoin) o.joinCluster = server::RedisClusterMember::Join;
    server::LudoServer s(o);
    std::string error;
    EXPECT_FALSE(s.Start(error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(ClusterOptionsTest, RedisAddressesAreCheckedWithAClearMessage) {
  struct Case {
    const char* url;
    bool ok;
  };
  for (auto [url, ok] :
       {Case{"redis://10.0.0.5:6380", true}, Case{"redis://cache", true}, Case{"http://10.0.0.5:6380", false},
        Case{"redis://:6379", false}, Case{"redis://user:pw@host:6379", false}, Case{"redis://host:99999", false}}) {
    auto parsed = RedisAddress::Parse(url);
    EXPECT_EQ(parsed.ok(), ok) << url;
    if (!ok) {
      EXPECT_FALSE(parsed.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace ludo::testing
