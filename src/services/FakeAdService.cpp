/*
 * Plays the ad service for tests, without a network or a screen. Every Create call makes a record
 * that the service's list and the ad object share, so a test can still read it after the ad is
 * freed. The record also points back at the live ad, and the events are delivered through that ad.
 * A load goes from LoadAd to Load, which answers it at once or holds it until AnswerLoads.
 */
#include "services/FakeAdService.h"

namespace services {

namespace {

class FakeBanner : public BannerView {
 public:
  FakeBanner(FakeAdService& service, std::shared_ptr<FakeAdService::Record> record)
      : service(service), record(std::move(record)) {
    this->record->banner = this;
  }
  // Clearing the pointer tells AnswerLoads that this ad's events are gone, so a load still held
  // for it is dropped.
  ~FakeBanner() override { record->banner = nullptr; }
  void LoadAd(const AdRequest&) override {
    if (record->destroyed) return;
    ++record->loadRequests;
    service.Load(record, events);
  }
  // Records every Show, loaded or not, so a test sees a banner shown before it loaded.
  void Show() override {
    if (!record->destroyed) record->visible = true;
  }
  void Hide() override { record->visible = false; }
  void Destroy() override {
    record->visible = false;
    record->destroyed = true;
  }

 private:
  FakeAdService& service;
  std::shared_ptr<FakeAdService::Record> record;
};

/// A full-screen ad (the interstitial or the rewarded video): both load, show and close alike;
/// `Slot` is where the record names the live ad.
template <class Base, Base* FakeAdService::Record::*Slot>
class FakeFullScreen : public Base {
 public:
  // Slot picks the record's field at compile time: a FakeInterstitial writes itself to
  // `interstitial`, a FakeRewarded to `rewarded`.
  FakeFullScreen(FakeAdService& service, std::shared_ptr<FakeAdService::Record> record)
      : service(service), record(std::move(record)) {
    (*this->record).*Slot = this;
  }
  ~FakeFullScreen() override { (*record).*Slot = nullptr; }
  void LoadAd(const AdRequest&) override {
    if (record->destroyed) return;
    ++record->loadRequests;
    // `events` sits in a base that depends on the template parameter, so the name is found only
    // through `this->`.
    service.Load(record, this->events);
  }
  bool IsLoaded() const override { return record->loaded && !record->destroyed; }
  // Showing uses up the load: a second Show does nothing until another LoadAd succeeds, and
  // `shows` stays at 1. The record is updated before the handler runs, so the handler sees the ad
  // as shown.
  void Show() override {
    if (!IsLoaded() || record->visible) return;
    record->loaded = false;
    record->visible = true;
    ++record->shows;
    if (this->events.OnAdOpening) this->events.OnAdOpening();
  }
  // Raises no OnAdClosed. As the ad is no longer visible, CloseInterstitial and FinishVideo pass
  // it over too.
  void Destroy() override {
    record->visible = false;
    record->destroyed = true;
  }

 private:
  FakeAdService& service;
  std::shared_ptr<FakeAdService::Record> record;
};

using FakeInterstitial = FakeFullScreen<InterstitialAd, &FakeAdService::Record::interstitial>;
using FakeRewarded = FakeFullScreen<RewardedAd, &FakeAdService::Record::rewarded>;

}  // namespace

void FakeAdService::Initialize(const std::string&) {
  // Counted before the throw, so failed starts are included.
  ++initializeCalls;
  if (throwOnInitialize) throw std::runtime_error("ad service unavailable");
}

std::unique_ptr<BannerView> FakeAdService::CreateBanner(const std::string& adUnitId, AdSize, AdPosition position) {
  auto record = std::make_shared<Record>();
  record->adUnitId = adUnitId;
  record->position = position;
  banners.push_back(record);
  return std::make_unique<FakeBanner>(*this, record);
}

std::unique_ptr<InterstitialAd> FakeAdService::CreateInterstitial(const std::string& adUnitId) {
  auto record = std::make_shared<Record>();
  record->adUnitId = adUnitId;
  interstitials.push_back(record);
  return std::make_unique<FakeInterstitial>(*this, record);
}

std::unique_ptr<RewardedAd> FakeAdService::CreateRewardedAd(const std::string& adUnitId) {
  auto record = std::make_shared<Record>();
  record->adUnitId = adUnitId;
  rewardedAds.push_back(record);
  return std::make_unique<FakeRewarded>(*this, record);
}

void FakeAdService::FinishVideo(bool watched, const std::string& confirmation) {
  for (auto& record : rewardedAds) {
    if (!record->visible || !record->rewarded) continue;
    record->visible = false;
    RewardedAd* ad = record->rewarded;
    if (watched && ad->OnUserEarnedReward) ad->OnUserEarnedReward(confirmation);
    // The reward handler may have freed the ad, which nulls `record->rewarded`; hence the second
    // look before `ad` is used again. A video closed early comes straight here and raises only
    // OnAdClosed.
    if (record->rewarded && ad->events.OnAdClosed) ad->events.OnAdClosed();
    return;
  }
}

void FakeAdService::Load(const std::shared_ptr<Record>& record, AdEvents& events) {
  if (holdLoads)
    held.push_back({record, &events});
  else
    Answer(*record, events);
}

// A failure leaves `loaded` as it was and reports only the message.
void FakeAdService::Answer(Record& record, AdEvents& events) {
  if (!failLoadsWith.empty()) {
    if (events.OnAdFailedToLoad) events.OnAdFailedToLoad(failLoadsWith);
    return;
  }
  record.loaded = true;
  if (record.banner) record.visible = true;  // banners appear as soon as they load
  if (events.OnAdLoaded) events.OnAdLoaded();
}

void FakeAdService::AnswerLoads() {
  // The list is taken out first, so a handler that asks for another load while `holdLoads` is set
  // adds to the next round, not to the list being walked.
  auto answers = std::move(held);
  held.clear();
  for (auto& h : answers)
    if (auto record = h.record.lock();
        record && !record->destroyed && (record->banner || record->interstitial || record->rewarded))
      Answer(*record, *h.events);
}

void FakeAdService::CloseInterstitial() {
  for (auto& record : interstitials) {
    if (!record->visible || !record->interstitial) continue;
    record->visible = false;
    if (auto& closed = record->interstitial->events.OnAdClosed) closed();
    // Leaves right after the handler, so the loop never goes on over a list to which the handler
    // added an ad.
    return;
  }
}

}  // namespace services
