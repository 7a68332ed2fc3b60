#pragma once
// The bound of one work queue between the network and the store: at most `capacity` tasks queued
// or running at once, at most `perKey` of them for one key (an address, an account), and the last
// `reserved` places only for priority work (sign-ins of accounts that exist from addresses that
// signed in before). What does not fit is refused at once, never queued: the caller answers Busy.
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ludo::server {

struct AdmissionLimits {
  int capacity = 256;  ///< tasks queued or running at once
  int perKey = 16;     ///< of them for one key (0: no per-key share)
  int reserved = 0;    ///< places that only priority work may take
};

class WorkAdmission {
 public:
  explicit WorkAdmission(AdmissionLimits limits);
  /// Takes a place for key (empty: the key's share does not apply); false when it does not fit.
  bool Enter(const std::string& key, bool priority = false);
  /// Gives back the place Enter took for key.
  void Leave(const std::string& key);
  int InUse() const;
  const AdmissionLimits& limits() const { return limits_; }

 private:
  AdmissionLimits limits_;
  mutable std::mutex mutex_;
  int inUse_ = 0;
  std::unordered_map<std::string, int> byKey_;
};

}  // namespace ludo::server
