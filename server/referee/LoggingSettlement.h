#pragma once
// A settlement that only writes the start and the end of each match to the log; the server uses
// it until the wallet's settlement is wired in.
#include "server/core/MatchSettlement.h"

namespace ludo::server {

class LoggingSettlement final : public MatchSettlement {
 public:
  void MatchStarted(const SettledMatch& match) override;
  void MatchEnded(const SettledMatch& match) override;
};

}  // namespace ludo::server
