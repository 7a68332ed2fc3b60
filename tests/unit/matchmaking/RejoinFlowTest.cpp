// The session manager after a sign-in that finds this account's seat still kept: it takes the seat
// back and opens the board with the server's snapshot, not the menu; a seat no longer kept goes on
// to the menu.
#include "MatchUpDevice.h"
#include "signin/SessionSignIn.h"
#include "state/SeatLostNotice.h"

namespace {

namespace rt = ludo::protocol::realtime;

class RejoinFlow : public MatchUpDevice {
 protected:
  /// Signed in again after a drop: the profile is loaded and the lobby reached.
  void SignedInAgain() {
    MakeDevice(state::MyGameType::TwoPlayer, 1);
    be.records["AAA"] = Guest("Ann", "4");
    state::GameManager::Instance().myPlayerData =
        std::make_shared<accounts::MyPlayerData>(std::make_shared<services::UserData>(Guest("Me", "3")), true);
    rt.ReachLobby();
  }
  static rt::SeatsFixed Seats() {
    rt::SeatsFixed s;
    s.matchId = "m1";
    s.seats = {{1, "AAA", "", -1, false},
               {2, "ME", "", -1, false},
               {0, "_BOT1", "Guest123456", 7, true},
               {0, "_BOT2", "Guest654321", 2, true}};
    s.firstSeat = 1;
    return s;
  }
};

TEST_F(RejoinFlow, AKeptSeatIsTakenBackAndTheBoardOpensWithTheSnapshotOfTheRoomsTable) {
  SignedInAgain();
  manager->OnSeatHeld({"r9", "m1", 1, 30000});
  EXPECT_EQ(rt.rejoinedNames, std::vector<std::string>{"r9"});
  manager->signIn().WaitForLobbyThenMenu();  // the profile load ends as usual: no menu now
  rt.EnterRoom("r9", false, {{1, "AAA", "AAA", false}}, {{"m", std::string("QuickFourPlayer100")}});
  manager->OnSeatsFixed(Seats());
  rt::MatchSnapshot snap;
  snap.matchId = "m1";
  snap.turnSeat = 1;
  snap.phase = "roll";
  snap.steps = {"r:1:3", "h:1"};
  manager->OnMatchSnapshot(snap);
  clock.Frames(10);
  EXPECT_EQ(Loads("MenuScene"), 0);
  EXPECT_EQ(Loads("GameScene"), 1);
  auto& gm = state::GameManager::Instance();
  EXPECT_EQ(gm.mode, state::MyGameMode::Quick);
  EXPECT_EQ(gm.type, state::MyGameType::FourPlayer);
  EXPECT_EQ(gm.payoutCoins, 100);
  EXPECT_EQ(gm.requiredPlayers, 4);
  EXPECT_EQ(gm.firstPlayerInGame, 1);
  ASSERT_TRUE(gm.resume.has_value());
  EXPECT_EQ(gm.resume->steps, snap.steps);
  // Every seat has its name at once: the bots from the list, the player from its profile.
  std::vector<std::string> names(gm.opponentsNames.begin(), gm.opponentsNames.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Guest123456", "Guest654321"}));
}

TEST_F(RejoinFlow, ASeatNoLongerKeptGoesOnToTheMenu) {
  SignedInAgain();
  manager->OnSeatHeld({"r9", "m1", 1, 30000});
  manager->OnJoinRoomFailed(static_cast<int>(ludo::protocol::ErrorCode::WrongState), "the seat is no longer kept");
  clock.Frames(10);
  EXPECT_EQ(Loads("MenuScene"), 1);
  EXPECT_EQ(Loads("GameScene"), 0);
  EXPECT_FALSE(state::GameManager::Instance().resume.has_value());
}

TEST_F(RejoinFlow, ASeatGivenUpWhileAwayIsToldInTheMenusNoticeWithItsPlaceAndCoins) {
  SignedInAgain();
  manager->OnSeatLost({"r9", "m1", "ended", 1, 2, 1, 2});
  EXPECT_EQ(state::GameManager::Instance().seatLostNotice,
            "The match ended while you were away: 1st place, you won 2 coins.");
  struct Case {
    bool ended;
    int place, stake, prize;
    const char* text;
  };
  for (const Case& c : {
           Case{false, 2, 1, 0, "The match went on without you: 2nd place, stake lost (1 coin)."},
           Case{false, 4, 100, 0, "The match went on without you: 4th place, stake lost (100 coins)."},
           Case{true, 3, 100, -1,
                "The match ended while you were away: 3rd place. Your coins show the prizes once "
                "they are paid."},
           Case{false, 0, 0, 0, "The match went on without you: no place, no coins were at stake."},
       })
    EXPECT_EQ(state::SeatLostNotice(c.ended, c.place, c.stake, c.prize), c.text);
  for (const auto& [place, text] : std::vector<std::pair<int, std::string>>{
           {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}})
    EXPECT_EQ(state::Ordinal(place), text);
}

}  // namespace
