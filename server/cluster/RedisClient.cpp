#include "server/cluster/RedisClient.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <fstream>

#include "server/metrics/MetricsRegistry.h"

namespace ludo::server {

using protocol::Done;
using protocol::ErrorCode;
using protocol::MakeError;
using protocol::Result;

Result<RedisAddress> RedisAddress::Parse(const std::string& url) {
  constexpr std::string_view kScheme = "redis://";
  if (url.rfind(kScheme, 0) != 0)
    return MakeError(ErrorCode::InvalidRequest, "the cluster address must look like redis://HOST:PORT, not " + url);
  std::string rest = url.substr(kScheme.size());
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.find('@') != std::string::npos || rest.find('/') != std::string::npos)
    return MakeError(ErrorCode::InvalidRequest,
                     "give the cluster address as redis://HOST:PORT only (no user, password or database)");
  RedisAddress a;
  auto colon = rest.rfind(':');
  a.host = colon == std::string::npos ? rest : rest.substr(0, colon);
  if (colon != std::string::npos) {
    const char* first = rest.data() + colon + 1;
    const char* last = rest.data() + rest.size();
    auto [end, ec] = std::from_chars(first, last, a.port);
    // Requiring end == last rejects trailing characters such as "6380x"; an empty port already
    // fails in from_chars.
    if (ec != std::errc() || end != last || a.port < 1 || a.port > 65535)
      return MakeError(ErrorCode::InvalidRequest, "the port in " + url + " must be a number from 1 to 65535");
  }
  if (a.host.empty()) return MakeError(ErrorCode::InvalidRequest, "the cluster address " + url + " has no host");
  return a;
}

namespace {

// Splits into whole seconds and the remainder in microseconds: 1500 ms gives 1 s and 500000 us.
timeval ToTimeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

}  // namespace

redisContext* OpenRedisContext(const RedisAddress& address, std::chrono::milliseconds timeout, std::string& error) {
  redisContext* c = redisConnectWithTimeout(address.host.c_str(), address.port, ToTimeval(timeout));
  if (c == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  if (c->err != 0 || redisSetTimeout(c, ToTimeval(timeout)) != REDIS_OK) {
    error = c->errstr;
    redisFree(c);
    return nullptr;
  }
  if (!address.password.empty()) {
    RedisCommand auth = {"AUTH"};
    if (!address.user.empty()) auth.push_back(address.user);
    auth.push_back(address.password);
    void* raw = nullptr;
    if (AppendRedisCommand(c, auth) != REDIS_OK || redisGetReply(c, &raw) != REDIS_OK || raw == nullptr) {
      error = c->err != 0 ? c->errstr : "no answer to AUTH";
      if (raw != nullptr) freeReplyObject(raw);
      redisFree(c);
      return nullptr;
    }
    std::string refused;
    CopyRedisReply(raw, &refused);
    freeReplyObject(raw);
    if (!refused.empty()) {
      // Redis's own text ("WRONGPASS ...") names no secret.
      error = "Redis refused the node's password (" + refused + "): check --redis-password-file";
      redisFree(c);
      return nullptr;
    }
  }
  return c;
}

Result<Done> RedisAddress::ReadPasswordFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line))
    return MakeError(ErrorCode::InvalidRequest, "cannot read the Redis password from " + path);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  std::size_t space = line.find(' ');
  if (space != std::string::npos) {
    user = line.substr(0, space);
    line.erase(0, line.find_first_not_of(' ', space));
  }
  if (line.empty() || line.find(' ') != std::string::npos)
    return MakeError(ErrorCode::InvalidRequest,
                     "the first line of " + path + " must be the Redis password, or an ACL user and its password");
  password = line;
  return Done{};
}

// Passes explicit lengths, so arguments may contain spaces, newlines or zero bytes. hiredis
// formats them into its own buffer, so the pointers need to last only for this call.
int AppendRedisCommand(redisContext* context, const RedisCommand& command) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  argv.reserve(command.size());
  lengths.reserve(command.size());
  for (const auto& a : command) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  return redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data());
}

// Copies the reply in depth, so the caller can free the raw one. An error becomes a Status with
// its text, and refused, if given, keeps the first error met, nested ones included.
RedisReply CopyRedisReply(const void* raw, std::string* refused) {
  const auto* r = static_cast<const redisReply*>(raw);
  RedisReply out;
  switch (r->type) {
    case REDIS_REPLY_STRING:
      out.kind = RedisReply::Kind::String;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_STATUS:
      out.kind = RedisReply::Kind::Status;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ERROR:
      out.kind = RedisReply::Kind::Status;
      out.text.assign(r->str, r->len);
      if (refused != nullptr && refused->empty()) *refused = out.text;
      break;
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::Kind::Integer;
      out.integer = r->integer;
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = RedisReply::Kind::Array;
      for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(CopyRedisReply(r->element[i], refused));
      break;
    default:
      out.kind = RedisReply::Kind::Nil;
  }
  return out;
}

RedisClient::RedisClient(RedisAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

RedisClient::~RedisClient() {
  std::lock_guard lock(mutex_);
  DropLocked();
}

void RedisClient::DropLocked() {
  if (context_ != nullptr) redisFree(context_);
  context_ = nullptr;
}

// Call with mutex_ held. Callers pass errstr, which is converted to a std::string before the call,
// so the text outlives the context freed here.
protocol::Error RedisClient::Broken(const std::string& what) {
  DropLocked();
  return MakeError(ErrorCode::ServiceUnavailable, "the cluster's Redis at " + address_.ToString() +
                                                      " is unreachable (" + what + "); try again shortly");
}

Result<Done> RedisClient::Reconnect() {
  std::lock_guard lock(mutex_);
  // Drops the old context even if it still works; overwriting the pointer would leak it.
  DropLocked();
  std::string error;
  context_ = OpenRedisContext(address_, timeout_, error);
  if (context_ == nullptr) return Broken(error);
  return Done{};
}

// Tells only that a context is held: a lost server shows up when the next command fails.
bool RedisClient::connected() const {
  std::lock_guard lock(mutex_);
  return context_ != nullptr;
}

Result<RedisReply> RedisClient::Run(const RedisCommand& command) {
  auto replies = Pipeline({command});
  if (!replies) return replies.error();
  // On success Pipeline returns one reply for each command, so front exists.
  return std::move(replies->front());
}

Result<std::vector<RedisReply>> RedisClient::Pipeline(const std::vector<RedisCommand>& commands) {
  std::lock_guard lock(mutex_);
  if (context_ == nullptr) return Broken("not connected");
  static auto& roundTrips = metrics::MetricsRegistry::Default().GetHistogram(
      "ludo_redis_round_trip_seconds", "Time of one round trip to Redis (a command or a pipeline)");
  metrics::ScopedTimer timed(roundTrips);
  for (const auto& c : commands)
    if (AppendRedisCommand(context_, c) != REDIS_OK) return Broken(context_->errstr);
  std::vector<RedisReply> replies;
  std::string refused;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) return Broken(context_->errstr);
    replies.push_back(CopyRedisReply(raw, &refused));
    freeReplyObject(raw);
  }
  if (commands.size() == 1 && !refused.empty())
    return MakeError(ErrorCode::InvalidRequest, "Redis refused " + commands.front().front() + ": " + refused);
  return replies;
}

}  // namespace ludo::server
