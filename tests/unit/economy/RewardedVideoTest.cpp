// The rewarded video on the client: the manager over the ad service's test double, the stand-in
// service (window and headless) with its server side, and the "Watch a video" button's claim.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/GoogleMobileAdsManager.h"
#include "economy/VideoRewardController.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "services/FakeAdService.h"
#include "services/StandInAdService.h"
#include "services/VideoRewardBackend.h"

namespace {

using economy::GoogleMobileAdsManager;
using economy::VideoRewardController;

// Gives the app and the three ad units distinct ids, so a test can tell from the id alone which
// unit was requested; the first test expects the rewarded ad to carry "video".
economy::AdSettings Settings() {
  economy::AdSettings s;
  s.appID = "app";
  s.bannerID = "banner";
  s.interstitialID = "interstitial";
  s.rewardBasedVideoID = "video";
  return s;
}

// Keeps what one asker hears: confirmations in `earned`, error messages in `failed`. The handlers
// capture `this`, so an Outcome has to stay in place for as long as the manager may still call
// them.
struct Outcome {
  std::vector<std::string> earned;
  std::vector<std::string> failed;
  GoogleMobileAdsManager::RewardHandlers Handlers() {
    return {[this](const std::string& c) { earned.push_back(c); },
            [this](const std::string& m) { failed.push_back(m); }};
  }
};

// A manager running over the fake service. The constructor body runs after every member
// initialiser, so the service, engine and clock exist although they are declared below it. The
// single frame lets the manager start, and tests then find the first video already requested and
// loaded.
struct Videos {
  Videos() {
    manager = e.CreateObject("GoogleMobileAdsManager")->AddComponent<GoogleMobileAdsManager>(service, Settings());
    clock.Frames(1);
  }
  // Ads are numbered in the order they were requested. `at` throws for an ad that was never
  // requested, so a wrong index fails the test instead of reading past the end.
  services::FakeAdService::Record& Video(size_t i) { return *service->rewardedAds.at(i); }
  std::shared_ptr<services::FakeAdService> service = std::make_shared<services::FakeAdService>();
  engine::Engine e;
  // Declared after the engine because members are initialised in declaration order and the clock
  // takes a reference to it.
  engine::VirtualClock clock{e};
  GoogleMobileAdsManager* manager = nullptr;
};

TEST(RewardedVideo, PaysOnlyAVideoWatchedToTheEndAndLoadsTheNextOnClose) {
  Videos v;
  ASSERT_EQ(v.service->rewardedAds.size(), 1u) << "requested at start-up";
  EXPECT_EQ(v.Video(0).adUnitId, "video");

  Outcome early;
  ASSERT_TRUE(v.manager->ShowAdmobRewardedVideo(early.Handlers()));
  EXPECT_FALSE(v.manager->ShowAdmobRewardedVideo(early.Handlers())) << "one video at a time";
  // The video is closed before its end, which is neither a reward nor a failure: both lists stay
  // empty.
  v.service->FinishVideo(false);
  EXPECT_TRUE(early.earned.empty());
  EXPECT_TRUE(early.failed.empty());
  ASSERT_EQ(v.service->rewardedAds.size(), 2u) << "the next one is loaded when one closes";

  Outcome watched;
  ASSERT_TRUE(v.manager->ShowAdmobRewardedVideo(watched.Handlers()));
  v.service->FinishVideo(true, "signed-1");
  EXPECT_EQ(watched.earned, std::vector<std::string>{"signed-1"});
  EXPECT_TRUE(early.earned.empty()) << "an earlier asker hears nothing of a later video";
  // Video 1 is the ad loaded when video 0 closed, so this shows that the second request was served
  // by the new ad and not by the used one.
  EXPECT_EQ(v.Video(1).shows, 1);

  v.manager->DestroyAds();
  EXPECT_FALSE(v.manager->ShowAdmobRewardedVideo(watched.Handlers()));
}

// Two passes: in the first the load is held and never answers, in the second it fails with "No
// fill". In both the manager has to refuse the show without touching the ad.
TEST(RewardedVideo, NoVideoToShowWhileLoadingOrAfterAFailedLoad) {
  for (bool fail : {false, true}) {
    engine::Engine e;
    auto service = std::make_shared<services::FakeAdService>();
    service->holdLoads = !fail;
    if (fail) service->failLoadsWith = "No fill";
    auto* manager = e.CreateObject("Ads")->AddComponent<GoogleMobileAdsManager>(service, Settings());
    // A temporary clock is enough here, since one frame starts the manager and no later time is
    // needed.
    engine::VirtualClock(e).Frames(1);
    Outcome o;
    EXPECT_FALSE(manager->ShowAdmobRewardedVideo(o.Handlers())) << fail;
    EXPECT_EQ(service->rewardedAds.at(0)->shows, 0);
  }
}

/// The stand-in's server side, answered when the test says.
struct RewardServer : services::AdRewardServer {
  // Keeps both callbacks without answering, so a test can look at the state between the end of the
  // video and the server's reply. A second request would replace the callbacks of the first.
  void ConfirmReward(std::function<void(const std::string&)> ok,
                     std::function<void(const std::string&)> fail) override {
    ++asked;
    pendingOk = std::move(ok);
    pendingFail = std::move(fail);
  }
  int asked = 0;
  std::function<void(const std::string&)> pendingOk, pendingFail;
};

/// A window that plays the video until the test closes it.
struct VideoScreen : services::AdPresenter {
  void ShowInterstitial(std::function<void()>) override {}
  void HideInterstitial() override {}
  void ShowRewardedVideo(double s, std::function<void(bool)> whenClosed) override {
    seconds = s;
    closed = std::move(whenClosed);
  }
  // Dropping the callback means that a Close after hiding does nothing.
  void HideRewardedVideo() override { closed = nullptr; }
  void ShowBanner(services::AdPosition, services::AdSize) override {}
  void HideBanner() override {}
  // The callback is moved out and the member cleared before the call, because closing a video may
  // lead to another being shown, which stores a new callback in `closed`. Clearing it afterwards
  // would lose that one.
  void Close(bool completed) {
    auto c = std::move(closed);
    closed = nullptr;
    if (c) c(completed);
  }
  double seconds = 0;
  std::function<void(bool)> closed;
};

TEST(RewardedVideoStandIn, AWatchedVideoAsksItsServerForTheConfirmation) {
  // The server and the screen are declared before the service and the engine, so they are
  // destroyed after them and the raw pointers set below stay valid throughout.
  RewardServer server;
  VideoScreen screen;
  auto service = std::make_shared<services::StandInAdService>();
  service->rewardServer = &server;
  service->presenter = &screen;
  engine::Engine e;
  auto* manager = e.CreateObject("Ads")->AddComponent<GoogleMobileAdsManager>(service);
  engine::VirtualClock(e).Frames(1);

  Outcome skipped;
  ASSERT_TRUE(manager->ShowAdmobRewardedVideo(skipped.Handlers()));
  EXPECT_EQ(screen.seconds, services::StandInAdService::kVideoSeconds);
  screen.Close(false);
  EXPECT_EQ(server.asked, 0) << "a video closed early is not confirmed";

  Outcome watched;
  ASSERT_TRUE(manager->ShowAdmobRewardedVideo(watched.Handlers()));
  // Closing asks the server but brings no answer yet, so the readiness check below has to come
  // before `pendingOk`.
  screen.Close(true);
  ASSERT_EQ(server.asked, 1);
  EXPECT_TRUE(manager->RewardedVideoReady()) << "the next video loaded at the close, before the answer";
  server.pendingOk("signed");
  EXPECT_EQ(watched.earned, std::vector<std::string>{"signed"});

  // Headless, the video plays to its end at once; without a server there is no reward.
  auto headless = std::make_shared<services::StandInAdService>();
  // No manager is involved in this part, so the test itself initialises the service, creates the
  // ad, loads it and shows it, in that order.
  headless->Initialize("app");
  auto video = headless->CreateRewardedAd(economy::AdSettings::FromBuild().rewardBasedVideoID);
  std::vector<std::string> failures;
  video->OnRewardFailed = [&](const std::string& m) { failures.push_back(m); };
  video->LoadAd({});
  ASSERT_TRUE(video->IsLoaded());
  video->Show();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("not reachable"), std::string::npos);
}

// With no presenter the video ends inside Show, so the server has been asked by the time Show
// returns. The ad is then freed while the server still holds the callback, and calling it must not
// reach the reward handler.
TEST(RewardedVideoStandIn, AConfirmationAfterTheVideoWasFreedIsDropped) {
  RewardServer server;
  auto service = std::make_shared<services::StandInAdService>();
  service->rewardServer = &server;
  service->Initialize("app");
  auto video = service->CreateRewardedAd(economy::AdSettings::FromBuild().rewardBasedVideoID);
  int earned = 0;
  video->OnUserEarnedReward = [&](const std::string&) { ++earned; };
  video->LoadAd({});
  video->Show();
  ASSERT_EQ(server.asked, 1);
  video.reset();
  server.pendingOk("late");
  EXPECT_EQ(earned, 0);
}

/// The server's payment, answered when the test says.
struct Payments : services::VideoRewardBackend {
  // Records the claim and holds both answers until the test picks one; a later claim replaces the
  // answers of an earlier one.
  void ClaimVideoReward(const std::string& confirmation, Paid ok, Refused fail) override {
    claims.push_back(confirmation);
    pendingOk = std::move(ok);
    pendingFail = std::move(fail);
  }
  std::vector<std::string> claims;
  Paid pendingOk;
  Refused pendingFail;
};

// The button's controller on the same engine as the manager. Server values it passes on are
// collected in `taken`, and its messages are read through Notice.
struct Button {
  Button() {
    controller = v.e.CreateObject("WatchVideo")->AddComponent<VideoRewardController>();
    controller->notice = v.e.CreateObject("Notice")->AddComponent<engine::Text>();
    controller->backend = &payments;
    controller->takeServerValues = [this](const services::UserData& values) { taken.push_back(values); };
  }
  const std::string& Notice() const { return controller->notice->text; }
  Videos v;
  Payments payments;
  VideoRewardController* controller = nullptr;
  std::vector<services::UserData> taken;
};

TEST(WatchAVideo, TheServerPaysAgainstTheConfirmationAndTheButtonSaysSo) {
  Button b;
  b.controller->Watch();
  EXPECT_EQ(b.Notice(), VideoRewardController::kWatching);
  b.v.service->FinishVideo(true, "signed-1");
  ASSERT_EQ(b.payments.claims, std::vector<std::string>{"signed-1"});
  // The server answers with the new balance, 4, which is passed on as it is; the notice names the
  // 2 coins gained instead of that total.
  b.payments.pendingOk({{"Coins", "4"}});
  ASSERT_EQ(b.taken.size(), 1u);
  EXPECT_EQ(b.taken[0].at("Coins"), "4");
  EXPECT_EQ(b.Notice(), "+2 coins for the video.");

  b.controller->Watch();
  b.v.service->FinishVideo(true, "signed-2");
  // The server's wording is shown unchanged, and no values are passed on, so `taken` keeps its one
  // entry.
  b.payments.pendingFail("You watched today's 10 videos. Come back tomorrow for more.");
  EXPECT_EQ(b.Notice(), "You watched today's 10 videos. Come back tomorrow for more.");
  EXPECT_EQ(b.taken.size(), 1u);

  b.controller->Watch();
  b.v.service->FinishVideo(false);
  EXPECT_EQ(b.payments.claims.size(), 2u) << "a skipped video claims nothing";
}

TEST(WatchAVideo, SaysWhyThereIsNoVideo) {
  Button b;
  // Set after the first video has loaded, so the first Watch can still show it. The load that
  // follows its close is held, which leaves the second Watch without a video.
  b.v.service->holdLoads = true;
  b.controller->Watch();
  b.v.service->FinishVideo(true);  // uses up the loaded one
  b.controller->Watch();
  EXPECT_EQ(b.Notice(), VideoRewardController::kNoVideo);
  // There is still no loaded video at this point, so the notice also shows that a missing backend
  // is reported ahead of a missing video.
  b.controller->backend = nullptr;  // no signed-in session
  b.controller->Watch();
  EXPECT_EQ(b.Notice(), VideoRewardController::kNoServer);
}

// The claim is already under way when the button's object is destroyed, and a frame passes before
// the answer comes. The coins were paid by the server, so the values must still be handed on.
TEST(WatchAVideo, APaymentAfterTheButtonWentStillReachesTheProfile) {
  Button b;
  b.controller->Watch();
  b.v.service->FinishVideo(true, "signed");
  b.v.e.Destroy(b.controller->gameObject());
  b.v.clock.Frames(1);
  b.payments.pendingOk({{"Coins", "9"}});
  ASSERT_EQ(b.taken.size(), 1u);
}

}  // namespace
