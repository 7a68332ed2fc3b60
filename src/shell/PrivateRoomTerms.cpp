#include "shell/PrivateRoomTerms.h"

#include "coin_format/CoinFormat.h"

namespace shell {

namespace {

/// A sentence's amount, not a counter's: no leading zero ("5", "12", "1 000").
std::string Amount(long long n) { return n >= 0 && n < 10 ? std::to_string(n) : economy::CoinFormat::Grouped(n); }

std::string Coins(long long n) { return Amount(n) + (n == 1 ? " coin" : " coins"); }

}  // namespace

PrivateRoomTerms PrivateRoomTerms::For(const ludo::protocol::realtime::RoomLookup& lookup, int coins) {
  using Status = ludo::protocol::realtime::RoomLookupStatus;
  PrivateRoomTerms terms;
  switch (lookup.status) {
    case Status::NotFound:
      terms.problem = "No room has this code: it may have ended. Check the code with your friend and try again.";
      return terms;
    case Status::Full:
      terms.problem = "This room is full. Ask your friend for the code of a new room.";
      return terms;
    case Status::Closed:
      terms.problem = "This room's match has begun. Ask your friend for the code of a new room.";
      return terms;
    case Status::Open:
      break;
  }
  if (lookup.stake == ludo::protocol::realtime::RoomLookup::kStakeUnknown) {
    terms.stakeKnown = false;
    terms.stakeLine = "The stake is shown once you are in the room";
    terms.canJoin = true;
    return terms;
  }
  terms.stakeLine = "Stake: " + Coins(lookup.stake) + " (you have " + Amount(coins) + ")";
  if (coins < lookup.stake) {
    terms.problem = "You need at least " + Coins(lookup.stake) + " to join this room: spin the wheel or watch a video.";
    return terms;
  }
  terms.canJoin = true;
  return terms;
}

}  // namespace shell
