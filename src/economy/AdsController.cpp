#include "economy/AdsController.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "accounts/StaticStrings.h"
#include "economy/AdMobAdNetwork.h"
#include "economy/ChartboostAdNetwork.h"
#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "state/GameManager.h"

namespace economy {

namespace {

/// The live AdsController of the device whose work runs now.
AdsController*& current() { return engine::DeviceContext::Current().Screen<AdsController>(); }

// Keeps empty parts, so "1;;3" gives three parts with an empty middle one, and an empty text gives
// one empty part. The caller's count check relies on this.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

/// A whole number with optional blanks around it and an optional sign; an error text otherwise.
bool ParseOrder(const std::string& part, int& value, std::string& error) {
  size_t begin = part.find_first_not_of(" \t\r\n");
  size_t end = part.find_last_not_of(" \t\r\n");
  std::string digits = begin == std::string::npos ? "" : part.substr(begin, end - begin + 1);
  // std::from_chars takes a minus sign but no plus, so a leading plus is removed first.
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The parse has to use up the whole text: "2x" stops at the x and is refused, and so is a number
  // too large for int.
  if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
    error = "\"" + part + "\" is not a whole number; write each network's order as a number, 0 to switch it off";
    return false;
  }
  return true;
}

}  // namespace

AdsController* AdsController::Instance() { return current(); }

void AdsController::Awake() {
  // Destroying the object leads to OnDestroy as well. The flag set here keeps that call from
  // touching the live instance's registration.
  if (current() && current() != this) {
    isDuplicate = true;
    engine().Destroy(gameObject());
    return;
  }
  current() = this;
  gameObject()->DontDestroyOnLoad();
  state::GameManager::Instance().adsController = this;
  networksInit.clear();
  networksInit.resize(static_cast<size_t>(NetworksCount));
  networksInit[1] = std::make_unique<AdMobAdNetwork>(*this);
  networksInit[2] = std::make_unique<ChartboostAdNetwork>(*this);
  // Position 0 gets no adapter and stays nullptr in both lists, so users of networks have to check
  // each pointer.
  networks.assign(networksInit.size(), nullptr);
  for (size_t i = 0; i < networksInit.size(); ++i) {
    if (!networksInit[i]) continue;
    networksInit[i]->init();
    networks[i] = networksInit[i].get();
  }
  // The default orders give "1;2;3", which leaves priority 0 empty, AdMob at 1 and Chartboost at
  // 2.
  parseStringAndSortNetworks(std::to_string(AudienceNetworkOrder) + ";" + std::to_string(AdmobOrder) + ";" +
                             std::to_string(ChartboostOrder));
}

void AdsController::OnDestroy() {
  if (isDuplicate) return;
  for (auto& network : networksInit)
    if (network) network->destroyAd();
  engine::Log::Info("InterstitialAdTest was destroyed!");
  // Both registrations are cleared only if they still point here, so a controller that has taken
  // over stays registered.
  if (current() == this) current() = nullptr;
  auto& gm = state::GameManager::Instance();
  if (gm.adsController == this) gm.adsController = nullptr;
}

void AdsController::parseStringAndSortNetworks(const std::string& config) {
  engine::Log::Info("Parsing mediation networks");
  std::string lower = config;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> parts = Split(lower, ';');
  // A wrong count leaves the priorities as they were; on the call from Awake that is the fixed
  // adapter order.
  if (static_cast<int>(parts.size()) != NetworksCount || static_cast<int>(networks.size()) != NetworksCount) return;
  // Slots cleared for switched-off networks are taken from the end, skipping slots already given.
  std::vector<bool> assigned(networks.size(), false);
  int clearFrom = NetworksCount - 1;
  // With "0;1;2" the first network is off: slot 2 is cleared and activeNetworks drops to 2. AdMob
  // then takes slot 0 and Chartboost slot 1, so the active networks fill the slots below
  // activeNetworks, the only ones the loading code visits.
  for (size_t i = 0; i < parts.size(); ++i) {
    int order = 0;
    std::string error;
    if (!ParseOrder(parts[i], order, error)) {
      engine::Log::Info("Error parsing configuration file:\n" + error);
      return;
    }
    if (order < 1) {
      while (clearFrom >= 0 && assigned[static_cast<size_t>(clearFrom)]) --clearFrom;
      if (clearFrom >= 0) {
        networks[static_cast<size_t>(clearFrom)] = nullptr;
        assigned[static_cast<size_t>(clearFrom)] = true;
        --clearFrom;
      }
      --activeNetworks;
      continue;
    }
    if (order > NetworksCount) {
      engine::Log::Info("Error parsing configuration file:\norder " + std::to_string(order) + " is beyond the " +
                        std::to_string(NetworksCount) + " networks; use 1 to " + std::to_string(NetworksCount));
      return;
    }
    // Orders count from 1 and slots from 0. The pointer may be nullptr for a network without an
    // adapter, which still counts as active.
    networks[static_cast<size_t>(order - 1)] = networksInit[i].get();
    assigned[static_cast<size_t>(order - 1)] = true;
  }
}

bool AdsController::LocationSwitchedOn(AdLocation location) {
  switch (location) {
    case AdLocation::GameStart:
      if (!ShowAdOnMenuScene) return false;
      // Counted only while the menu switch is on, so the first counted load is the game start that
      // loadAdInMenuAfterStart can suppress.
      ++menuLoadCount;
      if (menuLoadCount == 1 && !loadAdInMenuAfterStart) {
        engine::Log::Info("Skip AD on game start");
        return false;
      }
      engine::Log::Info("Load AD Game start");
      return true;
    case AdLocation::GameOver:
      return ShowAdOnGameOver;
    case AdLocation::LevelComplete:
      return ShowAdOnLevelFinish;
    case AdLocation::Pause:
      return ShowAdOnPause;
    case AdLocation::FacebookFriends:
      return ShowAdOnFacebookFriends;
    case AdLocation::GameFinishWindow:
      return ShowAdOnGameFinishWindow;
    case AdLocation::StoreWindow:
      return ShowAdOnStoreWindow;
    case AdLocation::GamePropertiesWindow:
      return ShowAdOnGamePropertiesWindow;
  }
  return false;
}

void AdsController::loadAd(AdLocation location) {
  if (isDuplicate || !LocationSwitchedOn(location)) return;
  if (engine().prefs().GetInt(state::StaticStrings::PrefsPlayerRemovedAds) != 0) return;
  // With every network switched off there is nobody to ask.
  if (activeNetworks < 1) return;
  // Each ad starts with a fresh count, otherwise the attempts of the previous ad would end the
  // search early.
  displayAttempts = 0;
  // FALLBACK starts every ad at the top priority. Otherwise the search starts at the network where
  // the last one stopped, unless that index is no longer below activeNetworks.
  if (displayType == DisplayType::FALLBACK || currentAdIndex >= activeNetworks) currentAdIndex = 0;
  LoadCurrent();
  displayCount += 1;
}

void AdsController::LoadCurrent() {
  adNetwork* network = networks[static_cast<size_t>(currentAdIndex)];
  if (network)
    network->loadAd();
  else
    loadNextNetwork();
}

// With three active networks and slot 0 empty, LoadCurrent's call makes attempt 1 and asks slot 1.
// If that adapter reports no ad, attempt 2 asks slot 2, and a further report makes attempt 3 and
// ends the search.
void AdsController::loadNextNetwork() {
  if (isDuplicate) return;
  displayAttempts += 1;
  if (displayAttempts >= activeNetworks || activeNetworks < 1) return;
  // At most one full turn: the priorities may all lack an adapter.
  for (int step = 0; step < activeNetworks; ++step) {
    currentAdIndex = (currentAdIndex + 1) % activeNetworks;
    if (adNetwork* network = networks[static_cast<size_t>(currentAdIndex)]) {
      network->loadAd();
      return;
    }
  }
}

}  // namespace economy
