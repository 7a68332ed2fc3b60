#include "tests/inprocess/support/World.h"

#include <algorithm>
#include <random>

namespace ludo::inprocess {

ScratchDir::ScratchDir() {
  std::random_device rd;
  // Shared memory when there is some: the store's writes then cost nothing.
  std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  path_ = base / ("ludo-inprocess-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool Heard::Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

std::vector<std::string> Heard::After(const std::string& prefix) const {
  // rfind from position 0 matches only at the start of a line. After "connected", "joined", "event
  // 50 from 2", the prefix "joined" leaves just the event.
  auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  if (it == lines.end()) return lines;
  return {it + 1, lines.end()};
}

// `name` is declared before the clients and so is ready when their transports are made;
// `deviceName` has been moved from by then.
Device::Device(World& w, std::string deviceName)
    : name(std::move(deviceName)),
      backend({"in-process", 1}, "ludo-vorlo", w.Transport(name)),
      realtime({"in-process", 1}, w.Transport(name)),
      chat({"in-process", 1}, w.Transport(name)),
      web({"in-process", 1}, w.Transport(name)),
      world(w) {
  realtime.AddListener(&heard);
}

// `heard` is destroyed before `realtime`, so it must be off the listener list first.
Device::~Device() { realtime.RemoveListener(&heard); }

void Device::Service() {
  backend.Service();
  realtime.Service();
  chat.Service();
  web.Service();
}

// The token request starts inside the sign-in callback. Both failure callbacks set `done` too, so
// a refusal ends the wait at once instead of using up the 5000 ms.
void Device::SignInAndConnect() {
  bool done = false;
  backend.LoginWithCustomID(
      CustomId(), true,
      [this, &done](const services::net::SignInResult& r) {
        id = r.playFabId;
        backend.GetPhotonAuthenticationToken(
            "app", [this, &done](const std::string& t) { token = t, done = true; },
            [&done](const services::net::BackendError& e) {
              ADD_FAILURE() << "no realtime token: " << e.message;
              done = true;
            });
      },
      [&done](const services::net::BackendError& e) {
        ADD_FAILURE() << "sign-in failed: " << e.message;
        done = true;
      });
  ASSERT_TRUE(world.RunUntil([&] { return done; }, 5000)) << name << " got no sign-in answer";
  Connect();
}

void Device::Connect() {
  realtime.ConnectWithToken(id, token);
  ASSERT_TRUE(world.RunUntil([&] { return realtime.IsConnected(); }, 5000)) << name << " did not connect";
}

World::World() : World(InProcessServer::Options{}) {}

World::World(InProcessServer::Options options) : server(clock, dir.path(), options) {
  std::string error;
  if (!server.Start(error)) ADD_FAILURE() << "the server did not start: " << error;
}

World::~World() {
  // The clients go while the server, network and clock they use still exist.
  devices.clear();
  server.Stop();
}

Device& World::AddDevice(const std::string& name) {
  devices.push_back(std::make_unique<Device>(*this, name));
  return *devices.back();
}

// Time moves before the devices are serviced, so they see what arrived in that step. Run(25) takes
// steps of 10, 10 and 5 ms.
void World::Run(int ms) {
  for (int t = 0; t < ms; t += 10) {
    clock.AdvanceBy(Millis(std::min(10, ms - t)));
    for (auto& d : devices) d->Service();
  }
}

// Checks before each frame and once after the last, so a condition that already holds costs no
// time. The limit rounds up to whole frames: 25 allows 30 ms.
bool World::RunUntil(const std::function<bool()>& done, int limitMs) {
  for (int t = 0; t < limitMs; t += 10) {
    if (done()) return true;
    Run(10);
  }
  return done();
}

void World::MeetInARoom(Device& a, Device& b, int maxPlayers) {
  // A room that names no table (no match key): its events are relayed as they are sent.
  services::net::Properties key{{"meet", std::string("a-and-b")}};
  services::net::RoomCreateOptions options;
  options.maxPlayers = maxPlayers;
  options.lobbyProperties = {"meet"};  // what a searcher may match on
  a.realtime.JoinRandomOrCreateRoom(key, maxPlayers, options);
  ASSERT_TRUE(RunUntil([&] { return a.realtime.InRoom(); }, 5000)) << a.name << " found no room";
  b.realtime.JoinRandomOrCreateRoom(key, maxPlayers, options);
  ASSERT_TRUE(RunUntil([&] { return b.realtime.InRoom() && a.realtime.CurrentRoom().playerCount() == 2; }, 5000))
      << b.name << " did not join " << a.name << "'s room";
}

}  // namespace ludo::inprocess
