/*
 * Turns the named fields of a clan request into one reply text. Handle checks the signature, reads
 * the fields of the chosen operation through Fields, finds the session's account where a change is
 * asked for, and passes the work to the ClanStore. The store answers with rows or a ClanRefusal,
 * which RefusalText puts into words. Bad fields, bad sessions and refused changes all leave
 * through Refuse and end in the one catch of Handle, which makes them the reply.
 */
#include "server/clan_service.h"

#include "protocol/clan_format.h"
#include "protocol/reply.h"
#include "protocol/signature.h"
#include "protocol/validation.h"
#include "server/script_fields.h"
#include "server/secrets.h"
#include "server/service_texts.h"

#include <ctime>
#include <limits>
#include <map>

namespace server {

namespace {

using protocol::ClanMemberEntry;

constexpr std::int64_t kIdMax = std::numeric_limits<std::int64_t>::max();
constexpr int kTopClans = 50;
// ID lists that a client may send: a clan's open requests or a player's invitations.
constexpr std::size_t kMaxListCharacters = 4096;
// As many as a clan keeps open requests: more names nothing a client shows.
constexpr std::size_t kMaxListIds = 100;


// Formats in UTC, so the date does not depend on the server's time zone: 86400 gives "1970-01-02".
std::string Date(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // The reentrant form fills the local parts; plain gmtime would share one static buffer between
  // threads.
  gmtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// "4,9" or "4,9,": IDs separated by ",", a last "," allowed, no empty piece otherwise.
std::optional<std::vector<std::int64_t>> ParseLooseIds(std::string_view text) {
  std::vector<std::int64_t> ids;
  std::size_t start = 0;
  // For "4,9," start goes 0, 2, 4 and stops at the end, so the last comma adds no piece. Empty
  // text skips the loop and gives an empty list, not a failure.
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    auto id = protocol::ParseStrictInt(text.substr(start, comma - start), 0, kIdMax);
    if (!id) return std::nullopt;
    ids.push_back(*id);
    // After a last piece without a comma, start is one past the size, so the loop has to test with
    // < and not with !=.
    start = comma + 1;
  }
  return ids;
}

}  // namespace

// The shared field checks, with the clan script's own lists and names.
class ClanService::Fields : public ScriptFields {
 public:
  using ScriptFields::ScriptFields;

  std::vector<std::int64_t> IdList(std::string_view name) const {
    auto ids = ParseLooseIds(Text(name, kMaxListCharacters));
    // The character limit alone would let through 2048 one-digit IDs. The count matters because
    // the store runs one query per ID in Nicks and Clans.
    if (!ids || ids->size() > kMaxListIds) Refuse(std::string(texts::kBadValue) + std::string(name));
    // Relies on Refuse not returning; otherwise an empty optional would be read here.
    return *ids;
  }
  // Sets no limit on the number of entries beyond the characters; the store compares the list with
  // its own.
  std::vector<ClanMemberEntry> MemberList(std::string_view name) const {
    auto members = protocol::ParseMemberListStrict(Text(name, kMaxListCharacters));
    if (!members) Refuse(std::string(texts::kBadValue) + std::string(name));
    return *members;
  }
  // Returns a view and not a copy, so it may be used only while the field's text exists.
  std::string_view ClanName(std::string_view name) const {
    std::string_view value = Text(name, protocol::kClanNameMaxCharacters);
    if (!protocol::IsClanName(value)) Refuse("Clan Name contain no allowed characters.");
    return value;
  }
  std::string_view Description(std::string_view name) const {
    std::string_view value = Text(name, protocol::kClanDescriptionMaxCharacters);
    if (!protocol::IsClanDescription(value)) Refuse("Description contain no allowed characters.");
    return value;
  }
};

// Keeps references, so config and accounts must outlive the service. store_ is built from db_, so
// db_ has to stay declared before it.
ClanService::ClanService(const ServerConfig& config, AccountStore& accounts)
    : config_(config), accounts_(accounts), db_(config.database), store_(db_) {}

// The switch has no default, so a compiler can warn when a new refusal lacks its text. None has no
// text of its own and would give the internal error, so callers ask only after a refusal.
std::string_view ClanService::RefusalText(ClanRefusal refusal) {
  switch (refusal) {
    case ClanRefusal::None: break;
    case ClanRefusal::NoSuchClan: return "No clan with this name or ID";
    case ClanRefusal::NameTaken: return "A clan with this name exists already";
    case ClanRefusal::NotEnoughCoins: return "You don't have enough coins to create a clan.";
    case ClanRefusal::AlreadyInClan: return "You are in a clan already: leave it first";
    case ClanRefusal::NotMember: return "Request refused: the signed-in account is not a member of this clan";
    case ClanRefusal::RankTooLow: return "Request refused: your rank in the clan does not allow this";
    case ClanRefusal::ClanFull: return "The clan is full";
    case ClanRefusal::ClanPrivate: return "This clan is private: ask to join it or wait for an invitation";
    case ClanRefusal::NoSuchPlayer: return "No player has this nick name";
    case ClanRefusal::NickNotUnique: return "Several players have this nick name: it does not name one player";
    case ClanRefusal::PlayerInClan: return "This player is in a clan already";
    case ClanRefusal::AlreadyInvited: return "This player has been invited already";
    case ClanRefusal::AlreadyRequested: return "You have asked to join this clan already";
    case ClanRefusal::TooManyRequests: return "This clan has too many open join requests";
    case ClanRefusal::ListMismatch: return "Request refused: the list does not match the clan as stored, refresh and try again";
    case ClanRefusal::LeaderCannotLeave: return "The leader can't leave while the clan has other members";
    case ClanRefusal::NoAccount: return texts::kBadSession;
  }
  return texts::kInternalError;
}

// The first value is -1 for an account without a clan. The account ID is taken as given, with no
// session check here.
std::pair<std::int64_t, std::string> ClanService::SignInFields(std::int64_t account_id) {
  auto [clan, invitations] = store_.ForAccount(account_id);
  return {clan, protocol::FormatIdList(invitations)};
}

std::int64_t ClanService::SessionAccount(const Fields& f) {
  auto token = f.Find(protocol::kSessionField);
  // A missing, an empty and an unknown token get the same answer, so the reply doesn't tell them
  // apart.
  if (!token || token->empty()) Refuse(texts::kBadSession);
  // The lookup is made with the token's digest, not with the token itself.
  auto session = accounts_.UseSession(TokenDigest(*token), config_.clock(), config_.session_lifetime_seconds,
                                      config_.session_max_age_seconds);
  if (!session) Refuse(texts::kBadSession);
  return session->account_id;
}

// Only a Refusal is turned into a reply here; any other exception passes on to the caller.
std::string ClanService::Handle(const std::vector<std::pair<std::string, std::string>>& request) {
  try {
    const Fields f(request);
    // Negative numbers pass this range and are refused further down as an unknown operation. A
    // malformed type is reported before the signature is looked at.
    const std::int64_t type = f.Int("type", std::numeric_limits<std::int32_t>::min(), kInt32Max);
    if (!protocol::SignatureMatches(protocol::ServiceSignature(config_.secret_key), f.Required("hash"))) {
      Refuse(texts::kBadSignature);
    }
    // Returns only for None, so the code after a check runs only when the store made the change.
    auto check = [](ClanRefusal refusal) {
      if (refusal != ClanRefusal::None) Refuse(RefusalText(refusal));
    };
    // The account a request names as its own must be the session's.
    auto own = [&](std::string_view field) {
      // Naming another account's ID gets the same answer as having no valid session.
      const std::int64_t named = f.Int(field, 0, kIdMax);
      const std::int64_t account = SessionAccount(f);
      if (named != account) Refuse(texts::kBadSession);
      return account;
    };
    const std::string yes(protocol::kMarkerYes);
    const std::string done(protocol::kMarkerDone);
    switch (type) {
      case 0: {
        const auto top = store_.Top(kTopClans);
        // With no clans at all the reply is a marker, not an empty text.
        if (top.empty()) return std::string(protocol::kMarkerEmpty);
        std::string reply;
        for (const TopClanRow& row : top) {
          if (!reply.empty()) reply.push_back(protocol::kLineSeparator);
          reply += protocol::JoinFields({row.name, std::to_string(row.score), std::to_string(row.members)});
        }
        return reply;
      }
      case 1: {
        // -1 is the ID that sign-in gives a player without a clan, so it passes as a number and is
        // left to the lookup.
        auto clan = store_.Find(f.Int("clanID", -1, kIdMax));
        if (!clan) Refuse(RefusalText(ClanRefusal::NoSuchClan));
        return protocol::JoinFields({yes, clan->name, Date(clan->created_at), protocol::FormatMemberList(clan->members),
                                     protocol::FormatIdList(clan->requests), std::to_string(clan->score),
                                     protocol::FormatClanSettings(clan->settings), clan->description});
      }
      case 2: {
        // Builds entries such as "7|ann-9|bob". A clan that doesn't exist gives an empty reply,
        // not a refusal.
        std::string reply;
        for (const auto& [id, nick] : store_.MemberNicks(f.Int("clanID", -1, kIdMax))) {
          if (!reply.empty()) reply.push_back('-');
          reply += std::to_string(id) + "|" + nick;
        }
        return reply;
      }
      case 3: {
        // The field clanID carries the new clan's name here, as there is no ID yet.
        const std::string_view name = f.ClanName("clanID");
        const std::string_view description = f.Description("desc");
        const auto settings = protocol::ParseClanSettingsStrict(f.Required("settings"));
        if (!settings) Refuse(std::string(texts::kBadValue) + "settings");
        // Comes after the field checks, so a malformed request is refused before the session is
        // used.
        const std::int64_t founder = own("userID");
        const FoundOutcome outcome =
            store_.Found(founder, name, description, *settings, config_.clan_price, config_.clock());
        if (outcome.refusal == ClanRefusal::NotEnoughCoins) {
          // The balance comes along, so that a client that showed more can catch up.
          return protocol::JoinFields({std::string(RefusalText(outcome.refusal)), std::to_string(outcome.balance)});
        }
        check(outcome.refusal);
        // The balance is what remains after the price was paid.
        return protocol::JoinFields({done, std::to_string(outcome.clan_id), std::to_string(outcome.balance)});
      }
      case 4: {
        auto clan = store_.Find(f.Int("clanID", -1, kIdMax));
        if (!clan) Refuse(RefusalText(ClanRefusal::NoSuchClan));
        return protocol::JoinFields({yes, clan->name, protocol::FormatMemberList(clan->members)});
      }
      case 5: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        // Here userID carries the nick of the player to invite; the inviter is taken from the
        // session.
        const std::string_view nick = f.Text("userID", 64);
        check(store_.Invite(clan, SessionAccount(f), nick, config_.clock()));
        return done;
      }
      case 6: {
        const auto ids = f.IdList("userID");
        std::vector<std::string> fields{yes};
        // The store leaves out unknown IDs, so the reply may hold fewer entries than were asked
        // for, down to the marker alone.
        for (const auto& [id, nick] : store_.Nicks(ids)) fields.push_back(nick + "," + std::to_string(id));
        return protocol::JoinFields(fields);
      }
      case 7: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        const std::int64_t account = f.Int("userID", 0, kIdMax);
        // The field settings carries the requests left after this one. With 4, 9 and 12 open,
        // accepting 9 sends userID 9 and settings "4,12", and the store checks that the two agree.
        const auto remaining = f.IdList("settings");
        check(store_.AcceptRequest(clan, SessionAccount(f), account, remaining));
        return done;
      }
      case 8: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        // No account is named: the one missing from the list is the one denied.
        const auto remaining = f.IdList("userID");
        check(store_.DenyRequest(clan, SessionAccount(f), remaining));
        return done;
      }
      case 9: {
        // Only the length is checked, as the name serves just as a search key: one that breaks the
        // naming rules is simply not found.
        auto clan = store_.FindByName(f.Text("clanID", protocol::kClanNameMaxCharacters));
        if (!clan) Refuse(RefusalText(ClanRefusal::NoSuchClan));
        // The order differs from type 1: the ID stands in place of the name, the requests are left
        // out, and the description comes before the settings.
        return protocol::JoinFields({yes, std::to_string(clan->id), Date(clan->created_at),
                                     protocol::FormatMemberList(clan->members), std::to_string(clan->score),
                                     clan->description, protocol::FormatClanSettings(clan->settings)});
      }
      case 10: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        // The score a client sends with a join is its own claim: parsed, never used.
        f.Int("settings", std::numeric_limits<std::int32_t>::min(), kInt32Max);
        check(store_.Join(clan, own("userID")));
        return done;
      }
      case 11: {
        // The invitations that stay open; the missing one is declined.
        const auto remaining = f.IdList("settings");
        check(store_.DeclineInvitation(own("userID"), remaining));
        return done;
      }
      case 12: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        check(store_.AskToJoin(clan, own("userID"), config_.clock()));
        return done;
      }
      case 13: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        const auto remaining = f.MemberList("settings");
        // May be the session's own account, to leave, or another member, to remove them; the store
        // decides by rank.
        const std::int64_t member = f.Int("userID", 0, kIdMax);
        // Whether the clan goes is the service's to say: it goes with its last member.
        if (f.Find("desc")) f.Int("desc", 0, 1);
        check(store_.RemoveMember(clan, SessionAccount(f), member, remaining));
        return yes;
      }
      case 14: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        // The full member list with one role changed. The store finds the difference itself.
        const auto members = f.MemberList("settings");
        check(store_.ChangeRank(clan, SessionAccount(f), members));
        return yes;
      }
      case 15: {
        const auto ids = f.IdList("clanID");
        std::vector<std::string> fields{yes};
        // Clans that no longer exist are left out of the reply.
        for (const InvitingClanRow& row : store_.Clans(ids)) {
          fields.push_back(row.name + "," + std::to_string(row.score) + "," + std::to_string(row.id));
        }
        return protocol::JoinFields(fields);
      }
      case 16: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        const auto settings = protocol::ParseClanSettingsStrict(f.Required("settings"));
        if (!settings) Refuse(std::string(texts::kBadValue) + "settings");
        const std::string_view description = f.Description("desc");
        check(store_.ChangeSettings(clan, SessionAccount(f), *settings, description));
        return done;
      }
      case 99: {
        const std::int64_t clan = f.Int("clanID", 0, kIdMax);
        const std::int64_t value = f.Int("settings", 0, kInt32Max);
        // The value is an upper bound, not the credit: if the account's stored score gained 120
        // since the last credit, a value of 500 credits at most 120. The reply carries the amount
        // really credited.
        const ScoreOutcome outcome = store_.AddScore(clan, SessionAccount(f), value);
        check(outcome.refusal);
        return protocol::JoinFields({done, std::to_string(outcome.credited), std::to_string(outcome.clan_score)});
      }
      // Refuse does not return, so no type leaves the switch without a reply.
      default: Refuse(std::string(texts::kUnknownOperation) + "type " + std::to_string(type));
    }
  } catch (const Refusal& refusal) {
    return refusal.reply;
  }
}

}  // namespace server
