#include "state/SeatLostNotice.h"

namespace state {

std::string Ordinal(int place) {
  const int tens = place % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (place % 10 == 1) suffix = "st";
    if (place % 10 == 2) suffix = "nd";
    if (place % 10 == 3) suffix = "rd";
  }
  return std::to_string(place) + suffix;
}

std::string SeatLostNotice(bool ended, int place, int stake, int prize) {
  std::string text = ended ? "The match ended while you were away: " : "The match went on without you: ";
  text += place > 0 ? Ordinal(place) + " place" : std::string("no place");
  if (prize > 0)
    text += ", you won " + std::to_string(prize) + " coins.";
  else if (prize < 0)
    text += ". Your coins show the prizes once they are paid.";
  else if (stake > 0)
    text += ", stake lost (" + std::to_string(stake) + (stake == 1 ? " coin)." : " coins).");
  else
    text += ", no coins were at stake.";
  return text;
}

}  // namespace state
