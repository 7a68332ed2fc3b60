#pragma once
// A web backend that keeps every coin call until the test answers it, as the background task
// would answer later on the main thread.
#include <string>
#include <vector>

#include "services/net/WebBackend.h"

namespace fakes {

class FakeWebBackend : public services::net::WebBackend {
 public:
  struct Call {
    std::string path;  ///< "reedemCoins" or "checkStatus"
    std::string token;
    std::string body;
    int id = 0;
    CoinsDone done;
  };
  void Register(const std::string&, const std::string&, const std::string&,
                std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void Login(const std::string&, const std::string&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void ReedemCoins(const std::string& token, std::string body, CoinsDone done) override {
    calls.push_back({"reedemCoins", token, std::move(body), 0, std::move(done)});
  }
  void CheckStatus(const std::string& token, int id, CoinsDone done) override {
    calls.push_back({"checkStatus", token, "", id, std::move(done)});
  }
  void Service() override {}

  /// Answers the last call.
  void Answer(int status, const std::string& body) {
    auto done = std::move(calls.back().done);
    done(status, body);
  }

  std::vector<Call> calls;
};

}  // namespace fakes
