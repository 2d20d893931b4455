// The shared wire pieces: digests, signature recipes, reply grammar, field checks, form encoding.
#include "protocol/admin_requests.h"
#include "protocol/digest.h"
#include "protocol/reply.h"
#include "protocol/requests.h"
#include "protocol/signature.h"
#include "protocol/validation.h"
#include "server/service_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace protocol {
namespace {

namespace texts = server::texts;

// The signature tests below compare against Md5Lower instead of literal digests, so they would not
// notice a wrong hash. This test anchors them with the well-known values for the empty text and
// "abc".
TEST(DigestTest, Md5MatchesKnownDigests) {
  EXPECT_EQ(Md5Upper(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5Upper("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Md5Lower("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

// A whole character becomes one "?", however many bytes it has: the five bytes of the first text
// shrink to four. The last expectation shows that hashing applies this step by itself.
TEST(DigestTest, CharactersOutsideAsciiHashAsQuestionMarks) {
  EXPECT_EQ(ToAsciiBytes("p\xC3\xA4ss"), "p?ss");              // two-byte letter
  // The literal is in two pieces because a hex escape takes in every hex digit that follows.
  // Written together, the 5 would become part of the escape.
  EXPECT_EQ(ToAsciiBytes("\xE2\x82\xAC" "5"), "?5");           // three-byte sign
  EXPECT_EQ(ToAsciiBytes("\xF0\x9F\x98\x80!"), "?!");          // four-byte symbol
  EXPECT_EQ(ToAsciiBytes("a\xFF" "b\xC3"), "a?b?");            // stray bytes, one "?" each
  EXPECT_EQ(Md5Upper("p\xC3\xA4ss"), Md5Upper("p?ss"));
}

// The parts are joined with nothing between them and the key comes last, so both ends must keep to
// the same order. An id is hashed as its decimal digits, 42 as "42K1". The service recipe is the
// key alone, and the desk recipe puts the fixed text "dev" before it.
TEST(SignatureTest, RecipesConcatenateWithTheKey) {
  EXPECT_EQ(RegistrationSignature("bob", "pw", "K1"), Md5Lower("bobpwK1"));
  EXPECT_EQ(AccountSignature("bob", "K1"), Md5Lower("bobK1"));
  EXPECT_EQ(IdSignature(42, "K1"), Md5Lower("42K1"));
  EXPECT_EQ(EmailSignature("b@x.org", "K1"), Md5Lower("b@x.orgK1"));
  EXPECT_EQ(ServiceSignature("K1"), Md5Lower("K1"));
  EXPECT_EQ(NickSignature("Bobby", "K1"), Md5Lower("BobbyK1"));
  EXPECT_EQ(DeskSignature("K1"), Md5Lower("devK1"));
  EXPECT_EQ(TargetSignature("eve", "K1"), Md5Lower("eveK1"));
}

TEST(SignatureTest, MatchesOnlyTheSameDigits) {
  const std::string good = AccountSignature("bob", "K1");
  EXPECT_TRUE(SignatureMatches(good, good));
  std::string flipped = good;
  // Picks a digit that is certain to differ: '0' becomes '1' and anything else becomes '0'.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  EXPECT_FALSE(SignatureMatches(good, flipped));
  // An MD5 text has 32 digits. The first 31 of them are a correct prefix and still must not match.
  EXPECT_FALSE(SignatureMatches(good, good.substr(0, 31)));
  EXPECT_FALSE(SignatureMatches(good, ""));
  // Two empty texts are equal and yet do not match, so an absent signature cannot pass against an
  // empty expected one.
  EXPECT_FALSE(SignatureMatches("", ""));
}

// Fields are read by position, so an empty one must keep its place: "a||b|" has four, and even an
// empty text has one. Lines drop out when blank, and a carriage return at the end of a line is
// removed.
TEST(ReplyTest, SplitKeepsEmptyFieldsAndLinesSkipEmptyOnes) {
  EXPECT_EQ(SplitFields("a||b|"), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(SplitFields(""), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitLines("result\n\nx|y\r\n\n"), (std::vector<std::string>{"result", "x|y"}));
  EXPECT_EQ(JoinFields({"a", "", "b"}), "a||b");
}

// The marker must equal everything before the first bar or line break. "successpt" begins with the
// success marker and "unsuccessful" merely resembles it, so neither counts as success.
TEST(ReplyTest, MarkerIsFieldZeroExactly) {
  struct Case {
    std::string reply;
    std::string_view marker;
    bool has;
  };
  const std::vector<Case> cases = {
      {"success", kMarkerSuccess, true},
      {"success|alice|x", kMarkerSuccess, true},
      {"successpt|10|20", kMarkerPlayTime, true},
      {"successpt|10|20", kMarkerSuccess, false},
      {"unsuccessful", kMarkerSuccess, false},
      {"Error: could not save", kMarkerSave, false},
      {"save|10", kMarkerSave, true},
      {"result\nalice|r|ip|by", kMarkerResult, true},
      {"", kMarkerSuccess, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasMarker(c.reply, c.marker), c.has) << c.reply;
}

// One extra character, such as the space in "7 ", makes the reply something other than an error
// code.
TEST(ReplyTest, ErrorCodeIsTheWholeReply) {
  EXPECT_EQ(ParseErrorCode("7"), 7);
  EXPECT_EQ(ParseErrorCode("12"), 12);
  EXPECT_EQ(ParseErrorCode("7 "), std::nullopt);
  EXPECT_EQ(ParseErrorCode("denied"), std::nullopt);
  EXPECT_EQ(ErrorCodeReply(LoginErrorCode::UserAndEmailNotFound), "9");
}

// The comma closes an entry instead of standing between two. "4,9" therefore lacks its end and is
// refused as a whole, not read as 4 alone. An empty text is a valid empty list, distinct from the
// nullopt of a malformed one.
TEST(ReplyTest, IdListsEndEveryEntryWithAComma) {
  EXPECT_EQ(FormatIdList({4, 9}), "4,9,");
  EXPECT_EQ(FormatIdList({}), "");
  EXPECT_EQ(ParseIdList("4,9,"), (std::vector<std::int64_t>{4, 9}));
  EXPECT_EQ(ParseIdList(""), (std::vector<std::int64_t>{}));
  EXPECT_EQ(ParseIdList("4,9"), std::nullopt);
  EXPECT_EQ(ParseIdList("4,x,"), std::nullopt);
}

TEST(ReplyTest, SignInReplyRoundTripsAndRefusesMalformedOnes) {
  SignInRecord r;
  r.login_name = "alice";
  r.nick_name = "Ace";
  r.kills = 3;
  r.status = AccountStatus::Moderator;
  r.id = 17;
  r.friends = "a/b";
  r.clan_invitations = "4,9,";
  r.purchases = "0,3-";
  r.session = "tok";
  const std::string reply = FormatSignInReply(r);
  // The literal fixes the position of all sixteen fields, marker included. Fields not set above
  // appear with their defaults: zeros, one empty text and -1. The status goes out as a number,
  // here 2 in the eighth field.
  EXPECT_EQ(reply, "success|alice|Ace|3|0|0|0|2|17|a/b|0||-1|4,9,|0,3-|tok");
  auto parsed = ParseSignInReply(reply);
  // The expectations below dereference the result, so the test has to stop here if parsing failed.
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->status, AccountStatus::Moderator);
  EXPECT_EQ(parsed->clan_invitations, "4,9,");
  EXPECT_EQ(parsed->session, "tok");

  // Apart from the bare error code, each entry spoils the good reply in one place: a missing last
  // field, a letter in the kill count, an unknown status 7, or a longer marker.
  const std::vector<std::string> malformed = {
      "2",
      "success|alice|Ace|3|0|0|0|2|17|a/b|0||-1|4,9,|0,3-",  // no session field
      "success|alice|Ace|x|0|0|0|2|17|a/b|0||-1|4,9,|0,3-|tok",
      "success|alice|Ace|3|0|0|0|7|17|a/b|0||-1|4,9,|0,3-|tok",
      "successful|alice|Ace|3|0|0|0|2|17|a/b|0||-1|4,9,|0,3-|tok",
  };
  for (const std::string& m : malformed) EXPECT_FALSE(ParseSignInReply(m)) << m;
}

// A status can be given by name or by number. Names must match in letter case, and 4, the number
// just past Banned, is refused.
TEST(ReplyTest, StatusNamesAndNumbers) {
  EXPECT_EQ(ParseAccountStatus("Admin"), AccountStatus::Admin);
  EXPECT_EQ(ParseAccountStatus("3"), AccountStatus::Banned);
  EXPECT_EQ(ParseAccountStatus("admin"), std::nullopt);
  EXPECT_EQ(ParseAccountStatus("4"), std::nullopt);
  EXPECT_EQ(AccountStatusName(AccountStatus::NormalUser), "NormalUser");
}

// ContainsAnyMarker looks through the whole text, not just field zero, so even a reader that
// searches the entire reply cannot take these refusals for a success. The list is kept by hand: a
// new refusal text is checked only once it is added here.
TEST(ReplyTest, RefusalTextsCarryNoSuccessMarker) {
  for (std::string_view text : {texts::kBadSignature, texts::kBadSession, texts::kMissingField, texts::kRepeatedField,
                                texts::kBadValue, texts::kUnknownOperation, texts::kUnknownScript, texts::kNotAllowed,
                                texts::kWrongResetKey, texts::kLoginTooShort, texts::kLoginCharacters,
                                texts::kNickEmpty, texts::kNickTooShort, texts::kNickCharacters, texts::kNickFiltered,
                                texts::kNickSameAsLogin, texts::kPasswordTooShort, texts::kInternalError,
                                texts::kCoinsRefusedNegative, texts::kCoinsRefusedConflict, texts::kNotBanned,
                                texts::kNoSuchAccount, texts::kAccountNotBanned, texts::kOwnStatus, texts::kAdminsOnly,
                                texts::kStatusBanReason, texts::kNoOpenTicket, texts::kTicketAlreadyOpen,
                                texts::kNoSuchTicket, texts::kFriendsFull, texts::kFriendIsSelf,
                                protocol::kSignInBanned}) {
    EXPECT_FALSE(ContainsAnyMarker(text)) << text;
  }
  // Proves that the check can find something: "save" stands inside this sentence, although
  // HasMarker would not accept it there.
  EXPECT_TRUE(ContainsAnyMarker("could not save"));
}

// A number has one accepted spelling: no plus sign, spaces, leading zero or "-0". Both ends of the
// 64-bit range are accepted, so the bounds are inclusive, and one more than the maximum is refused
// instead of wrapping round.
TEST(ValidationTest, StrictIntegers) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
  };
  const std::vector<Case> cases = {
      {"0", 0},          {"42", 42},          {"-7", -7},          {"", std::nullopt},
      {"-", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"01", std::nullopt}, {"-0", std::nullopt}, {"1e3", std::nullopt}, {"12a", std::nullopt},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseStrictInt(c.text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()),
              c.value)
        << "'" << c.text << "'";
  }
  EXPECT_EQ(ParseStrictInt32("2147483647"), 2147483647);
  EXPECT_EQ(ParseStrictInt32("2147483648"), std::nullopt);
  EXPECT_EQ(ParseStrictInt("5", 0, 4), std::nullopt);
}

// Bars and line breaks divide replies into fields and lines, so a value holding one would shift
// whatever follows it. Commas and slashes are let through, though lists inside a field use them.
TEST(ValidationTest, RecordSeparators) {
  EXPECT_FALSE(HasRecordSeparator("plain text, with-commas/and slashes"));
  EXPECT_TRUE(HasRecordSeparator("a|b"));
  EXPECT_TRUE(HasRecordSeparator("a\nb"));
  EXPECT_TRUE(HasRecordSeparator("a\rb"));
}

TEST(ValidationTest, NamesAndAddresses) {
  EXPECT_TRUE(IsAllowedName("Ace_99 x"));
  EXPECT_FALSE(IsAllowedName(""));
  EXPECT_FALSE(IsAllowedName("al-ex"));
  EXPECT_FALSE(IsAllowedName("J\xC3\xB6rg"));

  for (const char* good : {"a@b.co", "first.last+tag@mail.example.org", "x_y@a-b.c"}) {
    EXPECT_TRUE(IsValidEmail(good)) << good;
  }
  // Among the faults are a domain without a dot, empty pieces around dots, and a domain that
  // begins with a hyphen or a digit.
  for (const char* bad : {"", "plain", "a@b", "a..b@c.de", ".a@c.de", "a@-b.de", "a@b.de.", "a b@c.de", "a@1b.de"}) {
    EXPECT_FALSE(IsValidEmail(bad)) << bad;
  }
  // Apart from its 300 letters before the @ the address is well formed, so its length is what gets
  // it refused.
  EXPECT_FALSE(IsValidEmail(std::string(300, 'a') + "@b.de"));
}

TEST(ValidationTest, Utf8IsWellFormed) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Lead and continuation bytes that line up are not enough. C0 AF and E0 80 AF would both decode
  // to 2F, which has a one-byte form; ED A0 80 would give D800, and F4 90 80 80 would give 110000,
  // one past the last code point. In the final case "(" stands where a continuation byte is due.
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"J\xC3\xB6rg", true},
      {"\xE2\x82\xAC and \xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last one
      {"\xC3", false},                // cut short
      {"\xE2\x82", false},
      {"\x80", false},                // continuation without a lead
      {"\xC0\xAF", false},            // overlong "/"
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},        // a surrogate
      {"\xF4\x90\x80\x80", false},    // above U+10FFFF
      {"\xFF", false},
      {"ok\xC3(", false},
  };
  // PrintToString escapes the bytes, so a failing case stays readable in the test log.
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

// The word is found anywhere in the text, with letter case ignored on both sides. An empty list
// entry needs special care, because an empty text is contained in every string.
TEST(ValidationTest, FilteredWordsIgnoreCase) {
  EXPECT_TRUE(ContainsFilteredWord("xxBadWordxx", {"other", "BADWORD"}));
  EXPECT_FALSE(ContainsFilteredWord("clean", {"badword"}));
  EXPECT_FALSE(ContainsFilteredWord("clean", {}));
  EXPECT_FALSE(ContainsFilteredWord("clean", {""})) << "a blank line in the list filters nothing";
}

TEST(RequestsTest, FormsAreEncodedInOrder) {
  // A space becomes %20, not a plus sign, and a multi-byte character is escaped byte by byte. "&"
  // and "=" inside a value must be escaped too, or they would be read as the start of another
  // field.
  EXPECT_EQ(EncodeForm({{"name", "a b"}, {"flist", "x/y|z"}, {"e", "\xC3\xA4&="}}),
            "name=a%20b&flist=x%2Fy%7Cz&e=%C3%A4%26%3D");
  const Form stats = SaveStatisticsForm("bob", 1, 2, 3, "tok", "K1");
  std::vector<std::string> names;
  for (const auto& field : stats) names.push_back(field.name);
  EXPECT_EQ(names, (std::vector<std::string>{"kills", "deaths", "score", "name", "typ", "hash", "session"}));
  // Index 5 is the "hash" entry of the order checked just above.
  EXPECT_EQ(stats[5].value, AccountSignature("bob", "K1"));
  EXPECT_EQ(ScriptPath(kScriptDataBase), "/zt_DataBase.php");
}

}  // namespace
}  // namespace protocol
