#include "protocol/ErrorCode.h"

namespace ludo::protocol {

std::string_view ErrorName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok:
      return "Ok";
    case ErrorCode::MalformedMessage:
      return "MalformedMessage";
    case ErrorCode::MessageTooLarge:
      return "MessageTooLarge";
    case ErrorCode::UnknownOperation:
      return "UnknownOperation";
    case ErrorCode::NotAuthenticated:
      return "NotAuthenticated";
    case ErrorCode::InvalidToken:
      return "InvalidToken";
    case ErrorCode::TokenExpired:
      return "TokenExpired";
    case ErrorCode::NicknameClaim:
      return "NicknameClaim";
    case ErrorCode::WrongState:
      return "WrongState";
    case ErrorCode::LimitExceeded:
      return "LimitExceeded";
    case ErrorCode::Internal:
      return "Internal";
    case ErrorCode::ServiceUnavailable:
      return "ServiceUnavailable";
    case ErrorCode::RateLimited:
      return "RateLimited";
    case ErrorCode::Busy:
      return "Busy";
    case ErrorCode::UnsupportedVersion:
      return "UnsupportedVersion";
    case ErrorCode::RoomNotFound:
      return "RoomNotFound";
    case ErrorCode::RoomFull:
      return "RoomFull";
    case ErrorCode::RoomClosed:
      return "RoomClosed";
    case ErrorCode::RoomNameTaken:
      return "RoomNameTaken";
    case ErrorCode::NotInRoom:
      return "NotInRoom";
    case ErrorCode::AlreadyInRoom:
      return "AlreadyInRoom";
    case ErrorCode::EventRefused:
      return "EventRefused";
    case ErrorCode::NotSeated:
      return "NotSeated";
    case ErrorCode::Draining:
      return "Draining";
    case ErrorCode::UserOffline:
      return "UserOffline";
    case ErrorCode::AccountNotFound:
      return "AccountNotFound";
    case ErrorCode::InvalidCredentials:
      return "InvalidCredentials";
    case ErrorCode::EmailTaken:
      return "EmailTaken";
    case ErrorCode::InvalidEmail:
      return "InvalidEmail";
    case ErrorCode::InvalidPassword:
      return "InvalidPassword";
    case ErrorCode::NotOwner:
      return "NotOwner";
    case ErrorCode::IdentityLinkedElsewhere:
      return "IdentityLinkedElsewhere";
    case ErrorCode::FriendNotFound:
      return "FriendNotFound";
    case ErrorCode::InvalidRequest:
      return "InvalidRequest";
    case ErrorCode::NotFound:
      return "NotFound";
    case ErrorCode::Forbidden:
      return "Forbidden";
    case ErrorCode::NotEnoughCoins:
      return "NotEnoughCoins";
    case ErrorCode::AlreadyDone:
      return "AlreadyDone";
  }
  return "Internal";
}

int HttpStatusFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok:
      return 200;
    case ErrorCode::MessageTooLarge:
      return 413;
    case ErrorCode::UnknownOperation:
    case ErrorCode::NotFound:
    case ErrorCode::AccountNotFound:
    case ErrorCode::FriendNotFound:
      return 404;
    case ErrorCode::NotAuthenticated:
    case ErrorCode::InvalidToken:
    case ErrorCode::TokenExpired:
    case ErrorCode::InvalidCredentials:
      return 401;
    case ErrorCode::NicknameClaim:
    case ErrorCode::NotOwner:
    case ErrorCode::Forbidden:
      return 403;
    case ErrorCode::EmailTaken:
    case ErrorCode::IdentityLinkedElsewhere:
    case ErrorCode::RoomNameTaken:
    case ErrorCode::AlreadyDone:
      return 409;
    case ErrorCode::Internal:
      return 500;
    case ErrorCode::ServiceUnavailable:
    case ErrorCode::Busy:
    case ErrorCode::Draining:
      return 503;
    case ErrorCode::RateLimited:
      return 429;
    default:
      return 400;
  }
}

}  // namespace ludo::protocol
