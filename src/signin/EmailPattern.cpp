#include "signin/EmailPattern.h"

#include <boost/regex.hpp>

namespace accounts {

const char* EmailPattern::Text() {
  // A quoted local part or a dotted one ending in a letter or digit; then a bracketed IPv4 address
  // or dot-terminated labels and a 2..24 character top-level label.
  return R"re(^(?(?=")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(?=\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)re";
}

std::string EmailPattern::Normalise(const std::string& typed) {
  size_t start = typed.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  size_t end = typed.find_last_not_of(" \t");
  std::string out = typed.substr(start, end - start + 1);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string EmailPattern::RegistrationProblem(const std::string& email, const std::string& password,
                                              const std::string& nickname) {
  const std::string head = "Invalid input specified: ";
  if (email.empty()) return head + "type your e-mail address.";
  if (!IsValid(email)) return head + "the e-mail address must look like name@example.com.";
  if (password.size() < 6) return head + "the password needs at least 6 characters.";
  if (nickname.empty()) return head + "type a name for the table.";
  return "";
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
