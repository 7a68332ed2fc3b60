#include "tests/inprocess/support/VirtualNetwork.h"

#include <algorithm>

namespace ludo::inprocess {

void VirtualNetwork::Reset(const std::string& device) {
  auto users = std::move(links_[device].users);
  links_[device].users.clear();
  for (auto& weak : users)
    if (auto user = weak.lock()) user->ResetByLink();
}

bool VirtualNetwork::IsCut(const std::string& device) const {
  auto it = links_.find(device);
  return it != links_.end() && it->second.cut;
}

void VirtualNetwork::Carry(const std::string& device, Millis& order, std::function<void()> arrive) {
  LinkState& link = links_[device];
  if (link.cut) return;
  int jitter = link.settings.jitterMs > 0
                   ? static_cast<int>(std::uniform_int_distribution<int>(0, link.settings.jitterMs)(random_))
                   : 0;
  Millis due = std::max(Now() + Millis(link.settings.delayMs + jitter), order);
  order = due;
  auto shared = std::make_shared<std::function<void()>>(std::move(arrive));
  clock_.After(due - Now(), [this, device, shared] { Arrive(device, shared); });
}

void VirtualNetwork::Arrive(const std::string& device, std::shared_ptr<std::function<void()>> arrive) {
  LinkState& link = links_[device];
  if (link.cut) return;
  if (link.stalledUntil >= Now() || !link.held.empty()) {
    // Stalled on its way: it waits, behind the frames already waiting, until the link clears.
    if (link.held.empty()) clock_.After(link.stalledUntil - Now() + Millis(1), [this, device] { Flush(device); });
    link.held.push_back(std::move(arrive));
    return;
  }
  (*arrive)();
}

void VirtualNetwork::Flush(const std::string& device) {
  LinkState& link = links_[device];
  if (link.stalledUntil >= Now()) {
    // Stalled again meanwhile.
    clock_.After(link.stalledUntil - Now() + Millis(1), [this, device] { Flush(device); });
    return;
  }
  auto held = std::move(link.held);
  link.held.clear();
  for (auto& arrive : held)
    if (!links_[device].cut) (*arrive)();
}

}  // namespace ludo::inprocess
