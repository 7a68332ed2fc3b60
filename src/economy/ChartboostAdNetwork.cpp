/*
 * Logs start-up and load requests and the reported start-up result, and answers a failed
 * interstitial load by having the controller load the next network; the error text goes unused.
 */
#include "economy/ChartboostAdNetwork.h"

#include "economy/AdsController.h"
#include "engine/Log.h"

namespace economy {

void ChartboostAdNetwork::init() { engine::Log::Info("Init Chartboost"); }

void ChartboostAdNetwork::loadAd() { engine::Log::Info("Loading Chartboost"); }

void ChartboostAdNetwork::didInitialize(bool status) {
  engine::Log::Info(std::string("didInitialize: ") + (status ? "True" : "False"));
}

void ChartboostAdNetwork::didFailToLoadInterstitial(const std::string&) { controller.loadNextNetwork(); }

}  // namespace economy
