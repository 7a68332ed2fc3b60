/*
 * Logs start-up, load requests and loaded ads; a failed load drops its message and moves the
 * controller to the next network.
 */
#include "economy/AdMobAdNetwork.h"

#include "economy/AdsController.h"
#include "engine/Log.h"

namespace economy {

void AdMobAdNetwork::init() { engine::Log::Info("Init Admob"); }

void AdMobAdNetwork::loadAd() { engine::Log::Info("Loading AdMob"); }

void AdMobAdNetwork::OnAdLoaded() { engine::Log::Info("Admob ad loaded"); }

void AdMobAdNetwork::OnAdFailedToLoad(const std::string&) { controller.loadNextNetwork(); }

}  // namespace economy
