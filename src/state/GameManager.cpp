#include "state/GameManager.h"

#include <cstdlib>

namespace state {

GameManager::GameManager() : myPlayerData(std::make_shared<accounts::MyPlayerData>()) {
  // A record taken as the player's own publishes the name and avatar here.
  accounts::MyPlayerData::PublishMine() = [this](const accounts::MyPlayerData& data) {
    std::string index = data.GetAvatarIndex();
    if (index == "fb") {
      avatarMy = facebookAvatar;
    } else {
      avatarMy = "avatar:" + std::to_string(std::atoi(index.c_str()));
    }
    nameMy = data.GetPlayerName();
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
  stopTimer = false;
  resume.reset();
  awaySeats.clear();
}

}  // namespace state
