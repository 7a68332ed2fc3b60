#pragma once
// What a referee needs of its room: sending to the members. The room implements it; tests use a
// recording double.
#include <memory>
#include <string>
#include <string_view>

namespace ludo::server {

class RefereeRoom {
 public:
  virtual ~RefereeRoom() = default;
  /// To every active member except `exceptActor` (0: to all).
  virtual void SendToMembers(const std::shared_ptr<const std::string>& text, int exceptActor) = 0;
  /// To one member, if it is connected.
  virtual void SendToMember(int actor, const std::shared_ptr<const std::string>& text) = 0;
  /// Removes a member for good, as if it had left; the others are told why (a PlayerLeft reason:
  /// its dropped seat was not taken back in time, or it stopped playing).
  virtual void Expel(int actor, std::string_view reason) = 0;
};

}  // namespace ludo::server
