#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/ProfileBackend.h"

namespace services {

/// A profile backend held in memory: the stand-in for offline play and the double for tests.
/// It keeps every account's record, logs each write, can fail requests on demand and can hold the
/// answers back until Flush() (as a slow network would).
class InMemoryProfileBackend : public ProfileBackend {
 public:
  /// One accepted write, as the game sent it.
  struct Write {
    std::string playFabId;
    UserData data;
    UserDataPermission permission;
  };

  explicit InMemoryProfileBackend(std::string signedInId = "LOCAL") : signedIn(std::move(signedInId)) {}

  void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                   Failure onFailure) override;
  void UpdateUserData(const UserData& data, UserDataPermission permission, std::function<void()> onSuccess,
                      Failure onFailure) override;

  /// Runs the answers held back while `deferred` was set.
  void Flush();
  /// Forgets the write log (records are kept).
  void ClearWrites() { writes.clear(); }

  std::map<std::string, UserData> records;
  std::vector<Write> writes;
  std::vector<std::string> reads;
  bool deferred = false;
  /// When not empty, every request fails with this message.
  std::string failWith;
  std::string signedIn;

 private:
  void Answer(std::function<void()> fn);
  std::vector<std::function<void()>> held;
};

}  // namespace services
