// Phones in the clan scene against the real service: founding for coins, joining, requests
// answered on another phone, the rank controls, leaving, the top list and the clan score.
#include "tests/clans/clan_fixture.h"

#include "match/account_link.h"
#include "platform/core/bindings.h"

namespace clan_test {
namespace {

using protocol::ClanMemberEntry;
using protocol::ClanRole;

TEST_F(ClanDevicesTest, APlayerWithExactlyThePriceFoundsAClanAndIsItsLeader) {
  // The balance equals the price exactly, so the check behind the button has to accept equality;
  // the founding then leaves 0 coins.
  const auto rich = Account("rich", 1500);
  Phone& phone = PhoneOf("rich");
  OpenOwnClan(phone);
  zt_ClanCreation* creation = phone.Creation();
  ASSERT_NE(creation, nullptr);
  EXPECT_TRUE(creation->CreateButton->interactable());
  EXPECT_EQ(creation->CreatePriceText->text(), "1500 COINS");
  creation->NameField->SetText("Night Owls");
  creation->DescriptionText->SetText("We play at night.");
  phone.Click("CreateClanButton");
  // The click only starts the request. isRequesting falls some frames later, and Quiet is awaited
  // as well before the own-clan window is examined.
  ASSERT_TRUE(phone.RunUntil([&] { return !creation->isRequesting; }));
  ASSERT_TRUE(phone.Quiet());

  EXPECT_EQ(phone.User().Coins, 0) << "the device adopts the service's balance";
  EXPECT_EQ(StoredCoins(rich.id), 0);
  ASSERT_TRUE(phone.User().Clan->haveClan) << "the confirmed founding makes the player a member";
  const std::int64_t clan = phone.User().Clan->ID;
  EXPECT_EQ(Members(clan), (std::vector<ClanMemberEntry>{{rich.id, ClanRole::Leader}}));
  EXPECT_TRUE(phone.MyClan()->gameObject().activeInHierarchy());
  EXPECT_EQ(phone.Run([&] { return phone.Manager()->ClanInfo->PlayerRole(); }), ClanMemberRole::Leader)
      << "the own-clan window read the clan";
  EXPECT_EQ(phone.MyClan()->LeaderText->text(), "<b>LEADER:</b> richNick");
  EXPECT_EQ(phone.MyClan()->MembersText->text(), "<b>MEMBERS:</b> 1 / 20");

  // A second founding, sent as it is, is refused by the service and charges nothing.
  const std::string session = phone.User().Session;
  // This form bypasses the scene. The player now has 0 coins as well as a clan, so the wording of
  // the answer shows that membership is what gets reported, not the missing coins.
  EXPECT_EQ(Clan(forms::Found("Second", "Again.", rich.id, {}, session, key_)), "You are in a clan already: leave it first");
  EXPECT_EQ(StoredCoins(rich.id), 0);
  EXPECT_EQ(ClanCount(), 1);

  // In the same run, without a new sign-in, the next match's score reaches the new clan.
  zt_IAccountLink* link = phone.Run([] { return zt_AccountLink::Current(); });
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(phone.Run([&] { return link->ClanName(); }), std::optional<std::string>("Night Owls"));
  phone.Run([&] {
    // The totals go first because the clan's share has to be covered by a stored gain; here 200
    // covers 200 exactly.
    link->SaveData(200, 1, 0);
    link->SetClanScore(200);
  });
  ASSERT_TRUE(phone.RunUntil([&] { return phone.device->log().Contains("Clan Score update"); }));
  // In the reply to ReadClan, counted from zero, field 4 holds the join requests, 5 the score, 6
  // the settings and 7 the description.
  EXPECT_EQ(protocol::SplitFields(Clan(forms::ReadClan(clan, key_)))[5], "200");
}

TEST_F(ClanDevicesTest, FoundingWithTooFewCoinsOnTheServiceIsRefusedAndChargesNothing) {
  const auto player = Account("player", 1500);
  Phone& phone = PhoneOf("player");
  // The balance changes behind the phone's back: it still shows 1500.
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::AddCoinsForm(player.id, -1, player.session, key_)), "save|1499");
  EXPECT_EQ(phone.User().Coins, 1500);
  OpenOwnClan(phone);
  zt_ClanCreation* creation = phone.Creation();
  creation->NameField->SetText("Poor Folk");
  creation->DescriptionText->SetText("Cheap.");
  // The phone still believes in 1500 coins, so its own check lets the click through. The refusal
  // can therefore come only from the service, which compares the price with the stored 1499.
  phone.Click("CreateClanButton");
  ASSERT_TRUE(phone.Quiet());
  EXPECT_EQ(creation->LogText->text(), "You don't have enough coins to create a clan.");
  EXPECT_EQ(StoredCoins(player.id), 1499) << "nothing charged";
  EXPECT_EQ(ClanCount(), 0);
  EXPECT_EQ(phone.User().Coins, 1499) << "the refusal carried the stored balance";
  EXPECT_FALSE(phone.User().Clan->haveClan);
}

TEST_F(ClanDevicesTest, APublicClanIsJoinedDirectlyAndAFullOneOffersNoJoin) {
  const auto leader = Account("leader", 1500);
  // The last argument makes the clan public, which is why the joiner below is offered the direct
  // join and not a request.
  const std::int64_t clan = Found(leader, "Open Door", true);
  Account("joiner");
  Phone& phone = PhoneOf("joiner");
  phone.Search()->SearchClanInput->SetText("Open Door");
  phone.Click("SearchClanButton");
  ASSERT_TRUE(phone.Quiet());
  EXPECT_EQ(phone.Manager()->StatusText->text(), "PUBLIC");
  ASSERT_TRUE(platform::ui::IsVisible(phone.Manager()->JoinButton.get()));
  EXPECT_FALSE(platform::ui::IsVisible(phone.Manager()->RequestJoinButton.get()));
  phone.Click("JoinButton");
  ASSERT_TRUE(phone.Quiet());
  EXPECT_EQ(phone.Manager()->ClanInfoLogText->text(), "Joined to the clan: Open Door");
  EXPECT_TRUE(phone.User().Clan->haveClan);
  EXPECT_EQ(phone.User().Clan->ID, clan);
  EXPECT_EQ(Members(clan).size(), 2U);
  EXPECT_FALSE(phone.Creation()->gameObject().activeSelf()) << "the scene no longer offers founding";

  // Filled to 20 over HTTP: the details say so and offer nothing.
  for (int i = Members(clan).size(); i < protocol::kClanMemberLimit; ++i) {
    // The loop starts at the two members already there, so the accounts are member2 to member19:
    // 18 more, which makes 20.
    const auto m = Account("member" + std::to_string(i));
    ASSERT_EQ(Clan(forms::Join(clan, m.id, 0, m.session, key_)), "done");
  }
  const auto late = Account("latecomer");
  Phone& other = PhoneOf("latecomer");
  other.Search()->SearchClanInput->SetText("Open Door");
  other.Click("SearchClanButton");
  ASSERT_TRUE(other.Quiet());
  EXPECT_EQ(other.Manager()->StatusText->text(), "PUBLIC [FULL]");
  EXPECT_EQ(other.Manager()->MembersText->text(), "20 / 20");
  EXPECT_FALSE(platform::ui::IsVisible(other.Manager()->JoinButton.get()));
  // The scene hides the button, so the form is posted directly to prove that the service keeps the
  // limit by itself.
  EXPECT_EQ(Clan(forms::Join(clan, late.id, 0, other.User().Session, key_)), "The clan is full") << "the 21st member";
  EXPECT_EQ(Members(clan).size(), 20U);
}

TEST_F(ClanDevicesTest, APrivateClansRequestIsAcceptedByAnOfficerOnAnotherPhone) {
  const auto leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Private Club", false);
  const auto officer = Account("officer");
  // A private clan takes no direct join, so the officer is invited by nick first and then joins by
  // account id. In the other order the join would have no invitation to rest on.
  ASSERT_EQ(Clan(forms::Invite(clan, "officerNick", leader.session, key_)), "done");
  ASSERT_EQ(Clan(forms::Join(clan, officer.id, 0, officer.session, key_)), "done");
  // ChangeRanks carries the whole member list, not a single change. The stored list is read, one
  // role altered and everything sent back, so that the other members keep their places and ranks.
  auto members = Members(clan);
  for (auto& m : members)
    if (m.id == officer.id) m.role = ClanRole::Officer;
  ASSERT_EQ(Clan(forms::ChangeRanks(clan, members, leader.session, key_)), "yes");

  const auto asker = Account("asker");
  Phone& askerPhone = PhoneOf("asker");
  askerPhone.Search()->SearchClanInput->SetText("Private Club");
  askerPhone.Click("SearchClanButton");
  ASSERT_TRUE(askerPhone.Quiet());
  EXPECT_FALSE(platform::ui::IsVisible(askerPhone.Manager()->JoinButton.get()));
  askerPhone.Click("RequestJoinButton");
  ASSERT_TRUE(askerPhone.Quiet());
  EXPECT_EQ(askerPhone.Manager()->ClanInfoLogText->text(), "Join request send");

  Phone& officerPhone = PhoneOf("officer");
  OpenOwnClan(officerPhone);
  const auto rows = officerPhone.MyClan()->RequestRows();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0]->NameText->text(), "askerNick");
  ASSERT_TRUE(rows[0]->Buttons->activeSelf()) << "an Officer answers requests";
  // The Ref is taken before Accept because the row's object is destroyed once the answer is
  // processed. It then tests false, whereas the raw pointers in rows must not be used any more.
  platform::Ref<platform::GameObject> row(rows[0]->gameObject());
  officerPhone.Run([&] { rows[0]->Accept(); });
  ASSERT_TRUE(officerPhone.Quiet());
  EXPECT_FALSE(row) << "the answered row is gone";
  // A new member is appended with the lowest rank, so the last entry must be the asker.
  EXPECT_EQ(Members(clan).back(), (ClanMemberEntry{asker.id, ClanRole::Member}));
  EXPECT_TRUE(officerPhone.MyClan()->RequestRows().empty());
  EXPECT_EQ(officerPhone.MyClan()->MemberRows().size(), 3U) << "the window was read again";
}

TEST_F(ClanDevicesTest, RankControlsFollowTheRankTableAndAMembersRawKickIsRefusedAndUndone) {
  const auto leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Ranked", true);
  const auto commander = Account("commander");
  const auto officer = Account("officer");
  const auto member = Account("member");
  for (const auto* a : {&commander, &officer, &member}) ASSERT_EQ(Clan(forms::Join(clan, a->id, 0, a->session, key_)), "done");
  // Raises one account by a single rank per call, relying on role numbers that grow with the rank.
  // Two calls take the commander from 0 to 2, one call takes the officer from 0 to 1.
  auto raise = [&](std::int64_t id) {
    auto list = Members(clan);
    for (auto& m : list)
      if (m.id == id) m.role = static_cast<ClanRole>(static_cast<int>(m.role) + 1);
    // An ASSERT inside a lambda leaves only the lambda, so after a failure here the test goes on
    // and the later checks on the rows fail too.
    ASSERT_EQ(Clan(forms::ChangeRanks(clan, list, leader.session, key_)), "yes");
  };
  raise(commander.id);
  raise(commander.id);
  raise(officer.id);

  Phone& phone = PhoneOf("commander");
  OpenOwnClan(phone);
  std::map<std::string, zt_MemberListUI*> rows;
  // Keyed by the bare name in Info, because the visible text also carries the rank tag, as the
  // check on onOfficer shows.
  for (zt_MemberListUI* row : phone.MyClan()->MemberRows()) rows[row->Info.Name] = row;
  // The lookups by name below use operator[], which adds a null row for a name that is absent; a
  // changed nick would therefore crash the test instead of failing an expectation.
  ASSERT_EQ(rows.size(), 4U);
  zt_MemberListUI* onOfficer = rows["officerNick"];
  EXPECT_EQ(onOfficer->NameText->text(), "officerNick <size=9><b>[OFFICER]</b></size>");
  EXPECT_TRUE(platform::ui::IsVisible(onOfficer->KickButton.get()));
  EXPECT_TRUE(platform::ui::IsVisible(onOfficer->DesendButton.get()));
  EXPECT_FALSE(platform::ui::IsVisible(onOfficer->AscendButton.get())) << "a Commander cannot raise an Officer";
  // A Commander outranks Officers and Members only, so the Leader's row offers no kick.
  EXPECT_FALSE(platform::ui::IsVisible(rows["leaderNick"]->KickButton.get()));
  EXPECT_TRUE(platform::ui::IsVisible(rows["memberNick"]->AscendButton.get()));
  EXPECT_TRUE(platform::ui::IsVisible(phone.MyClan()->EditButton.get()));

  // Demoting passes through the confirmation, and the window is read again after the answer.
  phone.Run([&] { onOfficer->DesendButton->Click(); });
  // The click on the row only opens the question; the rank change waits for the confirm button.
  EXPECT_TRUE(phone.Manager()->AskComfirmationUI->activeSelf());
  EXPECT_TRUE(phone.Click("ComfirmButton"));
  ASSERT_TRUE(phone.Quiet());
  // Checked on the clan record, not through onOfficer: the window has been read again, and row
  // pointers collected before that should not be relied on.
  EXPECT_EQ(phone.Manager()->ClanInfo->RoleOf(static_cast<int>(officer.id)), ClanMemberRole::Member);

  // A plain Member has no controls; a kick it makes anyway is refused, and its list shows the truth.
  Phone& plain = PhoneOf("member");
  OpenOwnClan(plain);
  for (zt_MemberListUI* row : plain.MyClan()->MemberRows()) EXPECT_FALSE(platform::ui::IsVisible(row->KickButton.get()));
  // Copied by value, since the record is read again after the refused kick and a pointer into its
  // old member list might not survive that.
  const zt_ClanInfo::ClanMember target = *plain.Manager()->ClanInfo->FindMember(static_cast<int>(officer.id));
  // Called directly because the Member's rows show no kick button. This gets past the scene's rank
  // rules and leaves the decision to the service.
  plain.Run([&] { plain.MyClan()->KickMember(target, false); });
  ASSERT_TRUE(plain.Quiet());
  EXPECT_EQ(Members(clan).size(), 4U) << "the service refused it";
  EXPECT_EQ(plain.MyClan()->MemberRows().size(), 4U) << "the window shows the stored list";
  // The count alone could hide a swapped entry, so the kicked officer is looked up by id as well.
  EXPECT_NE(plain.Manager()->ClanInfo->FindMember(static_cast<int>(officer.id)), nullptr);
}

TEST_F(ClanDevicesTest, ALeaderOfThreeCannotLeaveAndALeaderAloneTakesTheClanAlong) {
  const auto leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Three", true);
  const auto a = Account("alpha");
  const auto b = Account("bravo");
  ASSERT_EQ(Clan(forms::Join(clan, a.id, 0, a.session, key_)), "done");
  ASSERT_EQ(Clan(forms::Join(clan, b.id, 0, b.session, key_)), "done");
  Phone& phone = PhoneOf("leader");
  OpenOwnClan(phone);
  EXPECT_TRUE(phone.Click("LeaveClanButton"));
  // Checked right after the click and before Quiet: a request sent by mistake would still be
  // pending now, while after the wait it would have gone unnoticed.
  EXPECT_EQ(phone.Manager()->PendingRequests(), 0) << "nothing is sent";
  EXPECT_TRUE(phone.MyClan()->CantLeaveUI->activeSelf());
  ASSERT_TRUE(phone.Quiet());
  EXPECT_EQ(Members(clan).size(), 3U);

  for (const auto* m : {&a, &b}) {
    // Read anew in each round. The second member has to send a list from which the first is
    // already gone; one list reused for both would still name alpha.
    auto rest = Members(clan);
    std::erase_if(rest, [m](const ClanMemberEntry& e) { return e.id == m->id; });
    // Each member leaves with its own session, sending the list that remains and its own id.
    ASSERT_EQ(Clan(forms::RemoveMember(clan, rest, m->id, false, m->session, key_)), "yes");
  }
  // The two left over HTTP, so the phone still counts three members. Without this refresh the next
  // click would be turned down on the device again, just as the first was.
  phone.Run([&] { phone.MyClan()->Refresh(); });
  ASSERT_TRUE(phone.Quiet());
  EXPECT_TRUE(phone.Click("LeaveClanButton"));
  ASSERT_TRUE(phone.Quiet());
  EXPECT_FALSE(phone.User().Clan->haveClan);
  // Leaving restores the same -1 that a player who never had a clan carries, so both states look
  // alike to the rest of the program.
  EXPECT_EQ(phone.User().Clan->ID, -1);
  EXPECT_EQ(ClanCount(), 0) << "the last member took the clan along";
  EXPECT_EQ(SignInOverHttp("leader").clan_id, -1) << "field 12 of the sign-in reply";
  EXPECT_TRUE(phone.Creation()->gameObject().activeSelf()) << "the scene offers founding again";
}

TEST_F(ClanDevicesTest, AClanNamedEmptySquadIsListed) {
  // Both names hold the word "empty", in different case. A reader of the top list that took this
  // word for the sign of a list without clans would lose these rows.
  Found(Account("alpha", 1500), "Empty Squad", true);
  Found(Account("bravo", 1500), "empty", true);
  Account("viewer");
  Phone& phone = PhoneOf("viewer");
  std::vector<std::string> names;
  for (const auto& row : phone.Manager()->cacheTopClans) names.push_back(row->GetComponent<zt_TopClanUI>()->NameText->text());
  // Neither clan has scored, and the expected order is the one in which they were founded.
  EXPECT_EQ(names, (std::vector<std::string>{"Empty Squad", "empty"}));
  EXPECT_EQ(phone.Manager()->cacheTopClans[0]->GetComponent<zt_TopClanUI>()->MembersText->text(), "<b>1</b> / 20 MEMBERS");

  // A row opens the clan's details; the scene fades back to the lobby.
  phone.Run([&] { phone.Manager()->cacheTopClans[0]->GetComponent<zt_TopClanUI>()->OnClick(); });
  ASSERT_TRUE(phone.Quiet());
  EXPECT_TRUE(phone.Manager()->ClanInfoOverlay->activeSelf());
  EXPECT_EQ(phone.Manager()->ClanNameText->text(), "Empty Squad");
  EXPECT_TRUE(phone.Click("ToLobbyButton"));
  // The lobby is loaded only after the fade, so the scene name has to be awaited rather than read
  // straight after the click.
  EXPECT_TRUE(phone.RunUntil([&] { return phone.device->scene().name() == "MainMenu"; }));
}

TEST_F(ClanDevicesTest, TheSignInReadsTheClanAndTheMatchsClanScoreReachesItOnce) {
  const auto leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Scorers", true);
  // The phone is set up after the founding, so its sign-in already finds a clan; the name and
  // member count are there without opening the own-clan window.
  Phone& phone = PhoneOf("leader");
  EXPECT_TRUE(phone.User().Clan->haveClan);
  EXPECT_EQ(phone.User().Clan->Name, "Scorers") << "the basic data came with the sign-in";
  EXPECT_EQ(phone.User().Clan->MembersCount(), 1);

  zt_IAccountLink* link = phone.Run([] { return zt_AccountLink::Current(); });
  ASSERT_NE(link, nullptr);
  // As the end-of-match summary does: the totals, then the clan's share, in one frame.
  phone.Run([&] {
    link->SaveData(700, 2, 1);
    // Called in the same frame as SaveData, before the service can have answered it, so the link
    // has to hold the share back until the totals are stored. The gain of 700 then covers the 150.
    link->SetClanScore(150);
  });
  // Counts the exact log lines. A plain search for the text would already succeed on the first
  // update and could not show that the second one was answered.
  auto updates = [&] {
    std::size_t n = 0;
    for (const auto& line : phone.device->log().Lines()) n += line.text == "Clan Score update" ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(phone.RunUntil([&] { return updates() == 1; }));
  auto score = [&] { return protocol::SplitFields(Clan(forms::ReadClan(clan, key_)))[5]; };
  EXPECT_EQ(score(), "150") << "sent after the totals were stored, so the gain covers it";
  // The gain of 700 would be enough for two shares of 150, so a score that stays at 150 means that
  // the repeat is recognised, not that the gain ran out.
  phone.Run([&] { link->SetClanScore(150); });
  ASSERT_TRUE(phone.RunUntil([&] { return updates() == 2; }));
  EXPECT_EQ(score(), "150") << "the same match sent again adds nothing";
}


TEST_F(ClanDevicesTest, InvitationsAreListedDeclinedToAnEmptyListAndAccepted) {
  const auto a = Account("alpha", 1500);
  const auto b = Account("bravo", 1500);
  const std::int64_t first = Found(a, "First Call", false);
  const std::int64_t second = Found(b, "Second Call", false);
  const auto guest = Account("guest");
  ASSERT_EQ(Clan(forms::Invite(first, "guestNick", a.session, key_)), "done");
  ASSERT_EQ(Clan(forms::Invite(second, "guestNick", b.session, key_)), "done");

  Phone& phone = PhoneOf("guest");
  // The ids arrive in the order of the invitations. The record keeps them as int while the
  // service's ids are 64 bits wide, hence the casts.
  EXPECT_EQ(phone.User().Clan->MyInvitations, (std::vector<int>{static_cast<int>(first), static_cast<int>(second)}));
  // Collects the rows anew on each call and skips cache entries whose object has been destroyed,
  // so it can still be used after a row was declined.
  auto rows = [&] {
    std::vector<zt_ClanJoinRequestUI*> list;
    for (const auto& row : phone.Manager()->cacheInvitations)
      if (row) list.push_back(row->GetComponent<zt_ClanJoinRequestUI>());
    return list;
  };
  ASSERT_EQ(rows().size(), 2U);
  EXPECT_EQ(rows()[0]->NameText->text(), "First Call");
  EXPECT_EQ(rows()[0]->ScoreText->text(), "SCORE: <b>0</b>");

  // The details of an inviting private clan offer the invitation's buttons, not a request.
  phone.Run([&] { zt_ClanSearch::Instance()->DoSearch("Second Call", true); });
  ASSERT_TRUE(phone.Quiet());
  EXPECT_TRUE(phone.Manager()->InvitationsButtons->activeSelf());
  EXPECT_FALSE(platform::ui::IsVisible(phone.Manager()->RequestJoinButton.get()));

  // Held as a Ref so that the row can be used for the call now and tested for destruction
  // afterwards.
  platform::Ref<platform::GameObject> firstRow(rows()[0]->gameObject());
  phone.Run([&] { firstRow->GetComponent<zt_ClanJoinRequestUI>()->DenyClanInvitation(); });
  ASSERT_TRUE(phone.Quiet());
  EXPECT_FALSE(firstRow) << "the declined row is gone";
  EXPECT_EQ(phone.User().Clan->MyInvitations, (std::vector<int>{static_cast<int>(second)}));
  // The fresh sign-in shows that the service stored the shortened list too, with its closing
  // comma; the line above covers only the phone's own copy.
  EXPECT_EQ(SignInOverHttp("guest").clan_invitations, std::to_string(second) + ",");

  // Accepted from its row: the clan is read again by name and becomes the player's.
  phone.Run([&] { rows().back()->AcceptClanInvitation(); });
  // Accepting takes more than one request, as the clan is searched by name after the join. The
  // window change marks the end of that chain, and Quiet then lets the own-clan window fill.
  ASSERT_TRUE(phone.RunUntil([&] { return phone.Manager()->CurrentWindow() == 1; }));
  ASSERT_TRUE(phone.Quiet());
  EXPECT_TRUE(phone.User().Clan->haveClan);
  EXPECT_EQ(phone.User().Clan->ID, second);
  // The founder bravo and the guest.
  EXPECT_EQ(phone.User().Clan->MembersCount(), 2) << "the record found by the search";
  EXPECT_EQ(phone.Manager()->CurrentWindow(), 1);
  EXPECT_EQ(phone.MyClan()->MemberRows().size(), 2U);
  EXPECT_EQ(Members(second).back(), (ClanMemberEntry{guest.id, ClanRole::Member}));
  EXPECT_EQ(SignInOverHttp("guest").clan_invitations, "");
}

TEST_F(ClanDevicesTest, TheSceneSendsAPlayerWithoutAccountToTheSignIn) {
  // Built by hand because this player has no account to sign in with. The driver is declared after
  // the device it works on, so it is destroyed before it.
  auto device = std::make_unique<platform::Device>(platform::DeviceOptions{.name = "stranger", .dataDir = account_test::DataDir()});
  zt_DeviceAssembly::Assemble(*device, zt_DeviceAssembly::Contents{.match = false, .account = true, .clans = true});
  Driver driver(*device);
  // Loading the clan scene directly skips the sign-in that would normally provide the user data.
  device->Run([&] { device->LoadSceneNow("ClanMenu"); });
  ASSERT_TRUE(driver.RunUntil([&] { return device->scene().FindObjectOfType<zt_LoginPro>(true) != nullptr; }))
      << "no user-data service: the sign-in scene";
}


TEST_F(ClanDevicesTest, TheLeaderInvitesByNickAndEditsTheSettings) {
  const auto leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Editors", true);
  Account("guest");
  Phone& phone = PhoneOf("leader");
  OpenOwnClan(phone);
  zt_MyClan* mine = phone.MyClan();
  EXPECT_EQ(mine->StateText->text(), "<b>STATE:</b> PUBLIC");
  EXPECT_EQ(mine->InvitationText->text(), "<b>INVITATIONS:</b> ALL");
  // Only the state that is not in force can be chosen: for a public clan the private button is
  // live and the public one is disabled.
  EXPECT_TRUE(mine->StatePrivateButton->interactable());
  EXPECT_FALSE(mine->StatePublicButton->interactable());

  phone.Manager()->InviteInputField->SetText("");
  phone.Click("InviteButton");
  // Read without waiting, so the empty nick has to be answered on the device itself.
  EXPECT_EQ(phone.Manager()->InviteLogText->text(), "Player Nick Name can't be empty");
  phone.Manager()->InviteInputField->SetText("guestNick");
  phone.Click("InviteButton");
  ASSERT_TRUE(phone.Quiet());
  EXPECT_EQ(phone.Manager()->InviteLogText->text(), "<color=green>Player Invited</color>");
  EXPECT_EQ(SignInOverHttp("guest").clan_invitations, std::to_string(clan) + ",");
  // The nick is not typed again: the field keeps its text after a successful invitation, and the
  // second click sends the same name.
  phone.Click("InviteButton");
  ASSERT_TRUE(phone.Quiet());
  EXPECT_EQ(phone.Manager()->InviteLogText->text(), "This player has been invited already") << "the service's answer, shown";

  phone.Click("EditButton");
  EXPECT_TRUE(mine->EditInfoUI->activeSelf());
  mine->DescriptionInput->SetText("By invitation only; be kind.");
  phone.Click("StatePrivateButton");
  phone.Click("InvitationOLButton");
  // The two buttons before this only choose values; saving sends them together with the
  // description. The flags go from "1,1," to "0,0,", invitations first and public state second.
  phone.Click("SaveButton");
  ASSERT_TRUE(phone.Quiet());
  EXPECT_FALSE(mine->EditInfoUI->activeSelf());
  EXPECT_EQ(mine->StateText->text(), "<b>STATE:</b> PRIVATE");
  EXPECT_EQ(mine->InvitationText->text(), "<b>INVITATIONS:</b> ONLY LEADER");
  const auto fields = protocol::SplitFields(Clan(forms::ReadClan(clan, key_)));
  // The size is asserted before the last two fields are indexed, since a short error reply would
  // otherwise be read out of bounds.
  ASSERT_EQ(fields.size(), 8U);
  EXPECT_EQ(fields[6], "0,0,");
  EXPECT_EQ(fields[7], "By invitation only; be kind.");
}


TEST_F(ClanDevicesTest, AStaleRequestListIsRefusedAndReadAgainWithoutLosingTheNewRequest) {
  const auto leader = Account("leader", 1500);
  const std::int64_t clan = Found(leader, "Busy Door", false);
  const auto first = Account("first");
  const auto late = Account("late");
  ASSERT_EQ(Clan(forms::AskToJoin(clan, first.id, first.session, key_)), "done");
  Phone& phone = PhoneOf("leader");
  OpenOwnClan(phone);
  ASSERT_EQ(phone.MyClan()->RequestRows().size(), 1U);
  // Another request arrives while the window shows only the first.
  ASSERT_EQ(Clan(forms::AskToJoin(clan, late.id, late.session, key_)), "done");
  zt_ClanJoinRequestUI* row = phone.MyClan()->RequestRows()[0];
  // The window knows only the first request, so removing it would leave an empty list. The service
  // holds two by now; taking over that empty list would silently drop the late one.
  phone.Run([&] { row->Deny(); });
  ASSERT_TRUE(phone.Quiet());
  auto fields = protocol::SplitFields(Clan(forms::ReadClan(clan, key_)));
  EXPECT_EQ(fields[4], std::to_string(first.id) + "," + std::to_string(late.id) + ",") << "nothing removed";
  ASSERT_EQ(phone.MyClan()->RequestRows().size(), 2U) << "the window read the requests again";
  // Fetched again because the window has rebuilt its rows. The id check that follows makes sure
  // the second denial hits the first asker and not the late one.
  zt_ClanJoinRequestUI* again = phone.MyClan()->RequestRows()[0];
  ASSERT_EQ(again->ID, first.id);
  phone.Run([&] { again->Deny(); });
  ASSERT_TRUE(phone.Quiet());
  fields = protocol::SplitFields(Clan(forms::ReadClan(clan, key_)));
  EXPECT_EQ(fields[4], std::to_string(late.id) + ",") << "only the denied one went";
}

}  // namespace
}  // namespace clan_test
