#pragma once
// One test's world: the hand-driven clock, the virtual network, the in-process server and the
// client libraries of the devices, all run on the test's thread. Time only moves in Run calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/net/BackendClient.h"
#include "services/net/ChatClient.h"
#include "services/net/RealtimeNetClient.h"
#include "services/net/WebBackendClient.h"
#include "tests/inprocess/support/InProcessServer.h"
#include "tests/inprocess/support/MemoryNetIo.h"
#include "tests/inprocess/support/VirtualNetwork.h"

namespace ludo::inprocess {

/// A fresh folder for one test's store, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// What a realtime listener heard, one line a callback, in order ("event 50 from 2", ...).
class Heard : public services::net::RealtimeListener {
 public:
  void OnConnectedToMaster() override { lines.push_back("connected"); }
  void OnJoinedLobby() override { lines.push_back("lobby"); }
  void OnCreatedRoom() override { lines.push_back("created"); }
  void OnJoinedRoom() override { lines.push_back("joined"); }
  void OnJoinRoomFailed(int code, const std::string&) override {
    lines.push_back("join failed " + std::to_string(code));
  }
  void OnPlayerEnteredRoom(const services::net::RoomMember& p) override { lines.push_back("entered " + p.nickName); }
  void OnPlayerLeftRoom(const services::net::RoomMember& p) override { lines.push_back("left " + p.nickName); }
  void OnMasterClientSwitched(const services::net::RoomMember& p) override { lines.push_back("master " + p.nickName); }
  void OnLeftRoom() override { lines.push_back("left room"); }
  void OnDisconnected(const std::string& cause) override { lines.push_back("disconnected " + cause); }
  void OnEvent(int code, const services::EventContent&, int sender) override {
    lines.push_back("event " + std::to_string(code) + " from " + std::to_string(sender));
  }
  bool Has(const std::string& line) const;
  /// The lines after the first one that starts with `prefix` (all of them when none does).
  std::vector<std::string> After(const std::string& prefix) const;
  std::vector<std::string> lines;
};

/// One device's network clients (backend, realtime, chat, web), signed in as a guest on request.
struct Device {
  Device(class World& world, std::string name);
  ~Device();
  void Service();
  /// Signs in as a guest (a custom id of its own name), gets the realtime token and connects.
  void SignInAndConnect();
  void Connect();
  /// The guest id this device signs in with (the same on every run of a test).
  std::string CustomId() const { return "in-process-guest-" + name + "-0123456789abcdef"; }

  std::string name;
  std::string id;     ///< the account id, once signed in
  std::string token;  ///< the realtime token, once issued
  services::net::BackendClient backend;
  services::net::RealtimeNetClient realtime;
  services::net::ChatClient chat;
  services::net::WebBackendClient web;
  Heard heard;
  World& world;
};

class World : public ::testing::Test {
 protected:
  World();
  explicit World(InProcessServer::Options options);
  ~World() override;

 public:
  /// A transport for a client of `device`.
  std::unique_ptr<services::net::NetIo> Transport(const std::string& device) {
    auto io = std::make_unique<MemoryNetIo>(network, server, device);
    io->SetUpgradeHeaders(!pageSockets);
    return io;
  }
  /// The transports made from now on are a page's: their WebSocket handshakes carry no headers.
  bool pageSockets = false;
  /// A device whose clients are serviced in every Run.
  Device& AddDevice(const std::string& name);
  /// Runs the world for `ms` of virtual time in 10-ms frames, servicing every device each frame.
  void Run(int ms);
  /// Runs until `done` holds or `limitMs` pass; false when the limit came first.
  bool RunUntil(const std::function<bool()>& done, int limitMs);
  /// Brings two devices into one room: a creates it by the random matchmaking, b joins it.
  void MeetInARoom(Device& a, Device& b, int maxPlayers = 2);
  int NowMs() const { return static_cast<int>(clock.Now().count()); }

  ScratchDir dir;
  server::ManualScheduler clock;
  /// The whole game devices of the test (each adds itself while it lives); a frame runs them all.
  std::vector<class GameDevice*> gameDevices;
  VirtualNetwork network{clock};
  InProcessServer server;
  std::vector<std::unique_ptr<Device>> devices;
};

}  // namespace ludo::inprocess
