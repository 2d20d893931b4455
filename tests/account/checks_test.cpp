// The form checks in the order a player meets them: each row makes every earlier check pass and
// fails exactly one.
#include <gtest/gtest.h>

#include "account/account_checks.h"

namespace {

// The filters are written in different cases on purpose of the tests below, which expect "NAZIboy"
// and "ShitHead" to be caught: matching ignores case and finds the word inside a longer name.
// Everything else keeps its default, including a minimum password length of 5.
zt_LoginProDataBase Settings() {
  zt_LoginProDataBase s;
  s.UserNameFilters = {"shit", "Nazi"};
  return s;
}

TEST(SignInChecks, EmptyFieldsInOrder) {
  EXPECT_EQ(zt_AccountChecks::SignIn("", ""), "User name can't be empty, please write your user name");
  EXPECT_EQ(zt_AccountChecks::SignIn("alex", ""), "Password can't be empty, please write your password");
  EXPECT_EQ(zt_AccountChecks::SignIn("alex", "pw"), std::nullopt);
}

TEST(SignUpChecks, EveryRefusalInOrder) {
  // The base every row starts from. It must pass all checks itself, which the last line of the
  // test confirms; otherwise a row could fail for a reason it doesn't name.
  const zt_SignUpInput valid{"alex", "AlexTheGreat", "alex@example.com", "secret1", "secret1"};
  struct Case {
    const char* what;
    zt_SignUpInput input;
    const char* message;
  };
  // Changes a copy, so no row affects another.
  auto with = [&](auto change) {
    zt_SignUpInput in = valid;
    change(in);
    return in;
  };
  // Many rows also break a later rule, and the expected message shows which check comes first.
  // "short password" has 4 characters and a repeat that differs, yet the length is reported;
  // "repeat differs" also has a login of 2 characters, yet the mismatch is reported. Moving a
  // check in SignUp therefore fails a row here even if every rule still works.
  const Case cases[] = {
      {"everything empty", zt_SignUpInput{}, "Login name is empty"},
      {"no nick", with([](auto& i) { i.nick = ""; i.password = ""; }), "Nick name is empty"},
      {"no password", with([](auto& i) { i.password = ""; i.rePassword = ""; }), "Password is empty"},
      {"no repeat", with([](auto& i) { i.rePassword = ""; i.email = ""; }), "Re-password is empty"},
      {"no email", with([](auto& i) { i.email = ""; i.password = "x"; }), "Email is empty"},
      {"bad email", with([](auto& i) { i.email = "alex@"; i.password = "x"; }), "The given email is not a email format."},
      {"short password", with([](auto& i) { i.password = "abcd"; i.rePassword = "other"; }), "your password must be at least <b>5</b> characters"},
      {"repeat differs", with([](auto& i) { i.rePassword = "secret2"; i.user = "al"; }), "Passwords doesn't match."},
      {"short login", with([](auto& i) { i.user = "al"; i.nick = "bad!"; }), "Login name need have at least 3 or more characters length."},
      {"login characters", with([](auto& i) { i.user = "al-ex"; i.nick = "bad!"; }), "Login Name contain not allowed characters."},
      {"nick characters", with([](auto& i) { i.nick = "bad|nick"; }), "Nick Name contain not allowed characters."},
      {"filtered nick", with([](auto& i) { i.nick = "NAZIboy"; }), "Your nick name is or contain an word that is not allowed."},
      {"nick equals login", with([](auto& i) { i.nick = "alex"; }), "Nick name can't be same as Login Name."},
  };
  const zt_LoginProDataBase settings = Settings();
  for (const Case& c : cases) EXPECT_EQ(zt_AccountChecks::SignUp(c.input, settings), c.message) << c.what;
  EXPECT_EQ(zt_AccountChecks::SignUp(valid, settings), std::nullopt);
}

TEST(SignUpChecks, WithoutVerificationTheAddressIsNotAsked) {
  // With verification off, neither the empty check nor the format check applies to the address.
  zt_LoginProDataBase settings = Settings();
  settings.RequiredEmailVerification = false;
  EXPECT_EQ(zt_AccountChecks::SignUp({"alex", "AlexNick", "", "secret1", "secret1"}, settings), std::nullopt);
  EXPECT_EQ(zt_AccountChecks::SignUp({"alex", "AlexNick", "not an address", "secret1", "secret1"}, settings), std::nullopt);
}

TEST(SignUpChecks, FilterCanBeSwitchedOff) {
  zt_LoginProDataBase settings = Settings();
  settings.FilterUserNames = false;
  // "shitty" contains the filter "shit" and breaks no other rule, so it passes only because the
  // filter is off.
  EXPECT_EQ(zt_AccountChecks::SignUp({"alex", "shitty", "a@b.cd", "secret1", "secret1"}, settings), std::nullopt);
}

TEST(SignUpChecks, LoginNameIsCleanedWhileTyped) {
  EXPECT_EQ(zt_AccountChecks::CleanLoginName("al-ex!"), "alex");
  // Cleaning removes characters instead of refusing the name. The space stays, while the
  // underscore and the accented letter go, the latter without leaving a stray byte behind.
  EXPECT_EQ(zt_AccountChecks::CleanLoginName("Al Ex_9é"), "Al Ex9");
}

TEST(EmailPattern, AcceptsAndRefuses) {
  for (const char* ok : {"a@b.cd", "first.last@mail.example.com", "x+tag@do-main.org"}) EXPECT_TRUE(zt_AccountChecks::IsEmail(ok)) << ok;
  // A hyphen is fine inside a domain label but not at its start or end. The last entry is a valid
  // address plus a line break, so the pattern has to match up to the very end of the text.
  for (const char* bad : {"", "a@b", "a..b@c.de", ".a@b.cd", "a@-b.cd", "a@b.c-", "a b@c.de", "a@b.cd\n"})
    EXPECT_FALSE(zt_AccountChecks::IsEmail(bad)) << bad;
}

TEST(ChangePasswordChecks, EveryRefusalInOrder) {
  const zt_LoginProDataBase s = Settings();
  EXPECT_EQ(zt_AccountChecks::ChangePassword("", "", "", s), "Password is empty");
  EXPECT_EQ(zt_AccountChecks::ChangePassword("old", "", "", s), "New Password is empty");
  EXPECT_EQ(zt_AccountChecks::ChangePassword("old", "new", "", s), "Confirm password is empty");
  // The two differ only in the case of the last letter, so the comparison is case-sensitive. Both
  // are also shorter than 5 characters, which shows that the mismatch is reported before the
  // length.
  EXPECT_EQ(zt_AccountChecks::ChangePassword("old", "new", "neW", s), "New Passwords do not match.");
  // "same" has only 4 characters too, so this check also comes before the length.
  EXPECT_EQ(zt_AccountChecks::ChangePassword("same", "same", "same", s), "New password can't be the same as the current.");
  EXPECT_EQ(zt_AccountChecks::ChangePassword("old", "newp", "newp", s), "your password must be at least <b>5</b> characters");
  EXPECT_EQ(zt_AccountChecks::ChangePassword("old", "newpw", "newpw", s), std::nullopt);
}

TEST(ResetChecks, RequestStep) {
  EXPECT_EQ(zt_AccountChecks::ResetRequest("", ""), "Email can't be empty.");
  // The user name is the first argument, but the email is checked first: with both empty, the
  // message above is about the email.
  EXPECT_EQ(zt_AccountChecks::ResetRequest("", "a@b.cd"), "Username can't be empty.");
  EXPECT_EQ(zt_AccountChecks::ResetRequest("alex", "a@b.cd"), std::nullopt);
}

TEST(ResetChecks, ResetStepInOrder) {
  const zt_LoginProDataBase s = Settings();
  EXPECT_EQ(zt_AccountChecks::ResetPassword("", "", "", "", s), "New Password is empty");
  EXPECT_EQ(zt_AccountChecks::ResetPassword("p", "", "", "", s), "Confirm password is empty");
  // From here "p" and "q" differ and are too short, yet the empty key and then the missing user
  // name are reported first. The password rules apply only when all four values are present.
  EXPECT_EQ(zt_AccountChecks::ResetPassword("p", "q", "", "", s), "Key can't be empty");
  EXPECT_EQ(zt_AccountChecks::ResetPassword("p", "q", "LS-1", "", s), "Has logged out, please try again");
  EXPECT_EQ(zt_AccountChecks::ResetPassword("p", "q", "LS-1", "alex", s), "New Passwords do not match.");
  EXPECT_EQ(zt_AccountChecks::ResetPassword("p", "p", "LS-1", "alex", s), "your password must be at least <b>5</b> characters");
  EXPECT_EQ(zt_AccountChecks::ResetPassword("fresh", "fresh", "LS-1", "alex", s), std::nullopt)
      << "any typed key is sent: only the service knows the mailed one";
}

TEST(ProfileChecks, NickChangeAppliesTheRegistrationRules) {
  const zt_LoginProDataBase s = Settings();
  // The first two arguments are the password as typed and the one the client holds. They are
  // compared before the nick is looked at.
  EXPECT_EQ(zt_AccountChecks::ChangeNick("typed", "cached", "Nick", "alex", s), "Password doesn't match!");
  EXPECT_EQ(zt_AccountChecks::ChangeNick("pw", "pw", "", "alex", s), "Empty nick name");
  EXPECT_EQ(zt_AccountChecks::ChangeNick("pw", "pw", "ab", "alex", s), "Nick name should have 3 or more characters");
  EXPECT_EQ(zt_AccountChecks::ChangeNick("pw", "pw", "a/b|c", "alex", s), "Nick Name contain not allowed characters.");
  EXPECT_EQ(zt_AccountChecks::ChangeNick("pw", "pw", "ShitHead", "alex", s), "Your nick name is or contain an word that is not allowed.");
  EXPECT_EQ(zt_AccountChecks::ChangeNick("pw", "pw", "alex", "alex", s), "Nick name can't be same as Login Name.");
  // A space is allowed in a nick, and containing the login name is no obstacle: only an equal name
  // is refused.
  EXPECT_EQ(zt_AccountChecks::ChangeNick("pw", "pw", "Alex Two", "alex", s), std::nullopt);
}

TEST(ProfileChecks, PasswordChange) {
  const zt_LoginProDataBase s = Settings();
  // The wrong current password is reported although "a" is too short as well.
  EXPECT_EQ(zt_AccountChecks::ProfilePassword("typed", "cached", "a", "a", s), "Password doesn't match!");
  EXPECT_EQ(zt_AccountChecks::ProfilePassword("pw", "pw", "abcdef", "abcdeg", s), "New password doesn't match!");
  // 4 characters fail and 5 pass, the same limit as in ChangePassword but with a different
  // message.
  EXPECT_EQ(zt_AccountChecks::ProfilePassword("pw", "pw", "abcd", "abcd", s), "Password should have 5 or more character");
  EXPECT_EQ(zt_AccountChecks::ProfilePassword("pw", "pw", "abcde", "abcde", s), std::nullopt);
}

}  // namespace
