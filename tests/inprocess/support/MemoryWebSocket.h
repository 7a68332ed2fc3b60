#pragma once
// One WebSocket over the virtual network: the client's channel at one end, the server's
// Connection at the other. Frames go through the device's link in order; a close travels as a
// frame too, so a cut link leaves the server waiting for its idle timeout, as a real one does.
#include <map>
#include <memory>
#include <string>

#include "services/net/MainThreadQueue.h"
#include "services/net/NetIo.h"
#include "tests/inprocess/support/InProcessServer.h"
#include "tests/inprocess/support/VirtualNetwork.h"

namespace ludo::inprocess {

class MemoryWebSocket final : public services::net::WsChannel,
                              public LinkUser,
                              public std::enable_shared_from_this<MemoryWebSocket> {
 public:
  MemoryWebSocket(VirtualNetwork& network, InProcessServer& server, std::string device, std::string path,
                  std::shared_ptr<services::net::MainThreadQueue> queue, services::net::WsHandlers handlers,
                  std::map<std::string, std::string> headers);

  /// Sends the opening handshake.
  void Open();
  /// The client process is gone: its end closes without telling it.
  void Abandon();

  // The client's channel.
  void Send(std::string text) override;
  void Close() override;
  void KeepAlive(std::function<std::string()> text, int intervalMs) override;
  void ResetByLink() override;

 private:
  class ServerEnd;
  void ArriveAtServer();
  void ToServer(std::function<void(MemoryWebSocket&)> arrive);
  void ToClient(std::function<void(MemoryWebSocket&)> arrive);
  /// The client's end closes (once) and tells the client why.
  void EndAtClient(const std::string& reason, bool tell);
  /// The server's end closes (once): its handler's OnClosed runs at once.
  void EndAtServer();
  void ServerSend(std::shared_ptr<const std::string> text);
  void ServerClose(std::string_view cause);
  void Tick();

  VirtualNetwork& network_;
  InProcessServer& server_;
  std::string device_;
  std::string path_;
  std::shared_ptr<services::net::MainThreadQueue> queue_;
  services::net::WsHandlers handlers_;
  std::map<std::string, std::string> headers_;
  std::uint64_t id_;

  Millis toServerOrder_{0};
  Millis toClientOrder_{0};
  bool clientOpen_ = false;
  bool clientEnded_ = false;
  bool serverOpened_ = false;
  bool serverEnded_ = false;
  std::shared_ptr<ServerEnd> serverEnd_;
  std::unique_ptr<server::ConnectionHandler> handler_;
  std::shared_ptr<MemoryWebSocket> whileServerOpen_;
  Millis lastFromClient_{0};

  std::function<std::string()> pingText_;
  int pingIntervalMs_ = 0;
  Millis nextPing_{0};
  Millis lastHeard_{0};
  bool ticking_ = false;
};

}  // namespace ludo::inprocess
