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
  /// The address as the dialogs take it before checking or sending it: without the spaces around
  /// it and in lower case (an address's case does not matter to its mail, and the pattern wants
  /// lower case), so "Ann@Example.COM " is "ann@example.com".
  static std::string Normalise(const std::string& typed);
  /// What is wrong with the registration's three fields, as the player must fix it; empty when
  /// nothing is. Starts with the dialog's "Invalid input specified".
  static std::string RegistrationProblem(const std::string& email, const std::string& password,
                                         const std::string& nickname);
};

}  // namespace accounts
