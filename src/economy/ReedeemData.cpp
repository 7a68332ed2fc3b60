/*
 * Builds a coin redemption request from the caller's values and formats its UTC timestamp; the
 * clock reading is passed in, so equal inputs give equal records.
 */
#include "economy/ReedeemData.h"

#include <cstdio>
#include <ctime>

namespace economy {

// Any value other than easyPaise yields "jazzCash".
std::string_view AccountTypeName(accountType type) { return type == accountType::easyPaise ? "easyPaise" : "jazzCash"; }

ReedeemData MakeReedeemData(const std::string& playerName, const std::string& playerID, int coins,
                            const std::string& accountNumber, accountType type, const std::string& accountTitle,
                            std::chrono::system_clock::time_point now) {
  ReedeemData data;
  data.id = 0;
  data.playerName = playerName;
  data.playerID = playerID;
  data.timeSpan = 1;
  data.coins = coins;
  data.accountNumber = accountNumber;
  data.accounttype = std::string(AccountTypeName(type));
  data.bankAccoutName = data.accounttype;
  data.accountTitle = accountTitle;
  data.time = IsoUtcTime(now);
  data.status = "";
  data.detail = "";
  return data;
}

std::string IsoUtcTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  // Integer division truncates toward zero, so negative times need the correction below. For ms =
  // -1 the quotient 0 becomes -1, and the printed milliseconds are (-1 + 1000) % 1000 = 999,
  // giving 23:59:59.999 on 1969-12-31.
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  if (ms % 1000 < 0) --seconds;  // times before 1970 round down
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(((ms % 1000) + 1000) % 1000));
  return text;
}

}  // namespace economy
