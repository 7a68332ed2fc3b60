#pragma once
#include <optional>
#include <string>
#include <vector>

namespace autopilot {

/// One step of an autopilot plan ("table:Classic:TwoPlayer:1" is kind "table" with three args).
struct PlanStep {
  std::string kind;
  std::vector<std::string> args;
};

/// Reads a plan: steps separated by ";", arguments by ":". Known kinds and their argument counts:
/// guest 0, register 3 (EMAIL PASSWORD NICK), email 2, social 1 (IDENTITY: the social sign-in
/// button, then that test identity in the identity choice), reset 1 (EMAIL: asks for a password
/// reset mail and prints what the dialog answers), link 1 (IDENTITY: the menu's link button for a
/// guest, then that identity; prints "linked" with the coins and name once the link is done),
/// table 3 (MODE TYPE STAKE), private-create 2 (MODE STAKE, and optionally the number of players
/// to wait for before starting, default 2), private-join 1 (CODE), offline 2 (SEATS FEE), chat 1
/// (PHRASE: sent through the chat window once the match runs), friends 0 (opens the friends screen
/// and prints each friend's name and status; invitable social friends with their name only),
/// challenge 1 (FRIEND-ID: the friend's Play button, which opens a private room's configuration; a
/// private-create step then creates it and the invitation goes out), accept-invite 0 (waits for an
/// invitation, prints it, accepts), shop 0 (shows each tab of the shop), redeem 0 (opens the coin
/// redemption screen from the menu), auto 0, idle 0, leave 0, quit 0.
/// nullopt with `error` set when a step is unknown or has the wrong number of arguments.
std::optional<std::vector<PlanStep>> ParsePlan(const std::string& text, std::string& error);

}  // namespace autopilot
