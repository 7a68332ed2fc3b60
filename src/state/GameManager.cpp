#include "state/GameManager.h"

#include <cstdlib>

namespace state {

GameManager::GameManager() : myPlayerData(std::make_shared<accounts::MyPlayerData>()) {
  // A record taken as the player's own publishes the name and avatar in its device's state.
  accounts::MyPlayerData::PublishMine() = [](const accounts::MyPlayerData& data) {
    GameManager& game = Instance();
    std::string index = data.GetAvatarIndex();
    if (index == "fb") {
      game.avatarMy = game.facebookAvatar;
    } else {
      game.avatarMy = "avatar:" + std::to_string(std::atoi(index.c_str()));
    }
    game.nameMy = data.GetPlayerName();
  };
}

void GameManager::resetAllData() {
  gameSceneStarted = false;
  readyPlayersCount = 1;
  opponentsIDs = {"", "", ""};
  opponentsNames = {"", "", ""};
  opponentsAvatars = {"", "", ""};
  currentPlayersCount = 0;
  opponentDisconnected = false;
  offlineMode = false;
  againstBots = false;
  stopTimer = false;
  resume.reset();
  awaySeats.clear();
  linkInterrupted = false;
  prize = Prize::Shown;  // the next table shows its own figures until its seats are fixed
}

}  // namespace state
