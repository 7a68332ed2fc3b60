/*
 * Forwards TCP connections from one listening port to the first backend that accepts. A single
 * background thread runs the io_context, so the handlers never run at the same time and need no
 * locks. Each accepted socket moves into a Pipe, which stays alive through the shared_ptr its
 * pending handlers hold.
 */
#include "EntryBalancer.h"

#include <memory>

namespace e2e {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

/// One player's connection and its node's, copied both ways until either side closes.
class Pipe : public std::enable_shared_from_this<Pipe> {
 public:
  // Keeps a reference to the balancer's list, not a copy. player_ must stay declared before node_,
  // which takes its executor from it.
  Pipe(tcp::socket player, const std::vector<tcp::endpoint>& backends)
      : player_(std::move(player)), node_(player_.get_executor()), backends_(backends) {}

  void Start() { Connect(0); }

 private:
  void Connect(std::size_t index) {
    if (index >= backends_.size()) {
      Close();  // no node takes it: the player sees a refused connection
      return;
    }
    // Each try gets a new socket, so nothing of a failed connect carries over.
    node_ = tcp::socket(player_.get_executor());
    node_.async_connect(backends_[index], [self = shared_from_this(), index](boost::system::error_code ec) {
      if (ec) return self->Connect(index + 1);
      self->Copy(self->player_, self->node_, self->up_);
      self->Copy(self->node_, self->player_, self->down_);
    });
  }

  // Each direction has its own chain and buffer. The next read starts only once the whole write is
  // done, so the buffer is not overwritten while in use.
  void Copy(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
    from.async_read_some(asio::buffer(buffer),
                         [self = shared_from_this(), &from, &to, &buffer](boost::system::error_code ec, std::size_t n) {
                           // End of stream arrives as an error too, so one side closing ends both
                           // directions.
                           if (ec) return self->Close();
                           asio::async_write(to, asio::buffer(buffer, n),
                                             [self, &from, &to, &buffer](boost::system::error_code wec, std::size_t) {
                                               if (wec) return self->Close();
                                               self->Copy(from, to, buffer);
                                             });
                         });
  }

  // Can run once per direction; the error_code overloads keep a repeated close from throwing.
  void Close() {
    boost::system::error_code ignored;
    player_.close(ignored);
    node_.close(ignored);
  }

  tcp::socket player_;
  tcp::socket node_;
  const std::vector<tcp::endpoint>& backends_;
  std::array<char, 16384> up_{};
  std::array<char, 16384> down_{};
};

// make_address parses numeric addresses only and throws on a host name.
tcp::endpoint Endpoint(const std::string& hostPort) {
  auto colon = hostPort.rfind(':');
  return {asio::ip::make_address(hostPort.substr(0, colon)),
          static_cast<unsigned short>(std::stoi(hostPort.substr(colon + 1)))};
}

}  // namespace

EntryBalancer::EntryBalancer(std::vector<std::string> backends)
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  for (const auto& b : backends) backends_.push_back(Endpoint(b));
  port_ = acceptor_.local_endpoint().port();
  // Queued before the thread starts, because run() returns at once when there is no work.
  Accept();
  thread_ = std::thread([this] { io_.run(); });
}

EntryBalancer::~EntryBalancer() {
  // After stop and join no handler can still be running when the members are destroyed.
  io_.stop();
  thread_.join();
}

void EntryBalancer::Accept() {
  acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket player) {
    if (ec) return;
    std::make_shared<Pipe>(std::move(player), backends_)->Start();
    Accept();
  });
}

}  // namespace e2e
