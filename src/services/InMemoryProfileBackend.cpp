#include "services/InMemoryProfileBackend.h"

namespace services {

void InMemoryProfileBackend::Answer(std::function<void()> fn) {
  if (deferred) {
    held.push_back(std::move(fn));
  } else {
    fn();
  }
}

void InMemoryProfileBackend::Flush() {
  auto now = std::move(held);
  held.clear();
  for (auto& fn : now) fn();
}

void InMemoryProfileBackend::GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                                         Failure onFailure) {
  reads.push_back(playFabId);
  if (!failWith.empty()) {
    Answer([onFailure, msg = failWith] {
      if (onFailure) onFailure(msg);
    });
    return;
  }
  auto it = records.find(playFabId);
  UserData copy = it == records.end() ? UserData{} : it->second;
  Answer([onSuccess, copy] {
    if (onSuccess) onSuccess(copy);
  });
}

void InMemoryProfileBackend::UpdateUserData(const UserData& data, UserDataPermission permission,
                                            std::function<void()> onSuccess, Failure onFailure) {
  if (!failWith.empty()) {
    Answer([onFailure, msg = failWith] {
      if (onFailure) onFailure(msg);
    });
    return;
  }
  writes.push_back({signedIn, data, permission});
  auto& record = records[signedIn];
  for (const auto& [key, value] : data) record[key] = value;
  Answer([onSuccess] {
    if (onSuccess) onSuccess();
  });
}

}  // namespace services
