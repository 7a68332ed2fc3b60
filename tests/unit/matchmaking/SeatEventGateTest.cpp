#include <gtest/gtest.h>

#include <set>

#include "matchmaking/SeatEventGate.h"
#include "services/InMemoryRealtimeClient.h"

namespace {

using matchmaking::SeatEventGate;

struct Seen {
  int code;
  std::string text;
  int sender;
};

/// The board sees the room through the gate; the test moves the turn by hand.
class Gate : public ::testing::Test {
 protected:
  // The board is ready for a seat's turn event when that seat has the turn and nothing plays out.
  Gate()
      : gate(room, SeatEventGate::BoardView{[this](uint8_t, int seat) { return seat == currentSeat && !busy; },
                                            [this](const std::string& id) { return placedIds.count(id) > 0; },
                                            [this] { return running; }, nullptr, nullptr}) {
    room.inRoom = true;
    gate.AddLeaveHandler([this](const services::RoomPlayer& p) {
      seen.push_back({0, "left:" + p.nickName, p.actorNumber});
    });
    gate.AddEventHandler([this](uint8_t code, const services::EventContent& c, int sender) {
      auto* t = std::get_if<std::string>(&c);
      auto* i = std::get_if<int32_t>(&c);
      seen.push_back({code, t ? *t : (i ? std::to_string(*i) : ""), sender});
    });
  }
  std::string Seq() const {
    std::string s;
    for (const auto& e : seen) s += std::to_string(e.code) + "(" + e.text + ")";
    return s;
  }
  services::InMemoryRealtimeClient room;
  std::set<std::string> placedIds;
  bool running = true;
  int currentSeat = 0;
  bool busy = false;
  SeatEventGate gate;
  std::vector<Seen> seen;
};

TEST_F(Gate, EventsOfTheSeatWithTheTurnPassAtOnce) {
  room.Deliver(50, std::string("4;0"), 7);
  room.Deliver(51, std::string("2;0;4"), 7);
  EXPECT_EQ(Seq(), "50(4;0)51(2;0;4)");
}

TEST_F(Gate, ALaterSeatsEventsWaitUntilItsTurnBeginsAndKeepTheirOrder) {
  // Seat 1 (a bot) is still playing here while seat 2's player has already rolled, moved, finished.
  currentSeat = 1;
  room.Deliver(50, std::string("6;2"), 9);
  room.Deliver(51, std::string("0;2;6"), 9);
  room.Deliver(178, std::string("P2"), 9);     // not a turn event, but it must not overtake the move
  room.Deliver(175, std::string("Hi;P3"), 4);  // another sender with nothing held passes
  EXPECT_EQ(Seq(), "175(Hi;P3)");
  gate.Release();
  EXPECT_EQ(gate.heldCount(), 3u);
  currentSeat = 2;
  busy = true;  // a pawn still walking: wait
  gate.Release();
  EXPECT_EQ(gate.heldCount(), 3u);
  busy = false;
  gate.Release();
  EXPECT_EQ(Seq(), "175(Hi;P3)50(6;2)51(0;2;6)178(P2)");
}

TEST_F(Gate, InARefereedMatchAPlayersHandOverNeverOvertakesTheServersRollForItsSeat) {
  room.refereed = true;
  currentSeat = 0;                          // this device still plays out seat 0's turn
  room.Deliver(50, std::string("3;1"), 0);  // the server's roll for seat 1 waits
  currentSeat = 1;                          // seat 1's turn begins here...
  room.Deliver(172, int32_t{1}, 5);         // ...and its player's hand-over arrives first
  room.Deliver(50, std::string("5;2"), 0);  // then the server's roll for seat 2
  EXPECT_TRUE(seen.empty());
  gate.Release();
  EXPECT_EQ(Seq(), "50(3;1)172(1)");
  currentSeat = 2;
  gate.Release();
  EXPECT_EQ(Seq(), "50(3;1)172(1)50(5;2)");
}

TEST_F(Gate, AHandOverForAnotherSeatWaitsAndMalformedEventsGoStraightToTheBoardToBeRefused) {
  currentSeat = 0;
  room.Deliver(172, int32_t{1}, 5);
  EXPECT_TRUE(seen.empty());
  for (auto bad : {std::string("x;y"), std::string("4"), std::string("4;-1"), std::string("")})
    room.Deliver(50, bad, 6);
  room.Deliver(51, int32_t{3}, 6);
  EXPECT_EQ(seen.size(), 5u);
  currentSeat = 1;
  gate.Release();
  EXPECT_EQ(seen.back().code, 172);
  EXPECT_EQ(gate.heldCount(), 0u);
}

TEST_F(Gate, ADepartureWaitsBehindTheLeaversHeldEventsWhichStillCountAsTheirs) {
  // This device is a few bot turns behind: the leaver's last move and finish are still held when
  // the service reports the departure.
  room.players = {{3, "P1"}, {9, "P2"}};
  currentSeat = 1;
  room.Deliver(50, std::string("5;2"), 9);
  room.Deliver(51, std::string("1;2;5"), 9);
  room.Deliver(178, std::string("P2"), 9);
  room.PlayerLeaves(9);
  EXPECT_TRUE(seen.empty());
  // The held events are still judged as the leaver's: the gate lists the leaver until then.
  EXPECT_EQ(gate.NickNameOf(9), "P2");
  currentSeat = 2;
  placedIds.insert("P2");  // on its turn here the finish places it at once
  gate.Release();
  EXPECT_EQ(Seq(), "50(5;2)51(1;2;5)178(P2)0(left:P2)");
  EXPECT_EQ(gate.NickNameOf(9), "");
  // A departure with nothing held passes at once.
  room.PlayerLeaves(3);
  EXPECT_EQ(seen.back().text, "left:P1");
}

TEST_F(Gate, APlayerWhoFinishedAndLeftStaysUntilThisDevicePlacesIt) {
  room.players = {{4, "P3"}};
  currentSeat = 1;
  // P3 finished on its own device as the last one left; here the bots still play.
  room.Deliver(178, std::string("P3"), 4);
  room.PlayerLeaves(4);
  gate.Release();
  EXPECT_EQ(Seq(), "178(P3)");
  placedIds.insert("P3");  // the table here has caught up and placed it
  gate.Release();
  EXPECT_EQ(Seq(), "178(P3)0(left:P3)");
}

TEST_F(Gate, SeatNumbersAreReadFromEachEventsOwnField) {
  struct Case {
    uint8_t code;
    services::EventContent content;
    int seat;
  };
  for (const auto& c :
       {Case{50, std::string("6;0"), 0}, Case{51, std::string("3;1;5"), 1}, Case{172, int32_t{3}, 3},
        Case{51, std::string("3;;5"), -1}, Case{50, std::string("6;02x"), -1}, Case{175, std::string("a;1"), -1}})
    EXPECT_EQ(SeatEventGate::SeatOf(c.code, c.content), c.seat) << int(c.code);
}

}  // namespace

TEST(GateStranded, ALeaversMoveThatItsWaitingSeatCanNeverTakeIsDroppedSoTheDepartureGoesThrough) {
  // The board's view: seat 2 has the turn and waits for its roll, so only a roll of seat 2 applies.
  services::InMemoryRealtimeClient room;
  room.inRoom = true;
  room.players = {{3, "P1"}, {9, "P2"}};
  int turnSeat = 1;
  SeatEventGate::BoardView view;
  view.readyFor = [&](uint8_t code, int seat) { return seat == turnSeat && code == 50; };
  view.placed = [](const std::string&) { return true; };
  view.matchRunning = [] { return true; };
  view.waitsForInput = [&](int seat) { return seat == turnSeat; };
  SeatEventGate gate(room, view);
  std::vector<std::string> seen;
  gate.AddEventHandler([&](uint8_t code, const services::EventContent&, int) { seen.push_back(std::to_string(code)); });
  gate.AddLeaveHandler([&](const services::RoomPlayer& p) { seen.push_back("left:" + p.nickName); });

  room.Deliver(51, std::string("1;2;5"), 9);  // a move with no roll before it
  gate.Release();
  turnSeat = 2;
  gate.Release();
  EXPECT_TRUE(seen.empty()) << "a player still in the room may yet roll, so the move waits";
  room.PlayerLeaves(9);
  gate.Release();
  EXPECT_EQ(seen, (std::vector<std::string>{"left:P2"}));
}

TEST(GateForged, AnotherSeatsEventGoesStraightToTheBoardAndHoldsNothingBehindIt) {
  // Seat 0 (P1) has the turn. P2 sits at seat 1 and forges a roll for seat 2 (P3).
  services::InMemoryRealtimeClient room;
  room.inRoom = true;
  room.players = {{3, "P1"}, {9, "P2"}, {5, "P3"}};
  SeatEventGate::BoardView view;
  view.readyFor = [](uint8_t, int seat) { return seat == 0; };
  view.placed = [](const std::string&) { return true; };
  view.matchRunning = [] { return true; };
  view.waitsForInput = [](int seat) { return seat == 0; };
  view.seatId = [](int seat) { return std::string(seat == 0 ? "P1" : seat == 1 ? "P2" : "P3"); };
  SeatEventGate gate(room, view);
  std::vector<std::string> seen;
  gate.AddEventHandler([&](uint8_t code, const services::EventContent& c, int) {
    seen.push_back(std::to_string(code) + "(" + std::get<std::string>(c) + ")");
  });
  gate.AddLeaveHandler([&](const services::RoomPlayer& p) { seen.push_back("left:" + p.nickName); });
  room.Deliver(50, std::string("6;2"), 9);  // another seat's roll: the board refuses it, now
  room.PlayerLeaves(9);                     // nothing of P2's waits, so its departure passes too
  EXPECT_EQ(seen, (std::vector<std::string>{"50(6;2)", "left:P2"}));
}

TEST(GateForged, EventsNoBoardCouldTakeGoStraightToTheBoardSoTheSendersDepartureIsNotHeld) {
  // Seat 0 (P1) has the turn. P2 (seat 1) sends, for its own seat or none, events whose content
  // no board takes at any time, then leaves: nothing of it may wait for seat 1's turn.
  services::InMemoryRealtimeClient room;
  room.inRoom = true;
  room.players = {{3, "P1"}, {9, "P2"}};
  SeatEventGate::BoardView view;
  view.readyFor = [](uint8_t, int seat) { return seat == 0; };
  view.placed = [](const std::string&) { return true; };
  view.matchRunning = [] { return true; };
  view.waitsForInput = [](int seat) { return seat == 0; };
  view.seatId = [](int seat) { return std::string(seat == 0 ? "P1" : seat == 1 ? "P2" : ""); };
  SeatEventGate gate(room, view);
  int delivered = 0;
  std::vector<std::string> left;
  gate.AddEventHandler([&](uint8_t, const services::EventContent&, int) { ++delivered; });
  gate.AddLeaveHandler([&](const services::RoomPlayer& p) { left.push_back(p.nickName); });
  const std::vector<std::pair<uint8_t, std::string>> refused = {
      {50, "3;99"},  {50, "3;2"},    {50, "0;1"},   {50, "7;1"},    {50, "3;1;1"},
      {51, "9;1;3"}, {51, "0;1;60"}, {51, "0;1;0"}, {51, "-1;1;3"}, {51, "0;1"}};
  for (const auto& [code, text] : refused) room.Deliver(code, text, 9);
  room.PlayerLeaves(9);
  EXPECT_EQ(delivered, static_cast<int>(refused.size()));
  EXPECT_EQ(left, (std::vector<std::string>{"P2"}));
  EXPECT_EQ(gate.heldCount(), 0u);
}

TEST(GateForged, BeforeTheSeatsAreKnownEveryTurnEventWaits) {
  // The board is not yet built: an event for seat 3 may well be real and must wait for it.
  services::InMemoryRealtimeClient room;
  room.inRoom = true;
  room.players = {{3, "P1"}, {9, "P2"}};
  SeatEventGate::BoardView view;
  view.readyFor = [](uint8_t, int) { return false; };
  view.seatId = [](int) { return std::string(); };
  SeatEventGate gate(room, view);
  int delivered = 0;
  gate.AddEventHandler([&](uint8_t, const services::EventContent&, int) { ++delivered; });
  room.Deliver(50, std::string("4;3"), 9);
  gate.Release();
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(gate.heldCount(), 1u);
}

TEST(GateForged, InARefereedMatchAFinishWaitsForTheBoardThatPlacesIt) {
  // A device back at its kept seat hears the match go on while its board is still being rebuilt.
  services::InMemoryRealtimeClient room;
  room.inRoom = true;
  room.refereed = true;
  std::string seat0;
  SeatEventGate::BoardView view;
  view.readyFor = [](uint8_t, int) { return true; };
  view.seatId = [&](int seat) { return seat == 0 ? seat0 : std::string(); };
  SeatEventGate gate(room, view);
  std::vector<int> delivered;
  gate.AddEventHandler([&](uint8_t code, const services::EventContent&, int) { delivered.push_back(code); });
  room.Deliver(178, std::string("P1"), 0);
  gate.Release();
  EXPECT_TRUE(delivered.empty());
  seat0 = "P1";  // the board has its seats
  gate.Release();
  EXPECT_EQ(delivered, std::vector<int>{178});
}
