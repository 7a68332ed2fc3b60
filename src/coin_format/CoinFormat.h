#pragma once
#include <string>

namespace economy {

/// Coin amounts as the screens show them.
struct CoinFormat {
  /// The counters' form: at least two digits, thousands grouped by spaces; 0 is "0".
  /// 5 -> "05", 1500 -> "1 500", 2500000 -> "2 500 000".
  static std::string Grouped(long long amount);
  /// The match-up screen's compact form: 999 -> "999", 1000 -> "1k", 1500 -> "1.5k", 2000000 -> "2M".
  static std::string Compact(long long amount);
};

}  // namespace economy
