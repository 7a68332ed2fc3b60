#pragma once
#include <cstddef>
#include <string>

namespace accounts {

/// The address check of the registration dialog. Case-sensitive on purpose: the first and last
/// character of the local part, the first character of each domain label and the whole top-level
/// label must be lower case (or digits), as the registration screen has always accepted.
class EmailPattern {
 public:
  /// The pattern in Boost.Regex's Perl syntax: the two conditionals test with look-aheads.
  static const char* Text();
  /// The longest address there is (a mail path holds 256 characters with its angle brackets):
  /// anything longer is refused before the pattern runs, which bounds the pattern's work.
  static constexpr std::size_t kMaxLength = 254;
  /// Whether `address` is at most kMaxLength long and matches the whole pattern.
  static bool IsValid(const std::string& address);
};

}  // namespace accounts
