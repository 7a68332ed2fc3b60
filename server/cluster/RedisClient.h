#pragma once
// One connection to Redis for commands. Commands are argument arrays, never text built from
// input, so no value can change what a command does. Thread safe: one call at a time. A broken
// connection fails the call at once and stays broken until Reconnect (the node's heartbeat calls
// it), so a Redis that is away never stalls the callers for longer than one timeout.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/Result.h"

struct redisContext;

namespace ludo::server {

/// Where Redis listens, from "redis://HOST:PORT", and how a node signs in to it.
struct RedisAddress {
  std::string host;
  int port = 6379;
  /// An ACL user ("AUTH user password"); empty: the default user ("AUTH password").
  std::string user = {};
  /// Sent with AUTH on every new connection when not empty. Read from a file, never from the
  /// command line; never logged (ToString leaves it out).
  std::string password = {};
  /// Parses a redis:// address; InvalidRequest with what is wrong otherwise.
  static protocol::Result<RedisAddress> Parse(const std::string& url);
  /// Reads the password from the file's first line (user and password from "USER PASSWORD");
  /// InvalidRequest saying what is wrong otherwise.
  protocol::Result<protocol::Done> ReadPasswordFile(const std::string& path);
  std::string ToString() const { return "redis://" + host + ":" + std::to_string(port); }
};

/// A reply, copied out of the client library.
struct RedisReply {
  enum class Kind { Nil, String, Integer, Array, Status };
  Kind kind = Kind::Nil;
  std::string text;  ///< String and Status
  std::int64_t integer = 0;
  std::vector<RedisReply> elements;
  bool IsNil() const { return kind == Kind::Nil; }
};

using RedisCommand = std::vector<std::string>;

class RedisClient {
 public:
  RedisClient(RedisAddress address, std::chrono::milliseconds timeout);
  ~RedisClient();
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  /// Opens the connection (closing a broken one); ServiceUnavailable when Redis cannot be reached.
  protocol::Result<protocol::Done> Reconnect();
  bool connected() const;
  /// Runs one command. ServiceUnavailable when the connection is broken (it is then closed);
  /// InvalidRequest with Redis's text when Redis refused the command.
  protocol::Result<RedisReply> Run(const RedisCommand& command);
  /// Sends the commands in one round trip; the replies in order (a refused command's reply is
  /// a Status starting with "ERR" rather than a failure of the whole pipeline).
  protocol::Result<std::vector<RedisReply>> Pipeline(const std::vector<RedisCommand>& commands);
  const RedisAddress& address() const { return address_; }

 private:
  void DropLocked();
  protocol::Error Broken(const std::string& what);

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  mutable std::mutex mutex_;
  redisContext* context_ = nullptr;
};

/// Opens a hiredis context with the timeout on connect and on every read and write, signed in
/// with the address's password when it has one.
redisContext* OpenRedisContext(const RedisAddress& address, std::chrono::milliseconds timeout, std::string& error);
/// Sends a command given as arguments.
int AppendRedisCommand(redisContext* context, const RedisCommand& command);
/// Copies a reply out of the library's structure.
RedisReply CopyRedisReply(const void* reply, std::string* refused);

}  // namespace ludo::server
