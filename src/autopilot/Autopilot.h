#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "autopilot/AutopilotPlan.h"
#include "engine/Component.h"

namespace boost::json {
class object;
}

namespace autopilot {

/// Drives the client's own screens as a player would, one plan step after the other, and reports
/// what happened as one JSON object a line: signed_in, room, match_start, match_end, profile,
/// scene, link and error. Lives across scene loads.
class Autopilot : public engine::Component {
 public:
  using Output = std::function<void(const std::string& line)>;
  Autopilot(std::vector<PlanStep> plan, Output output, double stepTimeoutSeconds);

  void Awake() override;
  void Update() override;

  /// Set when the plan ended with quit (0) or failed (non-zero).
  bool finished() const { return done; }
  int exitCode() const { return code; }

  /// Saves a picture of the screen under a name (set when there is a window).
  std::function<void(const std::string& name)> screenshot;

  /// The canonical text of the board: every seat in turn order with its id and its four pawns'
  /// path positions (-1 in base), "0=ID:p,p,p,p|1=...".
  static std::string BoardText(engine::Engine& engine);

 private:
  void Observe();
  bool RunStep(const PlanStep& step);
  bool SignInStep(const PlanStep& step);
  bool ResetStep(const PlanStep& step);
  bool LinkStep(const PlanStep& step);
  /// Taps the identity `id` in the social sign-in's choice once it is shown, then goes to `nextPhase`.
  bool PickIdentity(const std::string& id, int nextPhase);
  bool ChatStep(const PlanStep& step);
  bool FriendsStep();
  bool ChallengeStep(const PlanStep& step);
  bool AcceptInviteStep();
  bool ShopStep();
  /// A player short of coins: a stake above the coins, the not-enough-coins dialog, a rewarded
  /// video watched to its end, the coins paid; then the shop's coin tab (AutopilotVideo.cpp).
  bool VideoStep();
  int coinsBeforeVideo = 0;
  void ReportChat();
  bool TableStep(const PlanStep& step);
  bool PrivateCreateStep(const PlanStep& step);
  bool PrivateJoinStep(const PlanStep& step);
  bool OfflineStep(const PlanStep& step);
  bool AutoStep();
  /// Leaves the results (or, with `playAgain`, taps "Play again" there).
  bool LeaveStep(bool playAgain = false);
  /// Leaves a running match through "Leave" and its confirmation, once it has been played a while.
  bool LeaveMatchStep();
  /// Seconds of game time a match runs before `drop` or `leave-match` act in it.
  static constexpr double kMatchPlayedSeconds = 6.0;
  /// How long the leave step waits on the results for a refereed match's dice verdict (game seconds).
  static constexpr double kRevealWaitSeconds = 10.0;
  bool MatchPlayedAWhile() const;
  bool QuitStep();
  /// Opens the coin redemption screen from the menu.
  bool RedeemStep();
  /// Drops the realtime connection as a lost link would (no leave sent first).
  bool DropStep();
  /// Opens one screen as a player would, leaves it up for its picture, and closes it again.
  bool ShowStep(const PlanStep& step);
  bool ChooseModeAndStake(const std::string& mode, const std::string& stake);
  bool Tap(const std::string& objectName);
  static double WallSeconds();
  void Linger();
  void Emit(const boost::json::object& line);
  void Fail(const std::string& what);
  bool InMenu() const;
  void NextStep();

  std::vector<PlanStep> plan;
  Output output;
  double stepTimeout;
  size_t stepIndex = 0;
  int phase = 0;
  /// Wall time the current step began (the step timeout is a watchdog in wall seconds).
  double stepStarted = 0;
  double waitUntil = 0;
  bool done = false;
  int code = 0;
  // What has been reported already.
  std::string lastScene;
  int lastSceneLoads = 0;
  bool linkLostReported = false;
  bool signedInReported = false;
  std::string reportedRoom;
  bool matchStartReported = false;
  int reportedTurn = -1;  ///< the seat whose turn was last reported ("turn")
  double matchStartedAt = 0;
  bool matchEndReported = false;
  double matchEndedAt = 0;
  bool diceReported = false;
  std::map<std::string, std::string> chatSeen;
  double friendsOpenedAt = 0;  // seat id -> the bubble content last reported
  bool profileRequested = false;
  std::map<std::string, double> shotSeen;  // screen name -> game time it was first seen
  void Shoot(const std::string& name, bool condition);
};

}  // namespace autopilot
