#pragma once
// The TCP layer under a server WebSocket, with its writes gathered: every write (each frame the
// session sends, the stream's own control frames, the handshake's answer) is appended to one
// buffer and reported done at once; the bytes go out in one socket write when the session calls
// Send, at the end of its turn of the loop. What is appended while a write is on its way goes in
// the next one, in order. So the frames a turn queues to one connection cost one syscall, not one
// each. Included by NetServer.cpp only (and its test): it is the networking library's.
#include <boost/asio.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ludo::server {

class GatheringSocket {
 public:
  using socket_type = boost::asio::ip::tcp::socket;
  using executor_type = socket_type::executor_type;
  using next_layer_type = socket_type;
  using error_code = boost::system::error_code;

  explicit GatheringSocket(socket_type&& socket) : socket_(std::move(socket)) {}
  GatheringSocket(GatheringSocket&&) = default;

  /// What keeps this alive while a write is on its way (the session that owns it), and what to do
  /// when a write fails (called once, on the socket's loop).
  void SetOwner(std::weak_ptr<void> owner, std::function<void(error_code)> onFailed) {
    owner_ = std::move(owner);
    onFailed_ = std::move(onFailed);
  }

  executor_type get_executor() noexcept { return socket_.get_executor(); }
  socket_type& next_layer() noexcept { return socket_; }
  const socket_type& next_layer() const noexcept { return socket_; }

  // Reading is the socket's own.
  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers) {
    return socket_.read_some(buffers);
  }
  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, error_code& ec) {
    return socket_.read_some(buffers, ec);
  }
  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return socket_.async_read_some(buffers, std::forward<Token>(token));
  }

  /// Appends; the session's Send writes it.
  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers, error_code& ec) {
    ec = failed_;
    return ec ? 0 : Append(buffers);
  }
  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers) {
    error_code ec;
    std::size_t n = write_some(buffers, ec);
    if (ec) boost::throw_exception(boost::system::system_error(ec));
    return n;
  }
  /// The stream's own writes (control frames, the handshake) are appended and sent at once.
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& b) {
          error_code ec = failed_;
          std::size_t n = ec ? 0 : Append(b);
          Send();
          auto ex = boost::asio::get_associated_executor(handler, socket_.get_executor());
          boost::asio::post(ex, [handler = std::move(handler), ec, n]() mutable { std::move(handler)(ec, n); });
        },
        token, buffers);
  }

  /// Starts one socket write of everything appended, unless one is on its way (its end sends the
  /// rest) or a write failed.
  void Send() {
    if (writing_ || pending_.empty() || failed_) return;
    auto keep = owner_.lock();
    inflight_.swap(pending_);
    pending_.clear();
    inflightWrites_ = std::exchange(pendingWrites_, 0);
    writing_ = true;
    ++socketWrites_;
    boost::asio::async_write(socket_, boost::asio::buffer(inflight_),
                             [this, keep = std::move(keep)](const error_code& ec, std::size_t) {
                               writing_ = false;
                               inflight_.clear();
                               // A burst (a snapshot, a slow reader's backlog) leaves no big buffer behind.
                               if (inflight_.capacity() > kKeptBytes) std::vector<char>().swap(inflight_);
                               inflightWrites_ = 0;
                               if (!ec) return Send();
                               failed_ = ec;
                               pending_.clear();
                               pendingWrites_ = 0;
                               if (onFailed_) std::exchange(onFailed_, nullptr)(ec);
                             });
  }

  /// Bytes and writes appended and not yet taken by the kernel.
  std::size_t BacklogBytes() const { return pending_.size() + inflight_.size(); }
  std::size_t BacklogWrites() const { return pendingWrites_ + inflightWrites_; }
  /// Socket writes started so far.
  std::size_t SocketWrites() const { return socketWrites_; }

 private:
  static constexpr std::size_t kKeptBytes = 16 * 1024;

  template <class ConstBuffers>
  std::size_t Append(const ConstBuffers& buffers) {
    std::size_t n = 0;
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it) {
      boost::asio::const_buffer b(*it);
      const char* p = static_cast<const char*>(b.data());
      pending_.insert(pending_.end(), p, p + b.size());
      n += b.size();
    }
    ++pendingWrites_;
    return n;
  }

  socket_type socket_;
  std::weak_ptr<void> owner_;
  std::function<void(error_code)> onFailed_;
  std::vector<char> pending_;   ///< appended since the write on its way began
  std::vector<char> inflight_;  ///< the write on its way
  std::size_t pendingWrites_ = 0;
  std::size_t inflightWrites_ = 0;
  std::size_t socketWrites_ = 0;
  bool writing_ = false;
  error_code failed_;
};

/// A WebSocket's closing ends the connection as on the plain socket.
inline void teardown(boost::beast::role_type role, GatheringSocket& s, boost::system::error_code& ec) {
  boost::beast::websocket::teardown(role, s.next_layer(), ec);
}
template <class Handler>
void async_teardown(boost::beast::role_type role, GatheringSocket& s, Handler&& handler) {
  boost::beast::websocket::async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

}  // namespace ludo::server
