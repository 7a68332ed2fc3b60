#include <gtest/gtest.h>

#include "signin/EmailPattern.h"

namespace {

struct Case {
  const char* address;
  bool valid;
};

// The registration dialog's address rule, including its case sensitivity.
const Case kCases[] = {
    {"anna@example.com", true},
    {"a.b-c+d@mail.example.co", true},
    {"a_b@sub.domain.org", true},
    {"9x@d9.io", true},
    {"\"quoted name\"@example.com", true},
    {"x@[192.168.0.1]", true},
    {"Anna@example.com", false},      // upper case first character of the local part
    {"annA@example.com", false},      // upper case last character of the local part
    {"anNa@example.com", true},       // upper case inside the local part is allowed
    {"anna@Example.com", false},      // upper case first character of a label
    {"anna@example.Com", false},      // upper case in the top-level label
    {"an..na@example.com", false},    // two dots in a row
    {".anna@example.com", false},
    {"anna.@example.com", false},
    {"anna@example", false},          // no top-level label
    {"anna@example.c", false},        // top-level label of one character
    {"anna@example.abcdefghijklmnopqrstuvwx", true},   // 24 characters
    {"anna@example.abcdefghijklmnopqrstuvwxy", false}, // 25 characters
    {"anna@example.com-", false},
    {"annaexample.com", false},
    {"", false},
    {"anna@example.com\n", false},
};

TEST(SignInEmailPattern, AcceptsAndRefusesAsTheDialogDoes) {
  for (const auto& c : kCases) EXPECT_EQ(accounts::EmailPattern::IsValid(c.address), c.valid) << c.address;
}

TEST(SignInEmailPattern, AddressesAreBoundedSoHostileInputNeverReachesThePattern) {
  using accounts::EmailPattern;
  // The longest valid address passes, one character more is refused whatever it looks like.
  const std::string domain = "@example.com";
  std::string longest = "a" + std::string(EmailPattern::kMaxLength - domain.size() - 2, 'b') + "a" + domain;
  ASSERT_EQ(longest.size(), EmailPattern::kMaxLength);
  EXPECT_TRUE(EmailPattern::IsValid(longest));
  EXPECT_FALSE(EmailPattern::IsValid("a" + longest));
  // A pathological input of any length is within the bound or refused before matching.
  std::string hostile(5000, 'a');
  hostile += "@";
  hostile += std::string(5000, '-');
  EXPECT_FALSE(EmailPattern::IsValid(hostile));
  std::string hostileWithin = std::string(120, 'a') + "@" + std::string(EmailPattern::kMaxLength - 121, '-');
  EXPECT_FALSE(EmailPattern::IsValid(hostileWithin));
}

}  // namespace

TEST(SignInEmailPattern, TypedAddressesAreLowerCasedAndEachProblemIsNamed) {
  using accounts::EmailPattern;
  EXPECT_EQ(EmailPattern::Normalise("  Ann.Lee@Example.COM "), "ann.lee@example.com");
  EXPECT_TRUE(EmailPattern::IsValid(EmailPattern::Normalise("Ann@Example.com")));
  EXPECT_EQ(EmailPattern::Normalise("   "), "");
  struct Case {
    const char *email, *password, *nickname, *problem;
  };
  const Case cases[] = {
      {"ann@example.com", "secret", "Ann", ""},
      {"", "secret", "Ann", "Invalid input specified: type your e-mail address."},
      {"ann@", "secret", "Ann", "Invalid input specified: the e-mail address must look like name@example.com."},
      {"ann@example.com", "12345", "Ann", "Invalid input specified: the password needs at least 6 characters."},
      {"ann@example.com", "secret", "", "Invalid input specified: type a name for the table."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EmailPattern::RegistrationProblem(c.email, c.password, c.nickname), c.problem) << c.email;
}
