#include "tests/inprocess/support/GameDevice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotPlan.h"
#include "engine/DeviceContext.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SecureStore.h"
#include "scenes/GameScene.h"
#include "shell/scenes/OnlineScenes.h"

namespace ludo::inprocess {

namespace {
constexpr int kFrameMs = 16;
}

std::string Str(const boost::json::object& o, const char* key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

GameDevice::GameDevice(World& world, std::string name, const std::string& plan, std::uint64_t seed)
    : world_(world), name_(std::move(name)) {
  // A device of its own: its game state and screens live in its engine's context, and everything
  // this constructor makes runs in it.
  engine_.UseOwnContext();
  engine::DeviceContext::Scope device(engine_.context());
  if (std::getenv("LUDO_TEST_LOG"))
    engine::Log::SetSink(
        [](engine::LogLevel, std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
  else
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  auto home = world.dir.path() / ("home-" + name_);
  std::filesystem::create_directories(home);
  // The dice records of its refereed matches stay in its home, as the app keeps them in its own.
  state::GameManager::Instance().matchRecordDir = (home / "matches").string();
  engine_.SetPrefs(std::make_unique<engine::PlayerPrefs>((home / "prefs.txt").string()));
  engine_.SetSecureStore(std::make_unique<engine::SecureStore>((home / "secure").string()));
  engine_.random().Seed(seed);
  game().matchRecordDir = (home / "matches").string();  // as the client keeps them under its home
  client_ = std::make_unique<shell::OnlineClient>(services::net::ServerAddress{"in-process", 1},
                                                  [this] { return world_.Transport(name_); });
  shell::RegisterOnlineScenes(engine_, client_->services());
  scenes::RegisterGameScene(engine_);
  std::string error;
  auto steps = autopilot::ParsePlan(plan, error);
  if (!steps) {
    ADD_FAILURE() << "bad plan: " << error;
    steps.emplace();
  }
  auto* object = engine_.CreateObject("Autopilot");
  pilot_ = object->AddComponent<autopilot::Autopilot>(
      *steps,
      [this](const std::string& line) {
        lines_.push_back(boost::json::parse(line).as_object());
        times_.push_back(world_.NowMs());
        // Every refereed match of every journey ends with a record that checks out whole: its dice,
        // its turns, its moves and its places.
        const auto& o = lines_.back();
        if (const auto* event = o.if_contains("event"); event && *event == "dice") {
          const auto* verified = o.if_contains("verified");
          if (!verified || !verified->is_bool() || !verified->as_bool())
            ADD_FAILURE() << "a match record did not verify: " << boost::json::serialize(o);
        }
      },
      600.0);
  engine_.scenes().LoadScene("LoginSplash");
  world_.gameDevices.push_back(this);
}

GameDevice::~GameDevice() {
  std::erase(world_.gameDevices, this);
  engine::DeviceContext::Scope device(engine_.context());
  engine_.DestroyAllNow();
  client_.reset();
  if (world_.gameDevices.empty()) engine::Log::SetSink(nullptr);  // the log is the process's
}

void GameDevice::Run() {
  engine::DeviceContext::Scope device(engine_.context());
  client_->Service();
  engine_.Step(kFrameMs / 1000.0);
}

void GameDevice::Within(const std::function<void()>& work) {
  engine::DeviceContext::Scope device(engine_.context());
  work();
}

void GameDevice::Frame() {
  world_.clock.AdvanceBy(Millis(kFrameMs));
  for (auto& device : world_.devices) device->Service();  // the world's library-only devices
  // A device whose client quit is a process that ended: it runs no more frames.
  for (GameDevice* device : world_.gameDevices)
    if (!device->engine_.platform().quitRequested) device->Run();
  if (afterFrame) Within(afterFrame);  // a test's look at this device sees its own state
}

std::optional<boost::json::object> GameDevice::WaitFor(const std::string& event, double seconds,
                                                       const std::function<bool(const boost::json::object&)>& also) {
  const int frames = static_cast<int>(seconds * 1000 / kFrameMs);
  for (int f = 0; f <= frames; ++f) {
    for (; read_ < lines_.size(); ++read_) {
      const auto& line = lines_[read_];
      std::string what = Str(line, "event");
      if (what == event && (!also || also(line))) return lines_[read_++];
      if (what == "error" && event != "error") return std::nullopt;
    }
    if (pilot_->finished() || engine_.platform().quitRequested) return std::nullopt;
    Frame();
  }
  return std::nullopt;
}

bool GameDevice::finished() const { return pilot_->finished(); }
int GameDevice::exitCode() const { return pilot_->exitCode(); }

std::string GameDevice::Dump() const {
  std::string out = "\n--- " + name_ + " reported:\n";
  for (std::size_t i = 0; i < lines_.size(); ++i)
    out += std::to_string(times_[i]) + " ms " + boost::json::serialize(lines_[i]) + "\n";
  return out;
}

}  // namespace ludo::inprocess
