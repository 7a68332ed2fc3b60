#include "signin/EmailPattern.h"

#include <boost/regex.hpp>

namespace accounts {

const char* EmailPattern::Text() {
  // A quoted local part or a dotted one ending in a letter or digit; then a bracketed IPv4 address
  // or dot-terminated labels and a 2..24 character top-level label.
  return R"re(^(?(?=")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(?=\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)re";
}

bool EmailPattern::IsValid(const std::string& address) {
  static const boost::regex pattern(Text(), boost::regex::perl);
  if (address.size() > kMaxLength) return false;
  try {
    return boost::regex_match(address, pattern);
  } catch (const std::runtime_error&) {
    // Boost.Regex gives up on pathological inputs instead of running forever: treat as invalid.
    return false;
  }
}

}  // namespace accounts
