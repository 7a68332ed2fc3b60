#pragma once
// The links between the devices of a test and its one server, on the server's hand-driven clock.
// Every device has one link with two ways (to the server, to the device), each with its own
// one-way delay, jitter and loss. A frame waits its way's delay plus a random part up to the
// jitter; frames of one connection and way keep their order, frames of different connections may
// overtake each other. A lost frame is sent again, as TCP does, after a retransmission time that
// doubles with every loss, and the frames of its connection behind it wait for it. A way can stall
// (its frames wait until it clears), a link can be cut (its frames are lost and nobody is told, as
// when a cable is pulled) and reset (its connections end at both sides). Every random draw comes
// from the network's seed, so a test replays exactly.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/core/Scheduler.h"

namespace ludo::inprocess {

using Millis = server::Scheduler::Millis;

/// Something that lives on one device's link and ends when the link is reset.
class LinkUser {
 public:
  virtual ~LinkUser() = default;
  virtual void ResetByLink() = 0;
};

class VirtualNetwork {
 public:
  explicit VirtualNetwork(server::ManualScheduler& clock, std::uint64_t seed = 1) : clock_(clock), random_(seed) {}

  enum class Way { ToServer = 0, ToDevice = 1 };

  struct Link {
    int delayMs = 1;         ///< one way
    int jitterMs = 0;        ///< up to this much more, drawn for every frame
    double lossPercent = 0;  ///< chance that one sending of a frame is lost
    int retransmitMs = 200;  ///< the wait before the first resend; doubles with every further loss
  };
  /// Sets both ways of the device's link.
  void SetLink(const std::string& device, Link link) {
    links_[device].ways[0].settings = link;
    links_[device].ways[1].settings = link;
  }
  void SetLink(const std::string& device, Way way, Link link) { WayOf(device, way).settings = link; }
  /// Draws the random parts from `seed` from now on.
  void Reseed(std::uint64_t seed) { random_.seed(seed); }

  /// Frames on the device's link (both ways, or one) wait until `until` (it answers again then).
  void StallUntil(const std::string& device, Millis until) {
    StallUntil(device, Way::ToServer, until);
    StallUntil(device, Way::ToDevice, until);
  }
  void StallUntil(const std::string& device, Way way, Millis until) { WayOf(device, way).stalledUntil = until; }
  /// Frames on the link are lost from now on, until Restore.
  void Cut(const std::string& device) { links_[device].cut = true; }
  void Restore(const std::string& device) { links_[device].cut = false; }
  /// Ends every connection on the device's link at both sides (what a reset connection does).
  void Reset(const std::string& device);
  bool IsCut(const std::string& device) const;

  /// Sees every WebSocket text frame as it is handed to a link (before its delay), for tests that
  /// act at the moment a device sends or is sent something. One watcher; an empty one removes it.
  using Watcher = std::function<void(const std::string& device, Way way, const std::string& text)>;
  void Watch(Watcher watcher) { watcher_ = std::move(watcher); }
  void Saw(const std::string& device, Way way, const std::string& text) {
    if (watcher_) watcher_(device, way, text);
  }
  /// Fault injection beyond what TCP does: the next text frame on that way of the device's link
  /// that `match` picks is lost for good, its connection going on without it.
  using Pick = std::function<bool(const std::string& text)>;
  void DropNext(const std::string& device, Way way, Pick match) { WayOf(device, way).drop = std::move(match); }
  /// Whether this frame is the one to lose (once).
  bool Drops(const std::string& device, Way way, const std::string& text) {
    auto& pick = WayOf(device, way).drop;
    if (!pick || !pick(text)) return false;
    pick = nullptr;
    return true;
  }

  /// Carries one frame over one way of the device's link: `arrive` runs when it arrives (never
  /// when the link was cut on its way). `order` is the arrival time of the previous frame of the
  /// same connection and way; it is moved to this frame's, so frames of a connection never overtake.
  void Carry(const std::string& device, Way way, Millis& order, std::function<void()> arrive);
  /// The same for a frame with no order to keep (a new connection, one HTTP exchange).
  void Carry(const std::string& device, Way way, std::function<void()> arrive) {
    Millis none{0};
    Carry(device, way, none, std::move(arrive));
  }

  void Register(const std::string& device, std::weak_ptr<LinkUser> user) { links_[device].users.push_back(user); }
  server::ManualScheduler& clock() { return clock_; }
  Millis Now() const { return clock_.Now(); }

 private:
  struct WayState {
    Link settings;
    Millis stalledUntil{-1};                                   // not stalled
    std::vector<std::shared_ptr<std::function<void()>>> held;  ///< arrived while stalled, in order
    Pick drop;                                                 ///< the next frame to lose, if any
  };
  struct LinkState {
    std::array<WayState, 2> ways;
    bool cut = false;
    std::vector<std::weak_ptr<LinkUser>> users;
  };
  WayState& WayOf(const std::string& device, Way way) { return links_[device].ways[static_cast<int>(way)]; }
  /// The time one frame spends on a way: its delay, its jitter and any resends.
  Millis Travel(const Link& link);
  void Arrive(const std::string& device, Way way, std::shared_ptr<std::function<void()>> arrive);
  void Flush(const std::string& device, Way way);

  server::ManualScheduler& clock_;
  std::mt19937_64 random_;
  std::map<std::string, LinkState> links_;
  Watcher watcher_;
};

}  // namespace ludo::inprocess
