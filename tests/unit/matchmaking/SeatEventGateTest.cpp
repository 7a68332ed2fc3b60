#include <gtest/gtest.h>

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
  Gate() : gate(room, SeatEventGate::BoardView{[this] { return currentSeat; }, [this] { return busy; }}) {
    room.inRoom = true;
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
  room.Deliver(178, std::string("P2"), 9);   // not a turn event, but it must not overtake the move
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

TEST_F(Gate, AHandOverFollowedByTheSameSeatsAutomaticRollIsDroppedAndTheTurnsEndIsSentOnce) {
  // A normal end of turn: sent at the next frame, in order after what came before it.
  gate.RaiseEvent(51, std::string("1;0;3"), true);
  gate.RaiseEvent(172, int32_t{0}, false);
  ASSERT_EQ(room.sent.size(), 1u);
  gate.Release();
  ASSERT_EQ(room.sent.size(), 2u);
  EXPECT_EQ(room.sent[1].code, 172);
  // A time-out: the table announces the hand-over, then rolls for the seat in the same call.
  room.sent.clear();
  gate.RaiseEvent(172, int32_t{1}, false);
  gate.RaiseEvent(50, std::string("4;1"), true);
  gate.RaiseEvent(51, std::string("0;1;4"), true);
  gate.Release();
  gate.RaiseEvent(172, int32_t{1}, false);
  gate.Release();
  std::string codes;
  for (const auto& s : room.sent) codes += std::to_string(s.code) + " ";
  EXPECT_EQ(codes, "50 51 172 ");
  // Another seat's roll does not cancel a hand-over (it goes out first, keeping the order).
  room.sent.clear();
  gate.RaiseEvent(172, int32_t{1}, false);
  gate.RaiseEvent(50, std::string("4;2"), true);
  ASSERT_EQ(room.sent.size(), 2u);
  EXPECT_EQ(room.sent[0].code, 172);
}

TEST_F(Gate, SeatNumbersAreReadFromEachEventsOwnField) {
  struct Case { uint8_t code; services::EventContent content; int seat; };
  for (const auto& c : {Case{50, std::string("6;0"), 0}, Case{51, std::string("3;1;5"), 1},
                        Case{172, int32_t{3}, 3}, Case{51, std::string("3;;5"), -1},
                        Case{50, std::string("6;02x"), -1}, Case{175, std::string("a;1"), -1}})
    EXPECT_EQ(SeatEventGate::SeatOf(c.code, c.content), c.seat) << int(c.code);
}

}  // namespace
