#pragma once
// The links between the devices of a test and its one server, on the server's hand-driven clock.
// A frame waits its link's one-way delay (plus a random part up to the jitter); frames of one
// connection and direction keep their order, frames of different connections may overtake each
// other. A link can stall (its frames wait until it clears), be cut (its frames are lost and
// nobody is told, as when a cable is pulled) and be reset (its connections end at both sides).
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

  struct Link {
    int delayMs = 1;   ///< one way
    int jitterMs = 0;  ///< up to this much more, drawn for every frame
  };
  void SetLink(const std::string& device, Link link) { links_[device].settings = link; }
  /// Frames on the device's link wait until `until` (the link answers again then).
  void StallUntil(const std::string& device, Millis until) { links_[device].stalledUntil = until; }
  /// Frames on the link are lost from now on, until Restore.
  void Cut(const std::string& device) { links_[device].cut = true; }
  void Restore(const std::string& device) { links_[device].cut = false; }
  /// Ends every connection on the device's link at both sides (what a reset connection does).
  void Reset(const std::string& device);
  bool IsCut(const std::string& device) const;

  /// Carries one frame over the device's link: `arrive` runs when it arrives (never when the link
  /// was cut on its way). `order` is the arrival time of the previous frame of the same connection
  /// and direction; it is moved to this frame's, so frames of a connection never overtake.
  void Carry(const std::string& device, Millis& order, std::function<void()> arrive);
  /// The same for a frame with no order to keep (a new connection, one HTTP exchange).
  void Carry(const std::string& device, std::function<void()> arrive) {
    Millis none{0};
    Carry(device, none, std::move(arrive));
  }

  void Register(const std::string& device, std::weak_ptr<LinkUser> user) { links_[device].users.push_back(user); }
  server::ManualScheduler& clock() { return clock_; }
  Millis Now() const { return clock_.Now(); }

 private:
  struct LinkState {
    Link settings;
    Millis stalledUntil{-1};  // not stalled
    bool cut = false;
    std::vector<std::weak_ptr<LinkUser>> users;
    std::vector<std::shared_ptr<std::function<void()>>> held;  ///< arrived while stalled, in order
  };
  void Arrive(const std::string& device, std::shared_ptr<std::function<void()>> arrive);
  void Flush(const std::string& device);

  server::ManualScheduler& clock_;
  std::mt19937_64 random_;
  std::map<std::string, LinkState> links_;
};

}  // namespace ludo::inprocess
