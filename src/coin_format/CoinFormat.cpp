#include "coin_format/CoinFormat.h"

#include <cstdio>

namespace economy {

std::string CoinFormat::Grouped(long long amount) {
  if (amount == 0) return "0";
  bool negative = amount < 0;
  unsigned long long value = negative ? 0ULL - static_cast<unsigned long long>(amount) : static_cast<unsigned long long>(amount);
  std::string digits = std::to_string(value);
  if (digits.size() < 2) digits = "0" + digits;
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count > 0 && count % 3 == 0) out.insert(out.begin(), ' ');
    out.insert(out.begin(), *it);
    ++count;
  }
  return negative ? "-" + out : out;
}

namespace {
std::string OneDecimal(long long amount, long long unit, const char* suffix) {
  if (amount % unit == 0) return std::to_string(amount / unit) + suffix;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(amount) / static_cast<double>(unit));
  std::string text = buf;
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text + suffix;
}
}  // namespace

std::string CoinFormat::Compact(long long amount) {
  if (amount < 1000) return std::to_string(amount);
  if (amount < 1000000) return OneDecimal(amount, 1000, "k");
  return OneDecimal(amount, 1000000, "M");
}

}  // namespace economy
