// The clan script: founding for coins, joining and asking, invitations, the rank table, leaving,
// settings, the top list and the clan score, with every hostile request checked in the tables.
#include "server_fixture.h"

#include "protocol/clan_format.h"
#include "server/clan_service.h"
#include "server/database.h"
#include "server/service_texts.h"

#include <map>

namespace server::testing {
namespace {

using protocol::ClanMemberEntry;
using protocol::ClanRole;
using protocol::ClanSettings;
using protocol::SignInRecord;
namespace forms = protocol::clan_forms;

class ClanTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.email_verification = false;
    config.request_limits.registrations_per_address = 1000;
    config.request_limits.sign_ins_per_address = 1000;
    return config;
  }

  SignInRecord Account(const std::string& login, std::int64_t coins = 100, const std::string& nick = "") {
    protocol::Registration r = NewAccount(login);
    r.coins = coins;
    r.email = "none";
    if (!nick.empty()) r.nick = nick;
    EXPECT_EQ(Register(r), "success");
    return SignIn(login, r.password);
  }

  std::string Clan(const protocol::Form& form) { return Post(protocol::kScriptClans, form); }

  // A clan founded by `leader`, public or private; its ID.
  std::int64_t Found(const SignInRecord& leader, const std::string& name, bool isPublic = true, bool allCanInvite = true) {
    const std::string reply =
        Clan(forms::Found(name, "A fine clan.", leader.id, {allCanInvite, isPublic}, leader.session, kKey));
    const auto fields = protocol::SplitFields(reply);
    EXPECT_EQ(fields.size(), 3U) << reply;
    EXPECT_EQ(fields[0], "done") << reply;
    return fields.size() == 3 ? std::stoll(fields[1]) : -1;
  }

  std::vector<ClanMemberEntry> Members(std::int64_t clan) {
    const auto fields = protocol::SplitFields(Clan(forms::ReadClan(clan, kKey)));
    return fields.size() > 3 ? protocol::ParseMemberListLenient(fields[3]) : std::vector<ClanMemberEntry>{};
  }

  std::vector<ClanMemberEntry> Without(std::vector<ClanMemberEntry> list, std::int64_t id) {
    std::erase_if(list, [id](const ClanMemberEntry& m) { return m.id == id; });
    return list;
  }

  std::vector<ClanMemberEntry> WithRole(std::vector<ClanMemberEntry> list, std::int64_t id, ClanRole role) {
    for (auto& m : list)
      if (m.id == id) m.role = role;
    return list;
  }

  // Every stored row of the clan tables and every balance, as one text: a refused request
  // leaves it as it was.
  std::string Tables() {
    Database db(DatabaseTarget());
    std::string out;
    const std::vector<std::pair<std::string, std::string>> queries = {
        {"clans", "SELECT id, name, description, score, all_can_invite, is_public FROM clans ORDER BY id"},
        {"members", "SELECT clan_id, account_id, role, position, score_base FROM clan_members ORDER BY account_id"},
        {"requests", "SELECT clan_id, account_id FROM clan_requests ORDER BY clan_id, account_id"},
        {"invitations", "SELECT clan_id, account_id FROM clan_invitations ORDER BY clan_id, account_id"},
        {"coins", "SELECT id, coins, score FROM accounts ORDER BY id"},
    };
    for (const auto& [name, sql] : queries) {
      out += name + ":";
      Statement rows(db, sql);
      int columns = name == "clans" ? 6 : name == "members" ? 5 : name == "coins" ? 3 : 2;
      while (rows.Step()) {
        out += " (";
        for (int c = 0; c < columns; ++c) out += (c ? "," : "") + rows.Text(c);
        out += ")";
      }
      out += "\n";
    }
    return out;
  }

  // Sets a member's rank behind the service's back, for the table of rank cases.
  void SetRole(std::int64_t account, ClanRole role) {
    Database db(DatabaseTarget());
    Statement update(db, "UPDATE clan_members SET role = ?1 WHERE account_id = ?2");
    update.Bind(1, static_cast<std::int64_t>(role)).Bind(2, account).Run();
  }

  std::string Refusal(ClanRefusal refusal) { return std::string(ClanService::RefusalText(refusal)); }
};

TEST_F(ClanTest, FoundingChargesTheServicesPriceOnceAndMakesTheFounderLeader) {
  const SignInRecord rich = Account("rich", 1500);
  const std::int64_t clan = Found(rich, "Night Owls");
  const SignInRecord again = SignIn("rich", "secret1");
  EXPECT_EQ(again.coins, 0);
  EXPECT_EQ(again.clan_id, clan);
  EXPECT_EQ(Members(clan), (std::vector<ClanMemberEntry>{{rich.id, ClanRole::Leader}}));

  const std::string before = Tables();
  EXPECT_EQ(Clan(forms::Found("Second Home", "Another.", rich.id, {}, rich.session, kKey)), Refusal(ClanRefusal::AlreadyInClan));
  EXPECT_EQ(Tables(), before) << "a second founding changes nothing";

  const SignInRecord poor = Account("poor", 1499);
  const std::string poorBefore = Tables();
  EXPECT_EQ(Clan(forms::Found("Poor Folk", "Cheap.", poor.id, {}, poor.session, kKey)),
            Refusal(ClanRefusal::NotEnoughCoins) + "|1499")
      << "the refusal carries the stored balance";
  EXPECT_EQ(Tables(), poorBefore) << "nothing charged, no clan";

  const SignInRecord other = Account("other", 5000);
  EXPECT_EQ(Clan(forms::Found("night owls", "Same name.", other.id, {}, other.session, kKey)), Refusal(ClanRefusal::NameTaken))
      << "names are unique whatever their case";
  EXPECT_EQ(Clan(forms::Found("Bad-Name", "x", other.id, {}, other.session, kKey)), "Clan Name contain no allowed characters.");
  EXPECT_EQ(Clan(forms::Found("Fine", "Bad|text", other.id, {}, other.session, kKey)), std::string(texts::kBadValue) + "desc");
  EXPECT_EQ(Clan(forms::Found("Fine", "ok", poor.id, {}, other.session, kKey)), std::string(texts::kBadSession))
      << "a founder other than the session's account";
  EXPECT_EQ(SignIn("other", "secret1").coins, 5000);
}

TEST_F(ClanTest, JoiningIsForTheSessionsOwnAccountWithoutClanIntoAPublicOrInvitingClan) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t open = Found(leader, "Open Door");
  const SignInRecord joiner = Account("joiner");
  const SignInRecord victim = Account("victim");

  const std::string before = Tables();
  EXPECT_EQ(Clan(forms::Join(open, victim.id, 0, joiner.session, kKey)), std::string(texts::kBadSession))
      << "nobody joins another account";
  EXPECT_EQ(Clan(forms::Join(open, joiner.id, 0, "", kKey)), std::string(texts::kBadSession));
  EXPECT_EQ(Tables(), before);

  EXPECT_EQ(Clan(forms::Join(open, joiner.id, 999999, joiner.session, kKey)), "done");
  EXPECT_EQ(Members(open).back(), (ClanMemberEntry{joiner.id, ClanRole::Member}));
  EXPECT_EQ(SignIn("joiner", "secret1").clan_id, open);
  const auto top = Clan(forms::TopClans(kKey));
  EXPECT_EQ(top, "Open Door|0|2") << "the score sent with a join counts for nothing";

  const SignInRecord boss = Account("boss", 1500);
  const std::int64_t closed = Found(boss, "Closed Door", false);
  EXPECT_EQ(Clan(forms::Join(closed, joiner.id, 0, joiner.session, kKey)), Refusal(ClanRefusal::AlreadyInClan));
  EXPECT_EQ(Clan(forms::Join(closed, victim.id, 0, victim.session, kKey)), Refusal(ClanRefusal::ClanPrivate));
  EXPECT_EQ(Clan(forms::Invite(closed, "victimNick", boss.session, kKey)), "done");
  EXPECT_EQ(SignIn("victim", "secret1").clan_invitations, std::to_string(closed) + ",");
  EXPECT_EQ(Clan(forms::Join(closed, victim.id, 0, victim.session, kKey)), "done") << "an invitation opens a private clan";
  EXPECT_EQ(SignIn("victim", "secret1").clan_invitations, "") << "joining spends the invitations";
}

TEST_F(ClanTest, TheTwentyFirstMemberIsRefused) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Crowd");
  for (int i = 1; i < protocol::kClanMemberLimit; ++i) {
    const SignInRecord m = Account("member" + std::to_string(i));
    ASSERT_EQ(Clan(forms::Join(clan, m.id, 0, m.session, kKey)), "done") << i;
  }
  const SignInRecord late = Account("latecomer");
  const std::string before = Tables();
  EXPECT_EQ(Clan(forms::Join(clan, late.id, 0, late.session, kKey)), Refusal(ClanRefusal::ClanFull));
  EXPECT_EQ(Clan(forms::AskToJoin(clan, late.id, late.session, kKey)), Refusal(ClanRefusal::ClanFull));
  EXPECT_EQ(Clan(forms::Invite(clan, "latecomerNick", leader.session, kKey)), Refusal(ClanRefusal::ClanFull));
  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(Members(clan).size(), 20U);
}

TEST_F(ClanTest, AJoinRequestIsAcceptedByAnOfficerAndOnlyThatOneIsRemoved) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Private Club", false);
  const SignInRecord officer = Account("officer");
  ASSERT_EQ(Clan(forms::Invite(clan, "officerNick", leader.session, kKey)), "done");
  ASSERT_EQ(Clan(forms::Join(clan, officer.id, 0, officer.session, kKey)), "done");
  ASSERT_EQ(Clan(forms::ChangeRanks(clan, WithRole(Members(clan), officer.id, ClanRole::Officer), leader.session, kKey)), "yes");

  const SignInRecord asker = Account("asker");
  const SignInRecord second = Account("second");
  const SignInRecord plain = Account("plain");
  EXPECT_EQ(Clan(forms::AskToJoin(clan, asker.id, asker.session, kKey)), "done");
  EXPECT_EQ(Clan(forms::AskToJoin(clan, asker.id, asker.session, kKey)), Refusal(ClanRefusal::AlreadyRequested));
  EXPECT_EQ(Clan(forms::AskToJoin(clan, second.id, second.session, kKey)), "done");

  const std::string before = Tables();
  // A stale list (missing the second request) would remove two; a list with an added ID adds nothing.
  EXPECT_EQ(Clan(forms::AcceptRequest(clan, asker.id, {}, officer.session, kKey)), Refusal(ClanRefusal::ListMismatch));
  EXPECT_EQ(Clan(forms::AcceptRequest(clan, asker.id, {second.id, plain.id}, officer.session, kKey)),
            Refusal(ClanRefusal::ListMismatch));
  EXPECT_EQ(Clan(forms::AcceptRequest(clan, plain.id, {asker.id, second.id}, officer.session, kKey)),
            Refusal(ClanRefusal::ListMismatch))
      << "accepting adds only a player who asked";
  EXPECT_EQ(Clan(forms::AcceptRequest(clan, plain.id, {second.id}, officer.session, kKey)), Refusal(ClanRefusal::ListMismatch))
      << "the one request the list drops must be the accepted player's";
  EXPECT_EQ(Clan(forms::AcceptRequest(clan, asker.id, {second.id}, asker.session, kKey)), Refusal(ClanRefusal::NotMember));
  EXPECT_EQ(Clan(forms::DenyRequest(clan, {}, officer.session, kKey)), Refusal(ClanRefusal::ListMismatch));
  EXPECT_EQ(Tables(), before);

  EXPECT_EQ(Clan(forms::AcceptRequest(clan, asker.id, {second.id}, officer.session, kKey)), "done");
  EXPECT_EQ(Members(clan).back(), (ClanMemberEntry{asker.id, ClanRole::Member}));
  EXPECT_EQ(Clan(forms::DenyRequest(clan, {second.id}, asker.session, kKey)), Refusal(ClanRefusal::RankTooLow))
      << "a plain Member answers no request";
  EXPECT_EQ(Clan(forms::DenyRequest(clan, {}, officer.session, kKey)), "done");
  const auto fields = protocol::SplitFields(Clan(forms::ReadClan(clan, kKey)));
  ASSERT_GT(fields.size(), 4U);
  EXPECT_EQ(fields[4], "");
}

// Own rank and the member's rank against what the service allows, as the rank table says.
TEST_F(ClanTest, TheRankTableDecidesKicksPromotionsAndDemotions) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Ranked");
  const SignInRecord actor = Account("actor");
  const SignInRecord target = Account("target");
  ASSERT_EQ(Clan(forms::Join(clan, actor.id, 0, actor.session, kKey)), "done");
  ASSERT_EQ(Clan(forms::Join(clan, target.id, 0, target.session, kKey)), "done");

  enum class Action { Kick, Promote, Demote };
  struct Case {
    ClanRole own;
    ClanRole member;
    Action action;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {ClanRole::Member, ClanRole::Member, Action::Kick, false},
      {ClanRole::Member, ClanRole::Member, Action::Promote, false},
      {ClanRole::Officer, ClanRole::Member, Action::Kick, true},
      {ClanRole::Officer, ClanRole::Member, Action::Promote, false},
      {ClanRole::Officer, ClanRole::Officer, Action::Kick, false},
      {ClanRole::Officer, ClanRole::Officer, Action::Demote, false},
      {ClanRole::Commander, ClanRole::Member, Action::Promote, true},
      {ClanRole::Commander, ClanRole::Officer, Action::Kick, true},
      {ClanRole::Commander, ClanRole::Officer, Action::Demote, true},
      {ClanRole::Commander, ClanRole::Officer, Action::Promote, false},
      {ClanRole::Commander, ClanRole::Commander, Action::Demote, false},
      {ClanRole::Leader, ClanRole::Officer, Action::Promote, true},
      {ClanRole::Leader, ClanRole::Commander, Action::Promote, false},
      {ClanRole::Leader, ClanRole::Commander, Action::Demote, true},
      {ClanRole::Leader, ClanRole::Commander, Action::Kick, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "own " << static_cast<int>(c.own) << " member " << static_cast<int>(c.member)
                                    << " action " << static_cast<int>(c.action));
    const SignInRecord& acting = c.own == ClanRole::Leader ? leader : actor;
    if (c.own != ClanRole::Leader) SetRole(actor.id, c.own);
    SetRole(target.id, c.member);
    const auto members = Members(clan);
    const std::string before = Tables();
    std::string reply;
    if (c.action == Action::Kick) {
      reply = Clan(forms::RemoveMember(clan, Without(members, target.id), target.id, false, acting.session, kKey));
    } else {
      const auto to = static_cast<ClanRole>(static_cast<int>(c.member) + (c.action == Action::Promote ? 1 : -1));
      reply = Clan(forms::ChangeRanks(clan, WithRole(members, target.id, to), acting.session, kKey));
    }
    if (c.allowed) {
      EXPECT_EQ(reply, "yes");
      EXPECT_NE(Tables(), before);
    } else {
      EXPECT_EQ(reply, Refusal(ClanRefusal::RankTooLow));
      EXPECT_EQ(Tables(), before);
    }
    if (c.action == Action::Kick && c.allowed) {
      ASSERT_EQ(Clan(forms::Join(clan, target.id, 0, target.session, kKey)), "done");
    }
  }
}

TEST_F(ClanTest, HostileListsAndSelfPromotionChangeNoStoredRow) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Guarded");
  const SignInRecord mallory = Account("mallory");
  const SignInRecord friendly = Account("friendly");
  ASSERT_EQ(Clan(forms::Join(clan, mallory.id, 0, mallory.session, kKey)), "done");
  ASSERT_EQ(Clan(forms::Join(clan, friendly.id, 0, friendly.session, kKey)), "done");
  const auto members = Members(clan);
  const std::string before = Tables();

  struct Attempt {
    const char* what;
    protocol::Form form;
    std::string reply;
  };
  const std::vector<Attempt> attempts = {
      {"self-promotion to Leader", forms::ChangeRanks(clan, WithRole(members, mallory.id, ClanRole::Leader), mallory.session, kKey),
       Refusal(ClanRefusal::ListMismatch)},
      {"self-promotion by one", forms::ChangeRanks(clan, WithRole(members, mallory.id, ClanRole::Officer), mallory.session, kKey),
       Refusal(ClanRefusal::RankTooLow)},
      {"the leader demoted and himself raised",
       forms::ChangeRanks(clan, WithRole(WithRole(members, leader.id, ClanRole::Commander), mallory.id, ClanRole::Officer),
                          mallory.session, kKey),
       Refusal(ClanRefusal::ListMismatch)},
      {"a roster without the leader", forms::RemoveMember(clan, {{mallory.id, ClanRole::Leader}}, friendly.id, true, mallory.session, kKey),
       Refusal(ClanRefusal::ListMismatch)},
      {"a plain Member's raw kick", forms::RemoveMember(clan, Without(members, friendly.id), friendly.id, false, mallory.session, kKey),
       Refusal(ClanRefusal::RankTooLow)},
      {"a kick with no session", forms::RemoveMember(clan, Without(members, friendly.id), friendly.id, false, "", kKey),
       std::string(texts::kBadSession)},
      {"a member list with an ID twice", forms::ChangeRanks(clan, {members[0], members[1], members[1]}, leader.session, kKey),
       std::string(texts::kBadValue) + "settings"},
      {"settings by a Member", forms::ChangeSettings(clan, {false, false}, "Taken over", mallory.session, kKey),
       Refusal(ClanRefusal::RankTooLow)},
      {"an added invitation ID", forms::DeclineInvitation({clan}, mallory.id, mallory.session, kKey),
       Refusal(ClanRefusal::ListMismatch)},
      {"a clan score with no session", forms::AddScore(clan, 500, "", kKey), std::string(texts::kBadSession)},
      {"a negative clan score", forms::AddScore(clan, -500, mallory.session, kKey), std::string(texts::kBadValue) + "settings"},
      {"a clan score for another clan", forms::AddScore(clan + 1000, 5, mallory.session, kKey), Refusal(ClanRefusal::NoSuchClan)},
      {"a signature of another key", forms::AddScore(clan, 5, mallory.session, "999999"), std::string(texts::kBadSignature)},
  };
  for (const Attempt& a : attempts) {
    EXPECT_EQ(Clan(a.form), a.reply) << a.what;
    EXPECT_EQ(Tables(), before) << a.what;
  }
}

TEST_F(ClanTest, InvitationsNameExactlyOneAccountOnceAndNeedTheRightToInvite) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Inviters", false, false);
  const SignInRecord member = Account("member");
  ASSERT_EQ(Clan(forms::Invite(clan, "memberNick", leader.session, kKey)), "done");
  ASSERT_EQ(Clan(forms::Join(clan, member.id, 0, member.session, kKey)), "done");
  Account("twin1", 100, "Twin");
  Account("twin2", 100, "Twin");
  const SignInRecord guest = Account("guest");

  const std::string before = Tables();
  EXPECT_EQ(Clan(forms::Invite(clan, "guestNick", member.session, kKey)), Refusal(ClanRefusal::RankTooLow))
      << "only the Leader invites while not all may";
  EXPECT_EQ(Clan(forms::Invite(clan, "Twin", leader.session, kKey)), Refusal(ClanRefusal::NickNotUnique));
  EXPECT_EQ(Clan(forms::Invite(clan, "nobody", leader.session, kKey)), Refusal(ClanRefusal::NoSuchPlayer));
  EXPECT_EQ(Clan(forms::Invite(clan, "memberNick", leader.session, kKey)), Refusal(ClanRefusal::PlayerInClan));
  EXPECT_EQ(Tables(), before);

  EXPECT_EQ(Clan(forms::Invite(clan, "guestNick", leader.session, kKey)), "done");
  const std::string once = Tables();
  EXPECT_EQ(Clan(forms::Invite(clan, "guestNick", leader.session, kKey)), Refusal(ClanRefusal::AlreadyInvited));
  EXPECT_EQ(Tables(), once);

  ASSERT_EQ(Clan(forms::ChangeSettings(clan, {true, false}, "Everyone invites.", leader.session, kKey)), "done");
  const SignInRecord other = Account("other");
  EXPECT_EQ(Clan(forms::Invite(clan, "otherNick", member.session, kKey)), "done");
  // Declining: the stored list less the sent one is exactly the declined clan.
  const SignInRecord boss = Account("boss", 1500);
  const std::int64_t second = Found(boss, "Second");
  ASSERT_EQ(Clan(forms::Invite(second, "otherNick", boss.session, kKey)), "done");
  EXPECT_EQ(Clan(forms::DeclineInvitation({}, other.id, other.session, kKey)), Refusal(ClanRefusal::ListMismatch));
  EXPECT_EQ(Clan(forms::DeclineInvitation({second}, other.id, other.session, kKey)), "done");
  EXPECT_EQ(SignIn("other", "secret1").clan_invitations, std::to_string(second) + ",");
  EXPECT_EQ(Clan(forms::InvitingClans({second}, kKey)), "yes|Second,0," + std::to_string(second));
  EXPECT_EQ(Clan(forms::DeclineInvitation({}, other.id, other.session, kKey)), "done") << "the last one: an empty list";
  EXPECT_EQ(SignIn("other", "secret1").clan_invitations, "");
}

TEST_F(ClanTest, ALeaderLeavesOnlyAloneAndTheLastMemberTakesTheClanAlong) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Short Lived");
  const SignInRecord a = Account("alpha");
  const SignInRecord b = Account("bravo");
  ASSERT_EQ(Clan(forms::Join(clan, a.id, 0, a.session, kKey)), "done");
  ASSERT_EQ(Clan(forms::Join(clan, b.id, 0, b.session, kKey)), "done");
  const SignInRecord asker = Account("asker");
  ASSERT_EQ(Clan(forms::AskToJoin(clan, asker.id, asker.session, kKey)), "done");

  const std::string before = Tables();
  EXPECT_EQ(Clan(forms::RemoveMember(clan, Without(Members(clan), leader.id), leader.id, true, leader.session, kKey)),
            Refusal(ClanRefusal::LeaderCannotLeave));
  EXPECT_EQ(Tables(), before);

  // A member's own leave needs no rank; the "desc" flag of old clients decides nothing.
  EXPECT_EQ(Clan(forms::RemoveMember(clan, Without(Members(clan), a.id), a.id, true, a.session, kKey)), "yes");
  EXPECT_EQ(SignIn("alpha", "secret1").clan_id, -1);
  EXPECT_EQ(Clan(forms::RemoveMember(clan, Without(Members(clan), b.id), b.id, false, leader.session, kKey)), "yes");
  EXPECT_EQ(Clan(forms::RemoveMember(clan, {}, leader.id, false, leader.session, kKey)), "yes");
  EXPECT_EQ(SignIn("leader", "secret1").clan_id, -1);
  EXPECT_EQ(Clan(forms::ReadClan(clan, kKey)), Refusal(ClanRefusal::NoSuchClan));
  EXPECT_EQ(Clan(forms::TopClans(kKey)), "empty");
  EXPECT_NE(Tables().find("requests:\n"), std::string::npos) << "the requests went with the clan: " << Tables();
}

TEST_F(ClanTest, TheTopListShowsAClanNamedEmptyAndTheEmptyAnswerOnlyWithoutClans) {
  EXPECT_EQ(Clan(forms::TopClans(kKey)), "empty");
  const SignInRecord a = Account("alpha", 1500);
  const SignInRecord b = Account("bravo", 1500);
  Found(a, "Empty Squad");
  const std::int64_t bClan = Found(b, "empty");
  ASSERT_EQ(Clan(forms::TopClans(kKey)), "Empty Squad|0|1\nempty|0|1");
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("bravo", 0, 0, 40, b.session, kKey)), "success");
  ASSERT_EQ(Clan(forms::AddScore(bClan, 40, b.session, kKey)), "done|40|40");
  EXPECT_EQ(Clan(forms::TopClans(kKey)), "empty|40|1\nEmpty Squad|0|1") << "ordered by score";
  const auto found = protocol::SplitFields(Clan(forms::FindByName("EMPTY SQUAD", kKey)));
  ASSERT_EQ(found.size(), 7U);
  EXPECT_EQ(found[0], "yes");
  EXPECT_EQ(found[3], std::to_string(a.id) + "-3,");
  EXPECT_EQ(found[6], "1,1,");
  EXPECT_EQ(Clan(forms::MemberNames(bClan, kKey)), std::to_string(b.id) + "|bravoNick");
  EXPECT_EQ(Clan(forms::RequestNames({a.id, 999999, b.id}, kKey)),
            "yes|alphaNick," + std::to_string(a.id) + "|bravoNick," + std::to_string(b.id));
  EXPECT_EQ(Clan(forms::RequestNames(std::vector<std::int64_t>(101, a.id), kKey)), std::string(texts::kBadValue) + "userID")
      << "no more names than a clan keeps requests";
}

TEST_F(ClanTest, TheClanScoreIsCappedByWhatTheStoredScoreGainedAndCountsOnce) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Scorers");
  const SignInRecord stranger = Account("stranger");
  EXPECT_EQ(Clan(forms::AddScore(clan, 100, leader.session, kKey)), "done|0|0") << "no match played since joining";
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("leader", 3, 1, 150, leader.session, kKey)), "success");
  EXPECT_EQ(Clan(forms::AddScore(clan, 1000000, leader.session, kKey)), "done|150|150") << "capped by the gain";
  EXPECT_EQ(Clan(forms::AddScore(clan, 150, leader.session, kKey)), "done|0|150") << "the same match again";
  const std::string before = Tables();
  EXPECT_EQ(Clan(forms::AddScore(clan, 10, stranger.session, kKey)), Refusal(ClanRefusal::NotMember))
      << "only the session's own clan";
  EXPECT_EQ(Tables(), before);
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("leader", 4, 1, 200, leader.session, kKey)), "success");
  EXPECT_EQ(Clan(forms::AddScore(clan, 30, leader.session, kKey)), "done|30|180");
  EXPECT_EQ(Clan(forms::AddScore(clan, 30, leader.session, kKey)), "done|0|180") << "a credit spends the whole gain";
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("leader", 4, 1, 100, leader.session, kKey)), "success");
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("leader", 5, 1, 210, leader.session, kKey)), "success");
  EXPECT_EQ(Clan(forms::AddScore(clan, 50, leader.session, kKey)), "done|10|190") << "a total that fell and rose again";
}

TEST_F(ClanTest, SettingsAreTheCommandersAndLeadersAndReadBack) {
  const SignInRecord leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Settled");
  EXPECT_EQ(Clan(forms::ChangeSettings(clan, {false, false}, "Only by request; be nice.", leader.session, kKey)), "done");
  const auto fields = protocol::SplitFields(Clan(forms::ReadClan(clan, kKey)));
  ASSERT_EQ(fields.size(), 8U);
  EXPECT_EQ(fields[1], "Settled");
  EXPECT_EQ(fields[2], "2023-11-14") << "the founding day, as the service writes it";
  EXPECT_EQ(fields[6], "0,0,");
  EXPECT_EQ(fields[7], "Only by request; be nice.");
  EXPECT_EQ(Clan(forms::ChangeSettings(clan, {true, true}, "Bad-text", leader.session, kKey)),
            "Description contain no allowed characters.");
  EXPECT_EQ(Clan(forms::BasicInfo(clan, kKey)), "yes|Settled|" + std::to_string(leader.id) + "-3,");
}

TEST(ClanTexts, NoRefusalHoldsASuccessMarker) {
  for (int r = static_cast<int>(ClanRefusal::NoSuchClan); r <= static_cast<int>(ClanRefusal::NoAccount); ++r) {
    const std::string_view text = ClanService::RefusalText(static_cast<ClanRefusal>(r));
    EXPECT_FALSE(protocol::ContainsAnyMarker(text)) << text;
    EXPECT_FALSE(text.empty());
  }
}

}  // namespace
}  // namespace server::testing
