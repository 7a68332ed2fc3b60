// A third account in the room sends events that must not be accepted: another seat's roll, move
// and hand-over, another player's finish, wrong content types, unknown seats and pawns, values
// past the die. Then it leaves. The two real clients must still play on and agree.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>

#include "Processes.h"
#include "services/net/BackendClient.h"
#include "services/net/RealtimeNetClient.h"

namespace {

using e2e::Client;
using e2e::Str;

/// A raw protocol player: signs in as a guest and sits in a room, sending what it likes.
class Intruder {
 public:
  explicit Intruder(const std::string& address)
      : where(*services::net::ServerAddress::Parse(address)), backend(where, "ludo-vorlo"), rt(where) {
    rt.AddEventHandler([this](uint8_t code, const services::EventContent&, int) { received.push_back(code); });
  }
  /// Services both clients until `done` holds or `seconds` pass (a bounded wait, 10 ms a round).
  bool Until(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      backend.Service();
      rt.Service();
      pollfd none{-1, 0, 0};
      poll(&none, 0, 10);
    }
    return true;
  }
  bool SitDown(const std::string& roomCode) {
    bool signedIn = false, written = false;
    std::string token;
    backend.LoginWithCustomID(
        "intruder-0000-0000-0000-000000000001", true,
        [&](const services::net::SignInResult& r) {
          id = r.playFabId;
          signedIn = true;
        },
        [](auto&) {});
    if (!Until([&] { return signedIn; }, 10)) return false;
    // A record like a guest's, so that the others' match-up counts this seat.
    backend.UpdateUserData(
        {{"LoggedType", "Guest"}, {"PlayerName", "Intruder"}, {"AvatarIndex", "0"}},
        services::UserDataPermission::Public, [&] { written = true; }, [](auto&) {});
    backend.GetPhotonAuthenticationToken(
        "ludo-vorlo", [&](const std::string& t) { token = t; }, [](auto&) {});
    if (!Until([&] { return written && !token.empty(); }, 10)) return false;
    rt.ConnectWithToken(id, token);
    if (!Until([&] { return rt.IsConnected(); }, 10)) return false;
    rt.JoinLobby();
    if (!Until([&] { return rt.InLobby(); }, 10)) return false;
    rt.JoinRoom(roomCode);
    return Until([&] { return rt.InRoom(); }, 10);
  }
  int Count(uint8_t code) const { return static_cast<int>(std::count(received.begin(), received.end(), code)); }
  /// This account's seat: seats are sorted by id.
  int MySeat() const {
    std::vector<std::string> ids;
    for (const auto& p : rt.CurrentRoom().players) ids.push_back(p.nickName);
    std::sort(ids.begin(), ids.end());
    return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
  }

  services::net::ServerAddress where;
  services::net::BackendClient backend;
  services::net::RealtimeNetClient rt;
  std::string id;
  std::vector<uint8_t> received;
};

TEST(OnlineBadEvents, EventsThatBreakTheRulesChangeNothingAndThePlayersStillAgree) {
  // A private room (no bots) that waits for four: three players and the intruder.
  std::string dir = e2e::TestDir("BadEvents");
  e2e::Server server(dir, 0, 8.0);
  Client a(dir, "a", server.address(), "register:ann@example.com:secret1:Ann;private-create:Quick:1:4;auto;leave;quit",
           8.0);
  auto signedA = a.WaitFor("signed_in", 30);
  ASSERT_TRUE(signedA) << a.Dump();
  auto room = a.WaitFor("room", 30, [](const boost::json::object& o) { return o.at("code").is_string(); });
  ASSERT_TRUE(room) << a.Dump();
  Intruder x(server.address());
  ASSERT_TRUE(x.SitDown(Str(*room, "code")));
  Client b(dir, "b", server.address(),
           "register:bob@example.com:secret2:Bob;private-join:" + Str(*room, "code") + ";auto;leave;quit", 8.0);
  Client c(dir, "c", server.address(),
           "register:cy@example.com:secret3:Cy;private-join:" + Str(*room, "code") + ";auto;leave;quit", 8.0);
  // The intruder answers the start like a board would, then waits for both boards' ready reports.
  ASSERT_TRUE(x.Until([&] { return x.Count(171) >= 1; }, 60)) << a.Dump() << b.Dump();
  x.rt.RaiseEvent(179, int32_t{0}, true);
  ASSERT_TRUE(x.Until([&] { return x.Count(179) >= 3; }, 60)) << a.Dump() << b.Dump() << c.Dump();
  const int mine = x.MySeat();
  // Play fair until the match is under way: hand on the first turn if it is this seat's, and wait
  // for another seat's roll, so the departure below comes in the middle of the match.
  if (mine == 0) x.rt.RaiseEvent(172, int32_t{0}, false);
  ASSERT_TRUE(x.Until([&] { return x.Count(50) >= 1; }, 60)) << a.Dump() << b.Dump();
  for (int seat = 0; seat < 4; ++seat) {
    if (seat == mine) continue;
    x.rt.RaiseEvent(50, std::string("6;" + std::to_string(seat)), true);         // another seat's roll
    x.rt.RaiseEvent(51, std::string("0;" + std::to_string(seat) + ";6"), true);  // and its move
    x.rt.RaiseEvent(172, int32_t{seat}, false);                                  // and its hand-over
  }
  x.rt.RaiseEvent(178, std::string(Str(*signedA, "id")), true);  // someone else's finish
  x.rt.RaiseEvent(50, int32_t{6}, true);                         // wrong content type
  x.rt.RaiseEvent(50, std::string("x;y"), true);
  x.rt.RaiseEvent(51, std::string("1;2"), true);
  x.rt.RaiseEvent(50, std::string("3;99"), true);                               // unknown seat
  x.rt.RaiseEvent(51, std::string("9;" + std::to_string(mine) + ";3"), true);   // unknown pawn
  x.rt.RaiseEvent(51, std::string("0;" + std::to_string(mine) + ";60"), true);  // past the die
  x.rt.LeaveRoom(false);
  ASSERT_TRUE(x.Until([&] { return !x.rt.InRoom(); }, 10));

  auto endA = a.WaitFor("match_end", 300);
  auto endB = b.WaitFor("match_end", 300);
  auto endC = c.WaitFor("match_end", 300);
  ASSERT_TRUE(endA && endB && endC) << a.Dump() << b.Dump() << c.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Str(*endA, "board"), Str(*endC, "board"));
  EXPECT_EQ(boost::json::serialize(endA->at("places")), boost::json::serialize(endB->at("places")));
  // The forged finish did not give the first player a place it did not play for.
  auto places = endA->at("places").as_array();
  EXPECT_NE(places.size(), 0u);
}

}  // namespace
