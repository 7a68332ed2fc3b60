#pragma once
// The client transport of one device over the virtual network to the in-process server: the real
// client libraries run on it unchanged. What arrives waits in the client's queue until its
// Service() call, as with real sockets.
#include <memory>
#include <string>
#include <vector>

#include "services/net/MainThreadQueue.h"
#include "services/net/NetIo.h"
#include "tests/inprocess/support/InProcessServer.h"
#include "tests/inprocess/support/VirtualNetwork.h"

namespace ludo::inprocess {

class MemoryWebSocket;

class MemoryNetIo final : public services::net::NetIo {
 public:
  MemoryNetIo(VirtualNetwork& network, InProcessServer& server, std::string device)
      : network_(network), server_(server), device_(std::move(device)) {}
  /// Like a process that exits: its connections end, and nothing more reaches it.
  ~MemoryNetIo() override;

  void Http(const std::string& method, const services::net::ServerAddress& address, const std::string& target,
            const std::map<std::string, std::string>& headers, std::string body,
            std::function<void(services::net::HttpResponse)> done) override;
  std::shared_ptr<services::net::WsChannel> OpenWebSocket(const services::net::ServerAddress& address,
                                                          const std::string& path,
                                                          services::net::WsHandlers handlers,
                                                          const std::map<std::string, std::string>& headers) override;
  size_t Service() override { return queue_->Drain(); }
  double NowMs() const override;
  bool UpgradeHeaders() const override { return upgradeHeaders_; }
  /// Without headers (as in a page) the handshakes of this transport carry none.
  void SetUpgradeHeaders(bool on) { upgradeHeaders_ = on; }
  void After(int ms, std::function<void()> fn) override;

 private:
  VirtualNetwork& network_;
  InProcessServer& server_;
  std::string device_;
  std::shared_ptr<services::net::MainThreadQueue> queue_ = std::make_shared<services::net::MainThreadQueue>();
  std::vector<std::weak_ptr<MemoryWebSocket>> sockets_;
  bool upgradeHeaders_ = true;
};

}  // namespace ludo::inprocess
