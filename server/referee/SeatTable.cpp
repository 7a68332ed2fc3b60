/*
 * Builds the seat list in three steps: the players, then bots for the slots left over, then one
 * sort by id that fixes the turn order.
 */
#include "server/referee/SeatTable.h"

#include <algorithm>

namespace ludo::server {

using protocol::realtime::FixedSeat;

std::vector<FixedSeat> FixSeats(const std::vector<AdmittedPlayer>& players, const TableTerms& terms,
                                const DrawInt& draw) {
  std::vector<FixedSeat> seats;
  for (const auto& p : players) {
    FixedSeat s;
    s.actor = p.actor;
    s.id = p.userId;
    seats.push_back(std::move(s));
  }
  const int humans = static_cast<int>(seats.size());
  // One player at a four-seat table gives slots 0, 1 and 2; two players give 1 and 2. With
  // seatsToFill 0 the loop adds no bot.
  for (int slot = std::max(humans - 1, 0); slot + 1 < terms.seatsToFill; ++slot) {
    FixedSeat bot;
    bot.id = "_BOT" + std::to_string(slot);
    bot.isBot = true;
    bot.name = "Guest" + std::to_string(draw(100000, 999998));
    bot.avatar = draw(0, kAvatarCount - 2);
    seats.push_back(std::move(bot));
  }
  // Stable, so that equal ids (never seen in practice) keep their join order.
  std::stable_sort(seats.begin(), seats.end(), [](const FixedSeat& a, const FixedSeat& b) { return a.id < b.id; });
  return seats;
}

}  // namespace ludo::server
