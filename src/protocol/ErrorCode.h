#pragma once
// The error codes every service answers with. Numbers are stable; names travel as texts too.
#include <cstdint>
#include <string>
#include <string_view>

namespace ludo::protocol {

/// An expected failure, as sent on the wire ("code" number and "error" name).
enum class ErrorCode : int {
  Ok = 0,
  MalformedMessage = 1,     ///< not JSON, wrong type of a field, missing field
  MessageTooLarge = 2,      ///< frame or body over kMaxFrameBytes (connection is closed)
  UnknownOperation = 3,     ///< "op" or endpoint not known
  NotAuthenticated = 4,     ///< no token or ticket given
  InvalidToken = 5,         ///< forged, wrong kind or unreadable token
  TokenExpired = 6,         ///< a once-valid token past its expiry
  NicknameClaim = 7,        ///< the client claimed an id that is not its account's
  WrongState = 8,           ///< operation not allowed in the connection's state
  LimitExceeded = 9,        ///< a text, count or value over its limit
  Internal = 10,            ///< a server fault; nothing was changed
  ServiceUnavailable = 11,  ///< the database could not be reached
  RateLimited = 12,         ///< too many requests or attempts; retry after "retryAfterMs" (docs/PROTOCOL.md)
  Busy =
      13,  ///< the server's bounded work queues (or this caller's share of them) are full; retry after "retryAfterMs"
  UnsupportedVersion = 14,  ///< the client speaks a protocol version this server does not (update one of them)
  RoomNotFound = 32,
  RoomFull = 33,
  RoomClosed = 34,
  RoomNameTaken = 35,
  NotInRoom = 36,
  AlreadyInRoom = 37,
  EventRefused = 38,  ///< the referee refused a match event: not relayed, nothing changed
  NotSeated = 39,     ///< the account has no seat at the table the server fixed
  Draining = 40,      ///< the server is restarting: it finishes its matches but takes no new table (go elsewhere)
  UserOffline = 64,
  AccountNotFound = 96,
  InvalidCredentials = 97,
  EmailTaken = 98,
  InvalidEmail = 99,
  InvalidPassword = 100,
  NotOwner = 101,  ///< another account's data
  IdentityLinkedElsewhere = 102,
  FriendNotFound = 103,
  InvalidRequest = 104,  ///< a value out of its documented range
  NotFound = 105,        ///< no such record visible to this caller
  Forbidden = 106,
  NotEnoughCoins = 107,  ///< the wallet holds fewer coins than the operation takes
  AlreadyDone = 108,     ///< a once-only grant or purchase that was already made (owned pack, used receipt)
};

/// The stable name of a code ("RoomFull"), used as the "error" text.
std::string_view ErrorName(ErrorCode code);
/// The HTTP status an HTTP endpoint answers a code with.
int HttpStatusFor(ErrorCode code);

/// An error with a message for people (never containing a secret).
struct Error {
  ErrorCode code = ErrorCode::Internal;
  std::string_view Name() const { return ErrorName(code); }
  std::string message;
  /// With RateLimited (and a busy ServiceUnavailable): milliseconds before a retry can succeed.
  std::int64_t retryAfterMs = 0;
};

/// A Busy error with its retry time: the work did not fit and was not queued.
inline Error BusyError(std::string message, std::int64_t retryAfterMs = 1000) {
  return Error{ErrorCode::Busy, std::move(message), retryAfterMs};
}

/// A RateLimited error with its retry time.
inline Error RateLimitedError(std::string message, std::int64_t retryAfterMs) {
  return Error{ErrorCode::RateLimited, std::move(message), retryAfterMs};
}

}  // namespace ludo::protocol
