/*
 * Runs the sign-in scene, from the first contact with the account service to the load of the next
 * scene. The forms check what was typed and hand it to zt_LoginPro, which sends one form request
 * at a time as a sequence and shows the outcome as a log text and a panel change. At start a
 * handshake fetches the player's address and the service's version, and then the ban list, which
 * decides whether guests may play. A successful sign-in passes its user record to zt_DataBase, and
 * later requests such as the password change read the id and session from that shared record.
 */
#include "account/login_pro.h"

#include "account/account_checks.h"
#include "account/database_utils.h"
#include "account/login_database.h"
#include "account/user_database.h"
#include "account/web_request.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/text/format_text.h"
#include "protocol/admin_requests.h"
#include "protocol/digest.h"
#include "protocol/reply.h"

namespace proto = protocol;
namespace T = zt_AccountTexts;
using platform::ui::SetVisible;

namespace {

platform::Log& Log() { return platform::Device::Current().log(); }

// Without a line break find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Frees the controller for the next request however its sequence ends: finished, or stopped
// half-way because the scene went away.
struct RequestGuard {
  platform::Ref<zt_LoginPro> owner;
  ~RequestGuard() {
    // The sequence can be torn down after its controller, so the owner is looked up again instead
    // of being held by a plain pointer. This undoes what BeginRequest set.
    if (zt_LoginPro* login = owner.get()) {
      login->isRequesting = false;
      if (auto* loading = login->LoadingUI.get()) loading->SetActive(false);
    }
  }
};

}  // namespace

std::optional<std::string> LoginErrorMessage(int code) {
  // Codes outside the enum are legal input: they match no case and return nullopt, as
  // NoUserInRanking does, and ErrorType then shows the raw error.
  switch (static_cast<LoginErrorCode>(code)) {
    case LoginErrorCode::UserNotExist: return "User with this name not exist";
    case LoginErrorCode::PasswordIncorrect: return "Password is incorrect!";
    case LoginErrorCode::UserAlreadyRegister: return "User with this name already exist";
    case LoginErrorCode::InvalidEmail: return "Invalid email address please type a valid email.";
    case LoginErrorCode::EmailExist: return "The email is already taken, please try new.";
    case LoginErrorCode::EmailNotSend: return "Email can't be send.";
    case LoginErrorCode::NotActive: return "Your account is not active yet, verify your email to active.";
    case LoginErrorCode::UserNotFound: return "User not found, have you sign out?";
    case LoginErrorCode::UserAndEmailNotFound: return "User or email is not found, or they are not of the same account.";
    case LoginErrorCode::NoUserInRanking: break;
  }
  return std::nullopt;
}

// ---- ban screen ------------------------------------------------------------------------------

std::vector<zt_BanSystem::BanUserInfo> zt_BanSystem::ParseBanList(const std::string& reply) {
  std::vector<BanUserInfo> list;
  for (const std::string& line : proto::SplitLines(reply)) {
    std::string text = line;
    // Replies with CRLF line ends would otherwise leave a carriage return in the last field and
    // keep the marker line from matching.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // Only the marker line itself is skipped: a login that merely contains the marker's letters
    // is still a ban.
    if (text.empty() || text == proto::kMarkerResult) continue;
    const auto fields = proto::SplitFields(text);
    // Shorter lines cannot fill an entry and are dropped; fields after the fourth are ignored.
    if (fields.size() < 4) continue;
    list.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return list;
}

void zt_BanSystem::GetBanList() { StartSequence(GetBanListSequence()); }

platform::Sequence zt_BanSystem::GetBanListSequence() {
  co_await platform::WaitSeconds{1.0};
  if (const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance()) {
    auto call = zt_Web::Post(settings->GetUrl(URLType::BanList), proto::BanListForm());
    auto done = [call] { return call->isDone; };
    co_await platform::WaitUntil(done);
    // Within this sequence the guest button is enabled only by a parsed list without the player's
    // address or by an explicit empty reply. A failed request or an unknown reply leaves it
    // disabled, as Awake set it.
    if (!call->result.Ok()) {
      Log().Error("Error: " + call->result.error);
    } else if (proto::HasMarker(call->result.body, proto::kMarkerResult)) {
      BanList = ParseBanList(call->result.body);
      CheckBan();
    } else if (proto::HasMarker(call->result.body, proto::kMarkerEmpty)) {
      Log().Info("Don't have banned users.");
      if (zt_LoginPro* login = Login.get())
        if (auto* guest = login->GuestButton.get()) guest->SetInteractable(true);
    } else {
      Log().Warning(call->result.body);
    }
  }
  if (!zt_GameData::isDataCached()) co_await zt_GameData::AsyncLoadData();
  // Placed after all the branches, so the checking overlay closes whether the request succeeded or
  // not.
  if (auto* checking = CheckingBanUI.get()) checking->SetActive(false);
}

void zt_BanSystem::CheckBan() {
  zt_LoginPro* login = Login.get();
  const std::string ip = login ? login->CurrentIp() : std::string();
  bool banned = false;
  // The loop goes on after a match, so with two entries for one address the text of the later one
  // stays on screen.
  for (std::size_t i = 0; i < BanList.size(); ++i) {
    if (BanList[i].IP == ip) {
      OnBan(static_cast<int>(i));
      banned = true;
    }
  }
  if (!banned && login)
    if (auto* guest = login->GuestButton.get()) guest->SetInteractable(true);
}

// Matches the login name exactly, including case, and stops at the first hit. The sign-in sequence
// ends on true, before the user record is handed on.
bool zt_BanSystem::CheckBanAccount(const std::string& username) {
  for (std::size_t i = 0; i < BanList.size(); ++i) {
    if (BanList[i].User == username) {
      Log().Info("Ban detected!");
      OnBan(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

void zt_BanSystem::OnBan(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= BanList.size()) return;
  const BanUserInfo& entry = BanList[static_cast<std::size_t>(index)];
  ShowBan(entry.Reason, entry.BannedBy);
}

// Serves both sources of a ban: an entry of the downloaded list and the ban named in a sign-in
// reply, which needs no list.
void zt_BanSystem::ShowBan(const std::string& reason, const std::string& bannedBy) {
  if (auto* text = BannedText.get())
    text->SetText(platform::Format("You has been permanently <b>banned</b> from the game due {0} by {1}.", reason, bannedBy));
  if (auto* screen = BannedUI.get()) screen->SetActive(true);
}

// ---- controller ------------------------------------------------------------------------------

std::string zt_LoginPro::Md5Sum(std::string_view text) { return zt_DataBaseUtils::Md5Sum(text); }

void zt_LoginPro::Awake() {
  platform::Scene& scene = gameObject().scene();
  // The user-data service is taken from the scene if it is there, else made from the template,
  // else built as a bare object, so DataBase is set before any sign-in runs.
  zt_DataBase* db = scene.FindObjectOfType<zt_DataBase>(true);
  if (!db) {
    platform::GameObject* made = nullptr;
    if (device().templates().Has(DataBasePrefab))
      made = scene.Instantiate(DataBasePrefab, platform::Vec3(0.f), platform::Quat(1.f, 0.f, 0.f, 0.f));
    if (!made) {
      made = &scene.CreateObject("DataBase");
      made->AddComponent<zt_DataBase>();
    }
    db = made->GetComponent<zt_DataBase>();
  }
  DataBase = db;
  Ban = scene.FindObjectOfType<zt_BanSystem>(true);
  // A form below this object is preferred; the rest of the scene is searched only when there is
  // none.
  SignIn = gameObject().GetComponentInChildren<zt_SignIn>(true);
  if (!SignIn) SignIn = scene.FindObjectOfType<zt_SignIn>(true);

  // Guests wait for the ban check, and the admin and clan buttons for a successful sign-in.
  if (auto* guest = GuestButton.get()) guest->SetInteractable(false);
  SetVisible(AdminPanelButon.get(), false);
  SetVisible(ClanButton.get(), false);
}

void zt_LoginPro::Start() {
  // The first panel is set directly, without the change animation. Start also needs the references
  // that Awake has collected, because the handshake uses Ban.
  ShowPanelNow(0);
  if (auto* loading = LoadingUI.get()) loading->SetActive(false);
  StartSequence(Handshake());
}

// Gives the lowest index among the active panels, or -1 when none is active; empty slots are
// skipped.
int zt_LoginPro::CurrentPanel() const {
  for (std::size_t i = 0; i < Panels.size(); ++i)
    if (Panels[i] && Panels[i]->activeSelf()) return static_cast<int>(i);
  return -1;
}

void zt_LoginPro::ShowPanelNow(int id) {
  // Everything is switched off first, so at most one panel is visible. An id without a panel
  // therefore leaves none visible and logs an error.
  for (auto& panel : Panels)
    if (panel) panel->SetActive(false);
  if (id >= 0 && static_cast<std::size_t>(id) < Panels.size() && Panels[static_cast<std::size_t>(id)])
    Panels[static_cast<std::size_t>(id)]->SetActive(true);
  else
    Log().Error("The sign-in scene has no panel " + std::to_string(id));
}

void zt_LoginPro::ChangePanel(int id) {
  // The last request wins. Without the stop, an earlier switch still waiting for its animation
  // would bring its own panel up after the newer one.
  if (panelSwitch_) StopSequence(panelSwitch_);
  panelSwitch_ = StartSequence(ChangePanelSequence(id));
}

platform::Sequence zt_LoginPro::ChangePanelSequence(int id) {
  float wait = 0.f;
  if (auto* anim = PanelAnim.get()) {
    anim->Play("change");
    // The panels swap halfway through the animation: a state of 1 second swaps after 0.5. Without
    // an animator the wait is 0.
    wait = anim->CurrentStateLength() / 2.f;
  }
  co_await platform::WaitSeconds{wait};
  ShowPanelNow(id);
  // The handle is cleared so the next ChangePanel does not try to stop a sequence that has
  // finished.
  panelSwitch_ = {};
}

void zt_LoginPro::ShowTerms(bool active) {
  if (auto* terms = TermsAndConditions.get()) terms->SetActive(active);
}

void zt_LoginPro::SetLogText(const std::string& text) {
  if (auto* log = LogText.get()) log->SetText(text);
}

void zt_LoginPro::ErrorType(const std::string& error) {
  // There are three outcomes: a known code shows its message, an unknown code shows the raw text
  // as undefined, and a reply without a code is shown as an unknown error. An inactive account
  // also moves to panel 2.
  if (auto code = proto::ParseErrorCode(error)) {
    if (auto message = LoginErrorMessage(*code)) {
      SetLogText(*message);
      if (*code == static_cast<int>(LoginErrorCode::NotActive)) ChangePanel(2);
    } else {
      SetLogText("Error code not define: " + error);
    }
    return;
  }
  SetLogText("Unknown error: " + error);
}

bool zt_LoginPro::BeginRequest() {
  // Callers must stop on false, in which case nothing has changed. On true the started sequence
  // has to create a RequestGuard, or isRequesting stays set and later requests are refused. The
  // settings test here is what lets those sequences use Instance() without a null check.
  if (isRequesting || !zt_LoginProDataBase::Instance()) return false;
  isRequesting = true;
  if (auto* loading = LoadingUI.get()) loading->SetActive(true);
  SetLogText("");
  return true;
}

// ---- start-up handshake ----------------------------------------------------------------------

platform::Sequence zt_LoginPro::Handshake() {
  if (zt_BanSystem* ban = Ban.get())
    if (auto* checking = ban->CheckingBanUI.get()) checking->SetActive(true);
  co_await platform::WaitFrame{};
  if (!zt_GameData::isDataCached()) co_await zt_GameData::AsyncLoadData();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (!settings) co_return;

  auto call = zt_Web::Get(settings->GetUrl(URLType::Init));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    co_return;
  }
  // The first line carries the player's address and then the service's version; further fields are
  // ignored.
  const auto fields = proto::SplitFields(FirstLine(call->result.body));
  if (fields.size() < 2) {
    Log().Error("Error: the service's start-up reply is not an address and a version: " + call->result.body);
    co_return;
  }
  currentIP = fields[0];
  const std::string& serviceVersion = fields[1];
  handshakeDone_ = true;

  const zt_GameData* game = zt_GameData::Instance();
  const std::string localVersion = game ? game->GameVersion : std::string();
  // The versions are compared as text, so "1.0" and "1.0.0" count as different. A mismatch ends
  // the handshake before the ban list is requested, which leaves the guest button disabled.
  if (settings->CheckGameVersion && serviceVersion != localVersion) {
    if (auto* outdated = OutdatedUI.get()) outdated->SetActive(true);
    if (zt_BanSystem* ban = Ban.get())
      if (auto* checking = ban->CheckingBanUI.get()) checking->SetActive(false);
    Log().Warning(platform::Format("Outdated version: {0} - {1}", localVersion, serviceVersion));
    co_return;
  }
  if (settings->DetectBan && Ban) {
    // From here the ban sequence owns the checking overlay and closes it itself; when no list is
    // fetched it is closed below.
    Ban->GetBanList();
  } else if (zt_BanSystem* ban = Ban.get()) {
    if (auto* checking = ban->CheckingBanUI.get()) checking->SetActive(false);
  }
}

// ---- sign-in ---------------------------------------------------------------------------------

void zt_LoginPro::Login(const std::string& user, const std::string& pass) {
  if (!BeginRequest()) return;
  StartSequence(LoginSequence(user, pass));
}

// The strings are taken by value because the sequence keeps running after Login has returned and
// its references may be gone.
platform::Sequence zt_LoginPro::LoginSequence(std::string user, std::string pass) {
  RequestGuard guard{this};
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  auto call = zt_Web::Post(settings->GetUrl(URLType::Login), proto::LoginForm(user, pass));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    co_return;
  }
  const std::string& reply = call->result.body;
  const auto fields = proto::SplitFields(FirstLine(reply));
  // The service gives a banned account no session; it names the ban instead.
  if (fields.size() == 3 && fields[0] == proto::kSignInBanned) {
    Log().Info("Ban detected!");
    if (zt_BanSystem* ban = Ban.get()) ban->ShowBan(fields[1], fields[2]);
    co_return;
  }
  // Success must be the whole first field, not merely appear somewhere in the reply. Otherwise the
  // full reply goes to ErrorType, which looks for an error code in it.
  if (fields.empty() || fields[0] != proto::kMarkerSuccess) {
    ErrorType(reply);
    co_return;
  }
  auto info = std::make_shared<LoginUserInfo>();
  if (!info->ParseFullData(fields)) {
    // The reply carries the session token: it is not written to the log.
    Log().Error("Error: the sign-in reply of the service is malformed.");
    co_return;
  }
  // The address comes from the handshake, not from the sign-in reply, while the clan data is split
  // from the same fields as the user.
  info->IP = currentIP;
  info->Clan = std::make_shared<zt_ClanInfo>();
  info->Clan->GetSplitInfo(fields);
  // The clan's name and members, before the account panel shows the clan.
  if (info->Clan->haveClan) {
    // The local pointer keeps the clan object alive while the sequence waits for its details.
    auto clan = info->Clan;
    co_await clan->GetClanBasicInfo();
  }

  // A banned account stops here, before anything of it reaches the user-data service.
  if (settings->DetectBan && Ban && Ban->CheckBanAccount(info->LoginName)) co_return;

  SetVisible(ClanButton.get(), true);
  zt_DataBase* db = DataBase.get();
  if (!db) db = zt_DataBase::Instance();
  if (!db) {
    Log().Error("Error: the sign-in scene has no user-data service.");
    co_return;
  }
  // OnLogin has to come first: LocalUser is read right after it and dereferenced for the form.
  db->OnLogin(*info);
  db->CacheAccessToken = pass;
  // From here the controller works on the service's own record instead of the parsed one, so the
  // password change takes its id and session from there.
  LocalUserInfo = db->LocalUser;
  if (zt_SignIn* form = SignIn.get()) form->OnLogin(*LocalUserInfo);
  SetVisible(GuestButton.get(), false);
  SetLogText("Sign In success!");

  // Set before the event fires, so a handler that asks for a password change is not refused for a
  // missing login.
  isLogin = true;
  OnLogin.Fire();
  co_await platform::WaitSeconds{1.0};

  // Either the game scene loads at once, or the player lands on panel 3 with a welcome text, and
  // staff also get the admin button.
  if (settings->AutomaticallyLoadScene) {
    Continue();
  } else {
    if (auto* welcome = LoginSuccessText.get()) welcome->SetText(platform::Format("Welcome <b>{0}</b>", LocalUserInfo->NickName));
    if (LocalUserInfo->IsStaff()) SetVisible(AdminPanelButon.get(), true);
    ChangePanel(3);
  }
}

// ---- registration ----------------------------------------------------------------------------

void zt_LoginPro::SinUp(const std::string& user, const std::string& nick, const std::string& pass, const std::string& email) {
  if (!BeginRequest()) return;
  StartSequence(SignUpSequence(user, nick, pass, email));
}

platform::Sequence zt_LoginPro::SignUpSequence(std::string user, std::string nick, std::string pass, std::string email) {
  RequestGuard guard{this};
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  proto::Registration r;
  r.login = user;
  r.nick = nick;
  r.password = pass;
  const zt_GameData* game = zt_GameData::Instance();
  // A new account starts with the coins from the game data, or with 0 when that data is not
  // available.
  r.coins = game ? game->VirtualCoins.InitialCoins : 0;
  // The service gets the word "none" when verification is off, even if an address was typed, and
  // also when the field is empty.
  r.email = !settings->RequiredEmailVerification || email.empty() ? std::string("none") : email;
  r.multi_email = settings->CanRegisterSameEmailInt() == 1;
  // RequiereVerification returns 1 when verification is not required, so comparing with 1 gives
  // the "off" flag.
  r.email_verification_off = settings->RequiereVerification() == 1;
  r.ip = currentIP;
  auto call = zt_Web::Post(settings->GetUrl(URLType::Register), proto::RegisterForm(r, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error:" + call->result.error);
    co_return;
  }
  if (proto::HasMarker(call->result.body, proto::kMarkerSuccess)) {
    ChangePanel(4);
    SetLogText("Register success!");
  } else {
    ErrorType(call->result.body);
  }
}

// ---- password change -------------------------------------------------------------------------

void zt_LoginPro::ChangePassword(const std::string& pass, const std::string& newpass) {
  // Checked ahead of the login test so that a running request keeps its log text. BeginRequest
  // comes only after that test, because returning once it has succeeded would leave isRequesting
  // set with no guard to clear it.
  if (isRequesting || !zt_LoginProDataBase::Instance()) return;
  if (!isLogin || !LocalUserInfo) {
    SetLogText("Need login to request a password change.");
    return;
  }
  if (!BeginRequest()) return;
  StartSequence(ChangePasswordSequence(pass, newpass));
}

platform::Sequence zt_LoginPro::ChangePasswordSequence(std::string pass, std::string newpass) {
  RequestGuard guard{this};
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  // Holding the record here keeps the id and session valid even if LocalUserInfo is replaced
  // during the wait.
  auto user = LocalUserInfo;
  auto call = zt_Web::Post(settings->GetUrl(URLType::ChangePassword),
                           proto::ChangePasswordForm(user->ID, pass, newpass, user->Session, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    co_return;
  }
  if (proto::HasMarker(call->result.body, proto::kMarkerSuccess)) {
    // The profile window checks re-typed passwords against the cached one.
    if (zt_DataBase* db = DataBase.get()) db->CacheAccessToken = newpass;
    SetLogText("your password has been changed successfully.");
    ChangePanel(3);
  } else {
    ErrorType(call->result.body);
  }
}

// ---- password reset --------------------------------------------------------------------------

void zt_LoginPro::RequestNewPassword(const std::string& user, const std::string& email) {
  if (!BeginRequest()) return;
  StartSequence(RequestNewPasswordSequence(user, email));
}

platform::Sequence zt_LoginPro::RequestNewPasswordSequence(std::string user, std::string email) {
  RequestGuard guard{this};
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  // Both steps of the reset use the same script and differ in the form they post: this one asks
  // for a key by email, the later one sends the key with the new password.
  auto call = zt_Web::Post(settings->GetUrl(URLType::ResetPassword), proto::ResetRequestForm(user, email, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    co_return;
  }
  if (proto::HasMarker(call->result.body, proto::kMarkerSuccess)) {
    SetLogText("An email with your reset key has ben send to your email-address");
    // Panel 7 follows only after the service has accepted the request; on an error the player
    // stays where they are and can try again.
    ChangePanel(7);
  } else {
    ErrorType(call->result.body);
  }
}

void zt_LoginPro::ResetPassword(const std::string& user, const std::string& pass, const std::string& key) {
  if (!BeginRequest()) return;
  StartSequence(ResetPasswordSequence(user, pass, key));
}

platform::Sequence zt_LoginPro::ResetPasswordSequence(std::string user, std::string pass, std::string key) {
  RequestGuard guard{this};
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  auto call = zt_Web::Post(settings->GetUrl(URLType::ResetPassword), proto::ResetPasswordForm(user, pass, key, settings->SecretKey));
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    co_return;
  }
  const std::string& reply = call->result.body;
  // A wrong key is reported as plain text instead of a numbered code, so it is compared before
  // ErrorType, which would show it as an unknown error.
  if (proto::HasMarker(reply, proto::kMarkerSuccess)) {
    SetLogText("your password has been reset successfully,you can sign in now.");
    ChangePanel(0);
  } else if (FirstLine(reply) == T::WrongResetKey) {
    SetLogText(std::string(T::WrongResetKey));
  } else {
    ErrorType(reply);
  }
}

// ---- leaving the scene -----------------------------------------------------------------------

void zt_LoginPro::PlayAsGuest() {
  // The guest flag is set before the fade starts, so it is in place when the next scene loads.
  if (zt_DataBase* db = DataBase.get()) db->isGuest = true;
  Continue();
}

void zt_LoginPro::Continue() {
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  // One fade at a time: a second press during the fade is ignored, whichever of the three exits it
  // asks for.
  if (!settings || fading_) return;
  StartSequence(FadeAndLoad(settings->OnLoginLoadLevel));
}

void zt_LoginPro::LoadAdminPanel() {
  if (!fading_) StartSequence(FadeAndLoad("AdminPanel"));
}

void zt_LoginPro::LoadClanMenu() {
  if (!fading_) StartSequence(FadeAndLoad("ClanMenu"));
}

platform::Sequence zt_LoginPro::FadeAndLoad(std::string scene) {
  fading_ = true;
  if (auto* fade = FadeAlpha.get()) {
    fade->gameObject().SetActive(true);
    while (fade->alpha < 1.f) {
      // Alpha grows by 2 per second, so a full fade takes half a second: frames of 0.1 seconds add
      // 0.2 each and finish in five. The cap at 1 ends the loop exactly at full cover. Without a
      // fade object the scene loads at once.
      fade->alpha = std::min(1.f, fade->alpha + 2.f * device().time().deltaTime);
      co_await platform::WaitFrame{};
    }
  }
  zt_DataBaseUtils::LoadLevel(scene);
  // A scene that cannot be loaded must not leave the buttons dead.
  fading_ = false;
}

// ---- forms -----------------------------------------------------------------------------------

void zt_SignIn::Awake() {
  // One stored name drives both controls: the toggle is on exactly when a name was remembered.
  const std::string remembered = device().prefs().GetString(REMEMBER_KEY);
  if (auto* toggle = RememberToggle.get()) toggle->SetIsOn(!remembered.empty());
  if (!remembered.empty())
    if (auto* name = UserNameInput.get()) name->SetText(remembered);
}

void zt_SignIn::OnDisable() {
  // The password does not stay in the field when the form is hidden, for instance by a panel
  // change.
  if (auto* password = PasswordInput.get()) password->SetText("");
}

void zt_SignIn::SignIn() {
  zt_LoginPro* login = Login.get();
  if (!login) return;
  const std::string user = UserNameInput ? UserNameInput->text() : std::string();
  const std::string pass = PasswordInput ? PasswordInput->text() : std::string();
  // Input that fails the local checks never reaches the service; the reason goes to the panel and
  // to the log.
  if (auto failure = zt_AccountChecks::SignIn(user, pass)) {
    login->SetLogText(*failure);
    Log().Warning(*failure);
    return;
  }
  login->Login(user, pass);
  const bool remember = RememberToggle && RememberToggle->isOn();
  // The name is stored when the request is sent, not when it is accepted. With the toggle off an
  // empty string overwrites the one remembered earlier.
  device().prefs().SetString(REMEMBER_KEY, remember ? user : std::string());
}

void zt_SignIn::OnLogin(const LoginUserInfo& info) {
  if (auto* t = KillStatic.get()) t->SetText(std::to_string(info.Kills));
  if (auto* t = Deathstatic.get()) t->SetText(std::to_string(info.Deaths));
  if (auto* t = ScoreStatic.get()) t->SetText(std::to_string(info.Score));
  if (auto* t = CoinsText.get()) t->SetText(std::to_string(info.Coins));
  if (auto* t = PlayTimeStatic.get()) t->SetText(zt_DataBaseUtils::TimeFormat(static_cast<float>(info.PlayTime)));
  if (auto* t = ClanNameText.get()) {
    const bool inClan = info.Clan && info.Clan->haveClan;
    if (inClan) t->SetText(info.Clan->Name);
    // The label's parent is switched as a whole, so a player without a clan sees no empty clan
    // row.
    if (auto* parent = t->transform().parent()) parent->gameObject().SetActive(inClan);
  }
}

void zt_SignUp::Awake() {
  if (auto* name = UserNameInput.get()) name->SetCharacterLimit(MaxNameLenght);
}

void zt_SignUp::OnEnable() {
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  // The field's parent is hidden together with the field. This matches SignUpSequence, which sends
  // "none" for the email in that case.
  if (settings && !settings->RequiredEmailVerification)
    if (auto* email = EmailInput.get())
      if (auto* parent = email->transform().parent()) parent->gameObject().SetActive(false);
}

void zt_SignUp::Update() {
  if (auto* name = UserNameInput.get()) {
    std::string cleaned = zt_AccountChecks::CleanLoginName(name->text());
    // Runs each frame, so the text is written back only when cleaning changed it and an untouched
    // field is left alone.
    if (cleaned != name->text()) name->SetText(std::move(cleaned));
  }
}

void zt_SignUp::SignUp() {
  zt_LoginPro* login = Login.get();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (!login || !settings) return;
  zt_SignUpInput in;
  // A form field that is not assigned reads as empty text and is left for the checks to judge.
  in.user = UserNameInput ? UserNameInput->text() : std::string();
  in.nick = NickNameInput ? NickNameInput->text() : std::string();
  in.email = EmailInput ? EmailInput->text() : std::string();
  in.password = PasswordInput ? PasswordInput->text() : std::string();
  in.rePassword = RePasswordInput ? RePasswordInput->text() : std::string();
  // The checks see the repeated password, but only the first one is sent on.
  if (auto failure = zt_AccountChecks::SignUp(in, *settings)) {
    login->SetLogText(*failure);
    return;
  }
  login->SinUp(in.user, in.nick, in.password, in.email);
}

void zt_ChangePassword::Open() {
  if (zt_LoginPro* login = Login.get()) login->ChangePanel(5);
}

void zt_ChangePassword::ResetPassword() {
  zt_LoginPro* login = Login.get();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (!login || !settings) return;
  const std::string current = CurrentPassInput ? CurrentPassInput->text() : std::string();
  const std::string next = NewPassInput ? NewPassInput->text() : std::string();
  const std::string again = ReNewPassInput ? ReNewPassInput->text() : std::string();
  // The settings are passed along because the password rules come from them; nothing is sent while
  // a check fails.
  if (auto failure = zt_AccountChecks::ChangePassword(current, next, again, *settings)) {
    login->SetLogText(*failure);
    return;
  }
  login->ChangePassword(current, next);
}

void zt_ResetPassword::SendEmail() {
  zt_LoginPro* login = Login.get();
  if (!login) return;
  // Kept as a member because the second step has no name field: ChangePassword sends this same
  // user with the key.
  user = UsernameInput ? UsernameInput->text() : std::string();
  const std::string email = EmailInput ? EmailInput->text() : std::string();
  if (auto failure = zt_AccountChecks::ResetRequest(user, email)) {
    login->SetLogText(*failure);
    return;
  }
  login->RequestNewPassword(user, email);
}

void zt_ResetPassword::ChangePassword() {
  zt_LoginPro* login = Login.get();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (!login || !settings) return;
  const std::string next = NewPassInput ? NewPassInput->text() : std::string();
  const std::string again = ReNewPassInput ? ReNewPassInput->text() : std::string();
  const std::string key = KeyInput ? KeyInput->text() : std::string();
  if (auto failure = zt_AccountChecks::ResetPassword(next, again, key, user, *settings)) {
    login->SetLogText(*failure);
    // This failure means the reset has to start again, so the player is taken to panel 6 instead
    // of staying on the key form.
    if (*failure == T::LoggedOut) login->ChangePanel(6);
    return;
  }
  login->SetLogText("");
  login->ResetPassword(user, next, key);
}
