#pragma once
#include <string>

namespace state {

/// What the menu says to a player whose seat the server gave up while the device was away:
/// `ended` when the match ended meanwhile (else it went on without the player), the place (1 for
/// first, 0 for none), the stake and the coins won (-1 while the prizes are not known).
std::string SeatLostNotice(bool ended, int place, int stake, int prize);

/// "1st", "2nd", "3rd", "4th".
std::string Ordinal(int place);

}  // namespace state
