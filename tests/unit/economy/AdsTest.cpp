// Ads: the mediation front's priorities, locations, switches and fallbacks; the banner and
// interstitial manager over the ad service's test double; the window's stand-in service.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/AdMobAdNetwork.h"
#include "economy/AdsController.h"
#include "economy/ChartboostAdNetwork.h"
#include "economy/GoogleMobileAdsManager.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "services/FakeAdService.h"
#include "services/StandInAdService.h"
#include "state/GameManager.h"

namespace {

using economy::AdLocation;
using economy::AdsController;
using economy::DisplayType;
using economy::GoogleMobileAdsManager;
using state::GameManager;

/// Collects the log lines while it lives.
class LogLines {
 public:
  LogLines() {
    // The sink captures this object, so it must stay at one address while it is installed. SetSink
    // hands back the sink it replaces, which the destructor puts in place again.
    previous = engine::Log::SetSink([this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~LogLines() { engine::Log::SetSink(previous); }
  int Count(const std::string& line) const {
    int n = 0;
    // Compares whole lines: a message with anything added before or after is not counted.
    for (const auto& l : lines) n += l == line;
    return n;
  }
  /// The adapters' load requests, in order ("AdMob", "Chartboost").
  std::vector<std::string> Loads() const {
    // Reads the adapters' requests from their exact log texts, so a change of wording there makes
    // this list come out empty.
    std::vector<std::string> loads;
    for (const auto& l : lines)
      if (l == "Loading AdMob")
        loads.push_back("AdMob");
      else if (l == "Loading Chartboost")
        loads.push_back("Chartboost");
    return loads;
  }
  std::vector<std::string> lines;

 private:
  engine::Log::Sink previous;
};

/// A started mediation front with the default orders 1;2;3.
struct Mediation {
  // Runs after the members are built, so the log sink is already in place when the component
  // starts and its start-up lines are caught.
  Mediation() { controller = e.CreateObject("Ads")->AddComponent<AdsController>(); }
  /// The priorities by adapter name ("-" where a priority has no adapter).
  std::vector<std::string> Priorities() const {
    std::vector<std::string> names;
    // Tells just AdMob apart by type; any other adapter present is reported as Chartboost.
    for (auto* n : controller->networks)
      names.push_back(!n ? "-" : dynamic_cast<economy::AdMobAdNetwork*>(n) ? "AdMob" : "Chartboost");
    return names;
  }
  void AdMobFails() {
    // Goes through networksInit, whose order is fixed by network (1 AdMob, 2 Chartboost), and not
    // through networks, which the configuration reorders. The cast to a reference throws if
    // another adapter stands there.
    dynamic_cast<economy::AdMobAdNetwork&>(*controller->networksInit[1]).OnAdFailedToLoad("no fill");
  }
  void ChartboostFails() {
    dynamic_cast<economy::ChartboostAdNetwork&>(*controller->networksInit[2]).didFailToLoadInterstitial("no fill");
  }
  // Declared before the engine, so it is destroyed after it and still collects what the engine's
  // end logs.
  LogLines log;
  engine::Engine e;
  AdsController* controller = nullptr;
};

TEST(AdsMediation, StartsTheAdaptersAndRegistersOnce) {
  Mediation m;
  EXPECT_EQ(m.log.Count("Init Admob"), 1);
  EXPECT_EQ(m.log.Count("Init Chartboost"), 1);
  EXPECT_EQ(m.log.Count("Parsing mediation networks"), 1);
  EXPECT_EQ(GameManager::Instance().adsController, m.controller);
  EXPECT_EQ(m.Priorities(), (std::vector<std::string>{"-", "AdMob", "Chartboost"}));

  auto* second = m.e.CreateObject("Ads2")->AddComponent<AdsController>();
  EXPECT_TRUE(second->duplicate());
  EXPECT_EQ(m.log.Count("Init Admob"), 1) << "a duplicate starts no adapters";
  m.e.scenes().Register("Other", [](engine::Engine&) {});
  m.e.scenes().LoadScene("Other");
  // Lets the scene load take effect and the duplicate's object go away before the checks.
  engine::VirtualClock(m.e).Frames(2);
  EXPECT_EQ(AdsController::Instance(), m.controller) << "kept across a scene load";
  EXPECT_EQ(m.e.Find("Ads2"), nullptr);
  EXPECT_EQ(m.log.Count("InterstitialAdTest was destroyed!"), 0) << "the duplicate's end is not the front's";
}

TEST(AdsMediation, TheConfigurationOrdersTheNetworks) {
  struct Case {
    const char* config;
    std::vector<std::string> priorities;
    int activeNetworks;
    bool error;
  };
  // Each part belongs to one network in a fixed order (the one without an adapter, AdMob,
  // Chartboost) and gives its priority from 1, with 0 for off. "3;2;1" thus puts Chartboost first,
  // AdMob second and the empty one third. In "2;x;1" the first part writes the empty network over
  // AdMob in slot 2, then parsing stops, so Chartboost keeps slot 3 and the count of active
  // networks stays 3.
  const Case cases[] = {
      {"1;2;3", {"-", "AdMob", "Chartboost"}, 3, false},
      {"3;2;1", {"Chartboost", "AdMob", "-"}, 3, false},
      {"1;0;2", {"-", "Chartboost", "-"}, 2, false},  // AdMob off: the last slot is emptied
      {"0;1;2", {"AdMob", "Chartboost", "-"}, 2, false},
      {" 2 ; 1 ;0", {"AdMob", "-", "-"}, 2, false},
      {"0;0;0", {"-", "-", "-"}, 0, false},
      {"2;1", {"-", "AdMob", "Chartboost"}, 3, false},  // wrong count: left as at start
      {"1;2;3;4", {"-", "AdMob", "Chartboost"}, 3, false},
      {"2;x;1", {"-", "-", "Chartboost"}, 3, true},  // the parts before the error stay
      {"1;2.5;3", {"-", "AdMob", "Chartboost"}, 3, true},
      {"1;4;2", {"-", "AdMob", "Chartboost"}, 3, true},  // no fourth priority to put it in
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    Mediation m;
    m.controller->parseStringAndSortNetworks(c.config);
    EXPECT_EQ(m.Priorities(), c.priorities);
    EXPECT_EQ(m.controller->activeNetworks, c.activeNetworks);
    bool logged = false;
    // Looks at the start of the line only, because the error's details follow the heading.
    for (const auto& l : m.log.lines) logged |= l.rfind("Error parsing configuration file:\n", 0) == 0;
    EXPECT_EQ(logged, c.error);
    // One line comes from the start-up parse and one from the call above; the line appears even
    // for a string that is then rejected.
    EXPECT_EQ(m.log.Count("Parsing mediation networks"), 2);
  }
}

TEST(AdsMediation, EachLocationLoadsOnlyWithItsSwitchOn) {
  struct Case {
    AdLocation location;
    // A pointer to member lets one loop flip a different switch for each location.
    bool AdsController::*toggle;
  };
  const Case cases[] = {
      {AdLocation::GameStart, &AdsController::ShowAdOnMenuScene},
      {AdLocation::GameOver, &AdsController::ShowAdOnGameOver},
      {AdLocation::LevelComplete, &AdsController::ShowAdOnLevelFinish},
      {AdLocation::Pause, &AdsController::ShowAdOnPause},
      {AdLocation::FacebookFriends, &AdsController::ShowAdOnFacebookFriends},
      {AdLocation::GameFinishWindow, &AdsController::ShowAdOnGameFinishWindow},
      {AdLocation::StoreWindow, &AdsController::ShowAdOnStoreWindow},
      {AdLocation::GamePropertiesWindow, &AdsController::ShowAdOnGamePropertiesWindow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.location));
    Mediation m;
    // With every other switch on, a location wired to the wrong switch would still load and fail
    // the check below.
    for (const auto& other : cases) m.controller->*other.toggle = true;
    m.controller->*c.toggle = false;
    m.controller->loadAd(c.location);
    EXPECT_TRUE(m.log.Loads().empty()) << "switched off";
    m.controller->*c.toggle = true;
    m.controller->loadAd(c.location);
    // The first priority (Audience Network) has no adapter, so the ad goes to the next one.
    EXPECT_EQ(m.log.Loads(), std::vector<std::string>{"AdMob"});
    // The empty first slot counts as an attempt and AdMob is the second; the call made while
    // switched off added none.
    EXPECT_EQ(m.controller->displayCount, 2);
  }
}

TEST(AdsMediation, TheFirstMenuLoadIsSkippedWhenAsked) {
  Mediation m;
  // Affects one call: the first menu load is dropped, the second goes through.
  m.controller->loadAdInMenuAfterStart = false;
  m.controller->loadAd(AdLocation::GameStart);
  EXPECT_EQ(m.log.Count("Skip AD on game start"), 1);
  EXPECT_TRUE(m.log.Loads().empty());
  m.controller->loadAd(AdLocation::GameStart);
  EXPECT_EQ(m.log.Count("Load AD Game start"), 1);
  EXPECT_EQ(m.log.Loads().size(), 1u);
}

TEST(AdsMediation, RemovedAdsStopEveryLocation) {
  for (int removed : {1, -1, 0}) {
    SCOPED_TRACE(removed);
    Mediation m;
    // For 0 the key is left unset, which stands for a player who has not removed ads; both 1 and
    // -1 count as removed.
    if (removed != 0) m.e.prefs().SetInt("UserRemovedAds", removed);
    auto* c = m.controller;
    // The menu and store switches are not set here: they are on by default, which the eight loads
    // expected below rely on.
    c->ShowAdOnGameOver = c->ShowAdOnLevelFinish = c->ShowAdOnPause = c->ShowAdOnFacebookFriends =
        c->ShowAdOnGameFinishWindow = c->ShowAdOnGamePropertiesWindow = true;
    // Relies on the eight locations being numbered 0 to 7 without gaps.
    for (int l = 0; l <= 7; ++l) c->loadAd(static_cast<AdLocation>(l));
    EXPECT_EQ(m.log.Loads().size(), removed == 0 ? 8u : 0u);
  }
}

TEST(AdsMediation, FailuresMoveOnCyclicallyAndGiveUpAfterEveryActiveNetwork) {
  for (auto type : {DisplayType::FALLBACK, DisplayType::SEQUENCE}) {
    SCOPED_TRACE(static_cast<int>(type));
    Mediation m;
    m.controller->displayType = type;
    m.controller->loadAd(AdLocation::GameStart);
    // The empty first slot was attempt one and AdMob attempt two; this failure starts attempt
    // three, Chartboost, whose own failure uses up the limit of three.
    m.AdMobFails();
    m.ChartboostFails();
    EXPECT_EQ(m.log.Loads(), (std::vector<std::string>{"AdMob", "Chartboost"}));
    m.AdMobFails();  // a late failure after giving up asks nobody
    EXPECT_EQ(m.log.Loads().size(), 2u) << "three attempts for three active networks";

    // Clears the earlier requests so that the lists below show where the second round begins.
    m.log.lines.clear();
    m.controller->loadAd(AdLocation::GameStart);
    if (type == DisplayType::FALLBACK) {
      EXPECT_EQ(m.log.Loads(), std::vector<std::string>{"AdMob"}) << "starts again at the first priority";
    } else {
      EXPECT_EQ(m.log.Loads(), std::vector<std::string>{"Chartboost"}) << "goes on with the network reached last";
      // Here Chartboost is attempt one, the empty slot two and AdMob three, so the limit still
      // leaves room for the wrap.
      m.ChartboostFails();  // past the end and round to the first priority that has an adapter
      EXPECT_EQ(m.log.Loads(), (std::vector<std::string>{"Chartboost", "AdMob"}));
    }
  }
}

TEST(AdsMediation, WithFewerActiveNetworksTheCycleIsShorter) {
  Mediation m;
  m.controller->parseStringAndSortNetworks("1;0;2");  // [-, Chartboost], two active
  m.controller->loadAd(AdLocation::GameStart);
  // The empty slot and Chartboost were the two attempts allowed, so this failure does not wrap
  // round to another request.
  m.ChartboostFails();
  EXPECT_EQ(m.log.Loads(), std::vector<std::string>{"Chartboost"});
}

TEST(AdsMediation, WithEveryNetworkOffNothingIsAsked) {
  Mediation m;
  m.controller->parseStringAndSortNetworks("0;0;0");
  m.controller->loadAd(AdLocation::GameStart);
  // Also asks for the next network directly: with no active network the search must end instead of
  // circling through empty slots.
  m.controller->loadNextNetwork();
  EXPECT_TRUE(m.log.Loads().empty());
}

/// The manager over the ad service's test double, started on the first frame.
struct Ads {
  explicit Ads(bool online = true) {
    // Set before the manager exists, so its start-up already sees this connection state.
    e.platform().reachable = online;
    manager = e.CreateObject("GoogleMobileAdsManager")->AddComponent<GoogleMobileAdsManager>(service, Settings());
  }
  static economy::AdSettings Settings() {
    economy::AdSettings s;
    s.appID = "app";
    s.bannerID = "banner";
    s.interstitialID = "interstitial";
    return s;
  }
  // Separate from the constructor so that a test can first set how the service answers; the
  // manager makes its requests during this frame.
  void Start() { clock.Frames(1); }
  // Uses at(), so a banner that was never requested throws instead of reading past the end.
  services::FakeAdService::Record& Banner() { return *service->banners.at(0); }
  services::FakeAdService::Record& Interstitial(size_t i = 0) { return *service->interstitials.at(i); }
  // Declared before the engine, so the records the tests read are there before the manager is and
  // the fixture's own hold on the service ends after the engine's.
  std::shared_ptr<services::FakeAdService> service = std::make_shared<services::FakeAdService>();
  engine::Engine e;
  engine::VirtualClock clock{e};
  GoogleMobileAdsManager* manager = nullptr;
};

TEST(AdsBanner, LoadsAtStartAndStaysHiddenUntilAScreenAsks) {
  Ads ads;
  // Keeps requests pending until AnswerLoads, which makes the time between request and load
  // visible to the test.
  ads.service->holdLoads = true;
  ads.Start();
  ASSERT_EQ(ads.service->banners.size(), 1u);
  EXPECT_EQ(ads.Banner().adUnitId, "banner");
  EXPECT_EQ(ads.Banner().position, ads.manager->bannerSmallPosition);
  ads.manager->ShowSmallAdmobBanner();
  EXPECT_FALSE(ads.Banner().visible) << "nothing to show before the first load";

  ads.service->AnswerLoads();
  EXPECT_TRUE(ads.Banner().loaded);
  EXPECT_FALSE(ads.Banner().visible) << "hidden at once on its first load";
  EXPECT_TRUE(ads.manager->SmallBannerOnceLoaded);
  ads.manager->ShowSmallAdmobBanner();
  EXPECT_TRUE(ads.Banner().visible);
  ads.manager->HideSmallAdmobBanner();
  EXPECT_FALSE(ads.Banner().visible);

  ads.manager->CheckInternetAndRequestForBannersIfNotRequestedBefore();
  EXPECT_EQ(ads.service->banners.size(), 1u) << "a loaded banner is not requested again";
  EXPECT_EQ(ads.service->initializeCalls, 1);
  // Destroying the banner also resets the loaded flag, and that flag is what lets the next check
  // request a second one.
  ads.manager->DestroySmallBanner();
  EXPECT_TRUE(ads.Banner().destroyed);
  EXPECT_FALSE(ads.manager->SmallBannerOnceLoaded);
  ads.manager->CheckInternetAndRequestForBannersIfNotRequestedBefore();
  EXPECT_EQ(ads.service->banners.size(), 2u) << "after destroying it, a new one may be requested";
}

TEST(AdsInterstitial, ShownOnlyWhenLoadedAndRequestedAnewWhenClosed) {
  Ads ads;
  ads.service->holdLoads = true;
  ads.Start();
  ASSERT_EQ(ads.service->interstitials.size(), 1u);
  EXPECT_EQ(ads.Interstitial().adUnitId, "interstitial");
  EXPECT_EQ(GameManager::Instance().ads, ads.manager) << "the table's interstitial";
  GameManager::Instance().ads->ShowInterstitial();
  EXPECT_EQ(ads.Interstitial().shows, 0) << "not loaded yet";

  ads.service->AnswerLoads();
  GameManager::Instance().ads->ShowInterstitial();
  // The second call finds the ad already on the screen and must neither show it again nor request
  // another.
  GameManager::Instance().ads->ShowInterstitial();
  EXPECT_EQ(ads.Interstitial().shows, 1);
  EXPECT_EQ(ads.service->interstitials.size(), 1u) << "nothing new while it is on the screen";

  // From here loads are answered at once, so the replacement requested on closing is ready without
  // AnswerLoads.
  ads.service->holdLoads = false;
  ads.service->CloseInterstitial();
  ASSERT_EQ(ads.service->interstitials.size(), 2u);
  EXPECT_TRUE(ads.Interstitial(1).loaded);
  ads.manager->ShowInterstitial();
  EXPECT_EQ(ads.Interstitial(1).shows, 1) << "the next match's results show the new one";
  ads.service->CloseInterstitial();
  EXPECT_EQ(ads.service->interstitials.size(), 3u);

  ads.manager->DestroyAds();
  EXPECT_TRUE(ads.Interstitial(2).destroyed);
  // The manager must have dropped its destroyed ad: a call that comes late shows nothing.
  ads.manager->ShowInterstitial();
  EXPECT_EQ(ads.Interstitial(2).shows, 0);
}

TEST(AdsInterstitial, AFailedLoadIsNotRetriedAndAServiceErrorIsSwallowed) {
  Ads ads;
  ads.service->failLoadsWith = "No fill";
  // Initialization throws as well, yet the manager marks itself initialized and still requests its
  // interstitial once.
  ads.service->throwOnInitialize = true;
  ads.Start();
  EXPECT_TRUE(ads.manager->IsAdsInitaize);
  ads.manager->ShowInterstitial();
  // Gives a delayed retry time to happen; the single request counted below shows there is none.
  ads.clock.Advance(5);
  ASSERT_EQ(ads.service->interstitials.size(), 1u);
  EXPECT_EQ(ads.Interstitial().loadRequests, 1);
  EXPECT_EQ(ads.Interstitial().shows, 0);
  EXPECT_FALSE(ads.manager->SmallBannerOnceLoaded);
}

TEST(AdsStartUp, WithoutInternetNothingIsRequested) {
  Ads ads(false);
  ads.Start();
  ads.manager->ShowInterstitial();
  ads.manager->ShowSmallAdmobBanner();
  // Time passes with the connection still down, so a request made later than the first frame would
  // be noticed too.
  ads.clock.Advance(2);
  EXPECT_EQ(ads.service->initializeCalls, 0);
  EXPECT_TRUE(ads.service->banners.empty());
  EXPECT_TRUE(ads.service->interstitials.empty());
  EXPECT_FALSE(ads.manager->IsAdsInitaize);
}

TEST(AdsStartUp, OneManagerForTheRunAcrossScenes) {
  Ads ads;
  ads.Start();
  // Shares the first manager's service, so a request by the duplicate would show up in the same
  // counts.
  auto* second = ads.e.CreateObject("Second")->AddComponent<GoogleMobileAdsManager>(ads.service, Ads::Settings());
  EXPECT_TRUE(second->duplicate());  // (it is gone after the next frame: no use of it after that)
  ads.e.scenes().Register("Other", [](engine::Engine&) {});
  ads.e.scenes().LoadScene("Other");
  ads.clock.Frames(2);
  EXPECT_EQ(ads.e.Find("Second"), nullptr);
  EXPECT_EQ(GoogleMobileAdsManager::Instance(), ads.manager);
  EXPECT_EQ(GameManager::Instance().ads, ads.manager);
  EXPECT_EQ(ads.service->initializeCalls, 1);
  EXPECT_EQ(ads.service->interstitials.size(), 1u) << "the duplicate requested nothing";
}

/// What the window would draw.
struct Screen : services::AdPresenter {
  void ShowInterstitial(std::function<void()> whenClosed) override {
    // Keeps the callback instead of calling it: the ad counts as open until TapClose or
    // HideInterstitial.
    closed = std::move(whenClosed);
    ++interstitialsShown;
  }
  void HideInterstitial() override { closed = nullptr; }
  void ShowRewardedVideo(double, std::function<void(bool)>) override {}
  void HideRewardedVideo() override {}
  void ShowBanner(services::AdPosition, services::AdSize) override { banner = true; }
  void HideBanner() override { banner = false; }
  void TapClose() {
    // Takes the callback out and empties the member before calling it. The callback may lead to a
    // new ad that stores its own callback here, and clearing afterwards would wipe that one. The
    // explicit nullptr is needed because a moved-from function has no specified content.
    auto c = std::move(closed);
    closed = nullptr;
    if (c) c();
  }
  std::function<void()> closed;
  int interstitialsShown = 0;
  bool banner = false;
};

TEST(AdsStandIn, DrawsTheAdsInAWindowAndServesNoneHeadless) {
  // Declared before the service and the engine, since the service holds a plain pointer to it and
  // the manager still calls it while being destroyed.
  Screen screen;
  auto windowed = std::make_shared<services::StandInAdService>();
  windowed->presenter = &screen;
  {
    // Lives in an inner scope so that the manager is destroyed before the checks that follow the
    // block.
    engine::Engine e;
    auto* manager = e.CreateObject("Ads")->AddComponent<GoogleMobileAdsManager>(windowed);
    engine::VirtualClock(e).Frames(1);
    EXPECT_TRUE(manager->SmallBannerOnceLoaded);
    EXPECT_FALSE(screen.banner);
    manager->ShowSmallAdmobBanner();
    EXPECT_TRUE(screen.banner);
    // Each close must bring in a fresh ad, otherwise the second round would have nothing to show.
    for (int match = 1; match <= 2; ++match) {
      manager->ShowInterstitial();
      EXPECT_EQ(screen.interstitialsShown, match);
      screen.TapClose();
    }
    // This third ad is left open on purpose, so the end of the scope has something to take off the
    // screen.
    manager->ShowInterstitial();
    EXPECT_EQ(screen.interstitialsShown, 3);
  }
  EXPECT_FALSE(screen.closed) << "the manager's end takes the ad off the screen";
  EXPECT_FALSE(screen.banner);

  // No presenter is set, and that is what makes the service headless.
  auto headless = std::make_shared<services::StandInAdService>();
  engine::Engine e;
  auto* manager = e.CreateObject("Ads")->AddComponent<GoogleMobileAdsManager>(headless);
  engine::VirtualClock(e).Frames(1);
  manager->ShowInterstitial();
  EXPECT_FALSE(manager->SmallBannerOnceLoaded);
  // Initialization succeeds without a window; it is the individual loads that are refused.
  EXPECT_TRUE(headless->initialized);
  // Uses the build's own id, so the refusal is about the missing window; a malformed id gets a
  // different reason, as the next check shows.
  EXPECT_EQ(headless->RefusalFor(economy::AdSettings::FromBuild().interstitialID),
            "No fill: this build shows ads only in a window");
  EXPECT_NE(headless->RefusalFor("12345").find("Invalid ad unit id"), std::string::npos);
}

}  // namespace
