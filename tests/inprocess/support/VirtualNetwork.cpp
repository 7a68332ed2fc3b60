/*
 * Moves frames over simulated links by booking callbacks on the hand-driven clock. Carry draws a
 * travel time and books Arrive, which runs the frame's callback or, while its way is stalled,
 * leaves the frame for Flush. All three check the cut, so a cut also loses frames already
 * travelling or held.
 */
#include "tests/inprocess/support/VirtualNetwork.h"

#include <algorithm>

namespace ludo::inprocess {

namespace {
constexpr int kMaxResends = 8;  // a frame lost this often in a row has taken its connection down anyway
}

void VirtualNetwork::Reset(const std::string& device) {
  // Taken out before anyone is told, so a user that registers during its ResetByLink waits for the
  // next reset and cannot disturb this loop.
  auto users = std::move(links_[device].users);
  links_[device].users.clear();
  for (auto& weak : users)
    if (auto user = weak.lock()) user->ResetByLink();
}

bool VirtualNetwork::IsCut(const std::string& device) const {
  auto it = links_.find(device);
  return it != links_.end() && it->second.cut;
}

Millis VirtualNetwork::Travel(const Link& link) {
  int jitter = link.jitterMs > 0 ? std::uniform_int_distribution<int>(0, link.jitterMs)(random_) : 0;
  Millis travel{link.delayMs + jitter};
  if (link.lossPercent > 0) {
    std::bernoulli_distribution lost(std::min(link.lossPercent, 100.0) / 100.0);
    Millis resend{std::max(1, link.retransmitMs)};
    // With retransmitMs 200, two losses in a row add 200 + 400 = 600 ms. A loss of 100 percent
    // stops after eight resends, 51000 ms late.
    for (int i = 0; i < kMaxResends && lost(random_); ++i) {
      travel += resend;
      resend *= 2;
    }
  }
  return travel;
}

void VirtualNetwork::Carry(const std::string& device, Way way, Millis& order, std::function<void()> arrive) {
  if (links_[device].cut) return;
  Millis due = std::max(Now() + Travel(WayOf(device, way).settings), order);
  order = due;
  auto shared = std::make_shared<std::function<void()>>(std::move(arrive));
  clock_.After(due - Now(), [this, device, way, shared] { Arrive(device, way, shared); });
}

void VirtualNetwork::Arrive(const std::string& device, Way way, std::shared_ptr<std::function<void()>> arrive) {
  if (links_[device].cut) return;
  WayState& state = WayOf(device, way);
  // Frames may still be held just after the stall ends, since Flush runs 1 ms later; a new one
  // must queue behind them.
  if (state.stalledUntil >= Now() || !state.held.empty()) {
    // Stalled on its way: it waits, behind the frames already waiting, until the way clears.
    if (state.held.empty())
      clock_.After(state.stalledUntil - Now() + Millis(1), [this, device, way] { Flush(device, way); });
    state.held.push_back(std::move(arrive));
    return;
  }
  (*arrive)();
}

void VirtualNetwork::Flush(const std::string& device, Way way) {
  WayState& state = WayOf(device, way);
  if (state.stalledUntil >= Now()) {
    // Stalled again meanwhile.
    clock_.After(state.stalledUntil - Now() + Millis(1), [this, device, way] { Flush(device, way); });
    return;
  }
  auto held = std::move(state.held);
  state.held.clear();
  for (auto& arrive : held)
    if (!links_[device].cut) (*arrive)();
}

}  // namespace ludo::inprocess
