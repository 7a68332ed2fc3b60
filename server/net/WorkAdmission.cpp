#include "server/net/WorkAdmission.h"

#include <algorithm>

namespace ludo::server {

WorkAdmission::WorkAdmission(AdmissionLimits limits) : limits_(limits) {
  limits_.capacity = std::max(1, limits_.capacity);
  limits_.reserved = std::clamp(limits_.reserved, 0, limits_.capacity - 1);
  limits_.perKey = std::max(0, limits_.perKey);
}

bool WorkAdmission::Enter(const std::string& key, bool priority) {
  std::lock_guard lock(mutex_);
  int room = priority ? limits_.capacity : limits_.capacity - limits_.reserved;
  if (inUse_ >= room) return false;
  if (!key.empty() && limits_.perKey > 0) {
    int& mine = byKey_[key];
    if (mine >= limits_.perKey) return false;
    ++mine;
  }
  ++inUse_;
  return true;
}

void WorkAdmission::Leave(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (inUse_ > 0) --inUse_;
  if (key.empty() || limits_.perKey == 0) return;
  auto it = byKey_.find(key);
  if (it != byKey_.end() && --it->second <= 0) byKey_.erase(it);
}

int WorkAdmission::InUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}

}  // namespace ludo::server
