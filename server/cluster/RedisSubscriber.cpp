/*
 * Keeps one Redis connection subscribed on a background thread and passes published messages to
 * the handler. The thread loops through connect, subscribe, read and back off until it sees
 * stopping_. Its reads have no time limit, so Stop ends a blocked one by shutting down the socket
 * in fd_, which both threads touch under mutex_.
 */
#include "server/cluster/RedisSubscriber.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include "server/core/Log.h"

namespace ludo::server {

RedisSubscriber::RedisSubscriber(RedisAddress address, std::vector<std::string> channels, Handler handler,
                                 std::chrono::milliseconds connectTimeout)
    : address_(std::move(address)),
      channels_(std::move(channels)),
      handler_(std::move(handler)),
      connectTimeout_(connectTimeout) {}

RedisSubscriber::~RedisSubscriber() { Stop(); }

void RedisSubscriber::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void RedisSubscriber::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Unblocks the thread's read at once.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RedisSubscriber::Run() {
  std::chrono::milliseconds backoff{50};
  for (;;) {
    std::string error;
    redisContext* c = OpenRedisContext(address_, connectTimeout_, error);
    if (c != nullptr) {
      // Reads wait for messages as long as it takes; Stop shuts the socket to end them.
      redisSetTimeout(c, timeval{0, 0});
      {
        // Tests stopping_ and publishes fd_ under one lock. A Stop that came first is seen here,
        // and a later one finds the socket to shut down; with a gap between the two steps this
        // thread could block in a read that nobody ends.
        std::lock_guard lock(mutex_);
        if (stopping_) {
          redisFree(c);
          return;
        }
        fd_ = c->fd;
      }
      RedisCommand subscribe{"SUBSCRIBE"};
      subscribe.insert(subscribe.end(), channels_.begin(), channels_.end());
      bool ok = AppendRedisCommand(c, subscribe) == REDIS_OK;
      std::size_t confirmed = 0;
      while (ok) {
        void* raw = nullptr;
        if (redisGetReply(c, &raw) != REDIS_OK || raw == nullptr) break;
        RedisReply reply = CopyRedisReply(raw, nullptr);
        freeReplyObject(raw);
        if (reply.kind != RedisReply::Kind::Array || reply.elements.size() < 3) continue;
        const std::string& kind = reply.elements[0].text;
        if (kind == "subscribe") {
          // Redis confirms each channel of a SUBSCRIBE separately, so with three channels
          // listening_ turns true on the third confirmation. Only then does the backoff return to
          // 50 ms.
          if (++confirmed == channels_.size()) {
            listening_ = true;
            backoff = std::chrono::milliseconds{50};
          }
        } else if (kind == "message") {
          handler_(reply.elements[1].text, reply.elements[2].text);
        }
      }
      listening_ = false;
      {
        // Withdraws fd_ before redisFree closes it, so Stop cannot shut down a descriptor number
        // that has since been given to something else.
        std::lock_guard lock(mutex_);
        fd_ = -1;
      }
      redisFree(c);
    }
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    if (c == nullptr) LogWarning("cluster: cannot listen on Redis at " + address_.ToString() + ": " + error);
    wake_.wait_for(lock, backoff, [this] { return stopping_; });
    if (stopping_) return;
    // Successive failures wait 50, 100, 200, 400, 800 and then 1000 ms.
    backoff = std::min(backoff * 2, std::chrono::milliseconds{1000});
  }
}

}  // namespace ludo::server
