#pragma once
#include <memory>

#include "services/net/NetIo.h"
#include "services/net/WebBackend.h"

namespace services::net {

/// The web backend over HTTP with JSON bodies in UTF-8.
class WebBackendClient : public WebBackend {
 public:
  /// `io` is the transport; by default real sockets (tests give an in-memory one).
  explicit WebBackendClient(ServerAddress address, std::unique_ptr<NetIo> transport = nullptr)
      : address(std::move(address)), io(transport ? std::move(transport) : MakeSocketNetIo()) {}
  void Register(const std::string& name, const std::string& email, const std::string& password,
                std::function<void(std::optional<std::string> token)> done) override;
  void Login(const std::string& email, const std::string& password,
             std::function<void(std::optional<std::string> token)> done) override;
  void ReedemCoins(const std::string& token, std::string body, CoinsDone done) override;
  void CheckStatus(const std::string& token, int id, CoinsDone done) override;
  void Service() override { io->Service(); }

 private:
  void CallWithToken(const char* method, std::string target, const std::string& token, std::string body,
                     CoinsDone done);
  void PostForToken(std::string_view path, std::string body, std::function<void(std::optional<std::string>)> done);
  ServerAddress address;
  std::unique_ptr<NetIo> io;
};

}  // namespace services::net
