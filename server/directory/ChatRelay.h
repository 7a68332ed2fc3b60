#pragma once
// Reaches the chat connections of the other nodes of a cluster: status changes of this node's
// users go out to the friends watching them anywhere, private messages (and the invitations they
// carry) to every connection of the target wherever it is. A single server runs without one.
#include <optional>
#include <string>
#include <vector>

#include "protocol/Result.h"

namespace ludo::server {

/// A user's status as one node shows it; offline when none of the user's connections is there.
struct RelayedStatus {
  std::string user;
  bool online = false;
  int status = 0;
  bool gotMessage = false;
  std::string message;
};

class ChatRelay {
 public:
  /// What the other nodes send; called on the relay's own thread.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnRelayedStatus(const RelayedStatus& status) = 0;
    virtual void OnRelayedPrivate(const std::string& sender, const std::string& target, const std::string& message) = 0;
  };
  virtual ~ChatRelay() = default;
  /// The listener gets the other nodes' messages from now on (nullptr: none).
  virtual void Listen(Listener* listener) = 0;
  /// The user's status on this node changed (or, offline, the user's last connection here closed);
  /// with announce, the friends watching on other nodes are told (a user who has just connected
  /// is listed without telling anyone, as on a single server).
  virtual void StatusHere(const RelayedStatus& status, bool announce) = 0;
  /// The user's status on another node, when the user is connected to one; ServiceUnavailable
  /// when the other nodes cannot be asked.
  virtual protocol::Result<std::optional<RelayedStatus>> StatusElsewhere(const std::string& user) = 0;
  /// Sends a checked private message to the other nodes. ServiceUnavailable when they cannot be reached.
  virtual protocol::Result<protocol::Done> Private(const std::string& sender, const std::string& target,
                                                   const std::string& message) = 0;
  /// Writes the statuses of this node's users again (the heartbeat calls it).
  virtual void Refresh(const std::vector<RelayedStatus>& here) = 0;
};

}  // namespace ludo::server
