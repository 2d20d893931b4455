/*
 * Fills the lobby's profile widgets from the record held by zt_DataBase and sends nick and
 * password changes to the account web service. The widgets are drawn by OnLogin, which runs from
 * Start and again on update events while the window is enabled. A change first passes its typed
 * input through zt_AccountChecks, then posts a form carrying the session, and touches local data
 * only when the reply holds the expected marker. One flag per kind of change blocks a second
 * request until the first is answered.
 */
#include "account/user_profile.h"

#include "account/account_checks.h"
#include "account/database_utils.h"
#include "account/login_database.h"
#include "account/user_database.h"
#include "account/web_request.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "protocol/reply.h"

namespace proto = protocol;

namespace {
// Kept in the device's state rather than in a static variable, so the cached window belongs to one
// device.
struct UserProfileState {
  platform::Ref<zt_UserProfile> instance;
};
platform::Log& Log() { return platform::Device::Current().log(); }
// An unassigned widget is skipped, so a layout may leave out any of the texts.
void Set(const platform::Ref<platform::ui::Text>& text, const std::string& value) {
  if (auto* t = text.get()) t->SetText(value);
}
// A missing input field reads as an empty string and goes through the account checks as if nothing
// had been typed.
std::string Typed(const platform::Ref<platform::ui::InputField>& input) { return input ? input->text() : std::string(); }
}  // namespace

// Searches the scene only when the cached reference is empty, either because no window has
// registered yet or because the cached one is gone. Callers must expect null.
zt_UserProfile* zt_UserProfile::Instance() {
  auto& state = platform::Device::Current().State<UserProfileState>();
  if (!state.instance) state.instance = platform::Device::Current().scene().FindObjectOfType<zt_UserProfile>(true);
  return state.instance.get();
}

void zt_UserProfile::Awake() {
  auto& state = device().State<UserProfileState>();
  // The first window to register stays cached; a second one does not displace it while it is
  // alive.
  if (!state.instance) state.instance = this;
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  // Without service settings the condition is false and the button is hidden.
  platform::ui::SetVisible(ChangeNameButton.get(), settings && settings->PlayerCanChangeNick);
}

void zt_UserProfile::OnEnable() {
  // The callback holds a Ref instead of a bare this, so an event that comes after the window's
  // destruction finds null and does nothing.
  updates_ = zt_DataBase::OnUpdateData().Add([ref = platform::Ref<zt_UserProfile>(this)](const LoginUserInfo&) {
    if (auto* self = ref.get()) self->OnLogin();
  });
}

void zt_UserProfile::OnDisable() {
  if (updates_) zt_DataBase::OnUpdateData().Remove(updates_);
  // The handle is emptied so that a second OnDisable does not remove the same subscription again.
  updates_ = {};
}

void zt_UserProfile::OnDestroy() {
  auto& state = device().State<UserProfileState>();
  // Only the cached window may clear the slot; a duplicate being destroyed must leave the other
  // one registered.
  if (state.instance.get() == this) state.instance = nullptr;
}

void zt_UserProfile::Start() {
  zt_DataBase* db = zt_DataBase::Instance();
  // Updates raised before this window subscribed are not seen by it, so a record that is already
  // signed in is drawn here.
  if (db && db->isLogged && db->LocalUser) OnLogin();
}

void zt_UserProfile::OnLogin() {
  zt_DataBase* db = zt_DataBase::Instance();
  if (!db || !db->LocalUser) return;
  const LoginUserInfo& user = *db->LocalUser;
  Set(ProfileNameText, user.NickName);
  Set(NameText, user.NickName);
  Set(ScoreText, std::to_string(user.Score));
  Set(KillsText, std::to_string(user.Kills));
  Set(DeathsText, std::to_string(user.Deaths));
  Set(CoinsText, std::to_string(user.Coins));
  Set(BarCoinsText, std::to_string(user.Coins));
  Set(PlayTimeText, zt_DataBaseUtils::TimeFormat(static_cast<float>(user.PlayTime)));
  if (auto* clan = ClanText.get()) {
    const bool inClan = user.Clan && user.Clan->haveClan;
    if (inClan) clan->SetText(user.Clan->Name);
    // The text's parent is switched, not the text itself, so whatever shares that container
    // disappears with it. Without a clan the old name stays in the text but is hidden.
    if (auto* parent = clan->transform().parent()) parent->gameObject().SetActive(inClan);
  }
}

void zt_UserProfile::SetLog(const std::string& text) {
  Set(LogText, text);
  // Drops the clear still pending from an earlier message. Without this, a message shown 4 seconds
  // after another would vanish after 1 second instead of 5.
  CancelInvoke("CleanLog");
  Invoke("CleanLog", [this] { CleanLog(); }, 5.0);
}

void zt_UserProfile::CleanLog() { Set(LogText, ""); }

void zt_UserProfile::OnSettings() {
  if (auto* w = ProfileWindow.get()) w->SetActive(false);
  if (auto* w = SettingsWindow.get()) w->SetActive(true);
}

void zt_UserProfile::OnProfile() {
  if (auto* w = SettingsWindow.get()) w->SetActive(false);
  if (auto* w = ProfileWindow.get()) w->SetActive(true);
}

void zt_UserProfile::ChangeName() {
  zt_DataBase* db = zt_DataBase::Instance();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  // Guests are turned away here, and so is a second click while a request is under way.
  if (!db || !db->LocalUser || db->isGuest || !settings || changingName_) return;
  const std::string nick = Typed(NewNickInput);
  // The same rules as at registration: a nick with a separator would break every record that
  // carries it, and the word filter must not be skipped by renaming.
  if (auto failure = zt_AccountChecks::ChangeNick(Typed(NickPasswordInput), db->CacheAccessToken, nick, db->LocalUser->LoginName, *settings)) {
    SetLog(*failure);
    return;
  }
  changingName_ = true;
  // Sharing ownership of the record ties the reply to the account that asked, even if LocalUser is
  // replaced while the request runs.
  auto user = db->LocalUser;
  zt_Web::Post<zt_UserProfile>(settings->GetUrl(URLType::DataBase),
                               proto::ChangeNickForm(user->LoginName, nick, user->Session, settings->SecretKey), *this,
                               [user, nick](zt_UserProfile& self, const platform::HttpResult& result) {
                                 // Cleared before any of the early returns, so a failed or refused
                                 // change can be tried again.
                                 self.changingName_ = false;
                                 if (!result.Ok()) return Log().Error("Error: " + result.error);
                                 // A completed request is not yet a success: without the marker
                                 // the body is logged and the record keeps its old nick.
                                 if (!proto::HasMarker(result.body, proto::kMarkerNick)) return Log().Warning(result.body);
                                 user->NickName = nick;
                                 Set(self.NameText, nick);
                                 Set(self.ProfileNameText, nick);
                                 Log().Info("Change nick name!");
                                 if (auto* w = self.SuccessWindow.get()) w->SetActive(true);
                                 zt_DataBase* service = zt_DataBase::Instance();
                                 // The event is raised only while the service still holds the same
                                 // record, compared by pointer. It also leads back to OnLogin,
                                 // which redraws the whole window.
                                 if (service && service->LocalUser == user) service->FireUpdateData();
                               });
}

void zt_UserProfile::ChangePass() {
  zt_DataBase* db = zt_DataBase::Instance();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (!db || !db->LocalUser || db->isGuest || !settings || changingPass_) return;
  const std::string current = Typed(CurrentPassInput);
  const std::string next = Typed(NewPassInput);
  // A failed check shows its message and returns before the flag is set, so nothing is sent and
  // the next attempt is not blocked.
  if (auto failure = zt_AccountChecks::ProfilePassword(current, db->CacheAccessToken, next, Typed(RePassInput), *settings)) {
    SetLog(*failure);
    return;
  }
  changingPass_ = true;
  auto user = db->LocalUser;
  zt_Web::Post<zt_UserProfile>(settings->GetUrl(URLType::ChangePassword),
                               proto::ChangePasswordForm(user->ID, current, next, user->Session, settings->SecretKey), *this,
                               [user, next](zt_UserProfile& self, const platform::HttpResult& result) {
                                 self.changingPass_ = false;
                                 if (!result.Ok()) {
                                   Log().Error("Error: " + result.error);
                                   self.SetLog(result.error);
                                   return;
                                 }
                                 if (!proto::HasMarker(result.body, proto::kMarkerSuccess)) return Log().Warning(result.body);
                                 Log().Info("Change password!");
                                 zt_DataBase* service = zt_DataBase::Instance();
                                 // The cached password has to follow the change, because later
                                 // checks in ChangeName and ChangePass receive it for comparison
                                 // with what is typed. If another record has been signed in
                                 // meanwhile, its cached password is left alone.
                                 if (service && service->LocalUser == user) service->CacheAccessToken = next;
                                 if (auto* w = self.SuccessWindow.get()) w->SetActive(true);
                               });
}
