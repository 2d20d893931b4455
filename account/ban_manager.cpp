/*
 * Lets staff look up an account, ban or unban it and change its status, and fills the labels with
 * the service's figures. Search comes first: its reply sets CurrentUser, and the other actions
 * work on that account and do nothing to the service without one. Requests go out through
 * zt_Web::Post, and the callbacks look at the transport result, then at the marker in the reply,
 * and only then touch the labels and CurrentUser. Search, Ban and UnBan share the isRequesting
 * flag, so only one of these three is under way at a time.
 */
#include "account/ban_manager.h"

#include "account/database_utils.h"
#include "account/user_database.h"
#include "account/web_request.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/text/format_text.h"
#include "protocol/admin_requests.h"
#include "protocol/reply.h"

namespace proto = protocol;
using platform::ui::SetVisible;

namespace {

// Looked up at each use, so a message goes to the device that is current at that moment.
platform::Log& Log() { return platform::Device::Current().log(); }

// Takes the text before the first line break and splits it into fields. Without a line break find
// returns npos, and substr then yields the whole reply.
std::vector<std::string> FirstRecord(const std::string& reply) {
  return proto::SplitFields(reply.substr(0, reply.find('\n')));
}

// Returns nothing, like the callbacks, which lets them write the error and leave in a single
// return statement.
void LogTransport(const platform::HttpResult& result) { Log().Error("Error: " + result.error); }

}  // namespace

std::string zt_BanManagerPro::Md5Sum(std::string_view text) { return zt_DataBaseUtils::Md5Sum(text); }

// Read anew for each request and empty when there is no service object or nobody is signed in; the
// request is still sent then, with an empty session.
std::string zt_BanManagerPro::Session() {
  zt_DataBase* db = zt_DataBase::Instance();
  return db && db->LocalUser ? db->LocalUser->Session : std::string();
}

// Expects the success marker and eight values after it: login name, kills, deaths, score, IP,
// status, play time and nick. Null means a different marker or too few fields; fields beyond the
// ninth are ignored.
std::shared_ptr<LoginUserInfo> zt_BanManagerPro::ParseUser(const std::string& reply) {
  const auto fields = FirstRecord(reply);
  if (fields.size() < 9 || fields[0] != proto::kMarkerSuccess) return nullptr;
  auto info = std::make_shared<LoginUserInfo>();
  info->LoginName = fields[1];
  info->Kills = zt_DataBaseUtils::ToInt(fields[2]);
  info->Deaths = zt_DataBaseUtils::ToInt(fields[3]);
  info->Score = zt_DataBaseUtils::ToInt(fields[4]);
  info->IP = fields[5];
  const int status = zt_DataBaseUtils::ToInt(fields[6]);
  // Only 0 to 3 are cast to the enum. A value such as 7 or -1 becomes NormalUser, so no undefined
  // status reaches the labels or the button logic.
  info->UserStatus = status >= 0 && status <= 3 ? static_cast<LoginUserInfo::Status>(status) : LoginUserInfo::Status::NormalUser;
  info->PlayTime = zt_DataBaseUtils::ToInt(fields[7]);
  info->NickName = fields[8];
  return info;
}

// Starts with the ban controls and status buttons hidden, as there is no account to apply them to
// yet. It works on what the two lists hold at that moment, so they have to be filled before it
// runs.
void zt_BanManagerPro::Awake() {
  DataBase = zt_LoginProDataBase::Instance();
  for (auto& ui : BanUI)
    if (ui) ui->SetActive(false);
  for (auto& button : StatusButtons) SetVisible(button.get(), false);
  SetLoading(false);
}

void zt_BanManagerPro::Start() { zt_DataBase::RequireService(); }

void zt_BanManagerPro::SetLog(const std::string& text) {
  if (auto* log = LogText.get()) log->SetText(text);
}

void zt_BanManagerPro::SetLoading(bool on) {
  if (auto* loading = LoadingUI.get()) loading->SetActive(on);
}

// Entry 2 is the unban button and is shown only for a banned account; the reason row and the ban
// button are shown only for one that is not. With banned true, entries 0 and 1 go off and 2 comes
// on.
void zt_BanManagerPro::ShowBanControls(bool banned) {
  for (std::size_t i = 0; i < BanUI.size(); ++i) {
    if (auto* ui = BanUI[i].get()) ui->SetActive(i == 2 ? banned : !banned);
  }
}

// The button whose index equals the current status cannot be clicked, since it would change
// nothing. For status 2, buttons 0, 1 and 3 are clickable.
void zt_BanManagerPro::EnableStatusButtons(int current) {
  for (std::size_t i = 0; i < StatusButtons.size(); ++i) {
    if (auto* button = StatusButtons[i].get()) button->SetInteractable(static_cast<int>(i) != current);
  }
}

void zt_BanManagerPro::Search() {
  auto* input = SearchInput.get();
  // An empty input, a request under way or missing settings end the search without a message.
  if (!input || input->text().empty() || isRequesting || !DataBase) return;
  isRequesting = true;
  SetLoading(true);
  zt_Web::Post<zt_BanManagerPro>(
      DataBase->GetUrl(URLType::RequestUser), proto::LookUpUserForm(input->text(), Session()), *this,
      [](zt_BanManagerPro& self, const platform::HttpResult& result) {
        // Cleared before the outcome is looked at, so a failed request does not block the next
        // one.
        self.isRequesting = false;
        self.SetLoading(false);
        if (!result.Ok()) return LogTransport(result);
        auto user = ParseUser(result.body);
        // A reply that is not an account record is shown to the staff member as it came.
        // CurrentUser and its labels then keep the account found before.
        if (!user) {
          Log().Warning(result.body);
          self.SetLog(result.body);
          return;
        }
        self.ShowUserInfo(*user);
        self.CurrentUser = user;
        self.SetLog("information obtained.");
        const bool banned = user->UserStatus == LoginUserInfo::Status::Banned;
        self.ShowBanControls(banned);
        // A banned account has no status buttons at all, so it has to be unbanned before its
        // status can be changed.
        for (auto& button : self.StatusButtons) SetVisible(button.get(), !banned);
        if (!banned) self.EnableStatusButtons(static_cast<int>(user->UserStatus));
      });
}

// The name label shows the nick, while the requests identify the account by LoginName, so the name
// on screen need not be the one that is sent.
void zt_BanManagerPro::ShowUserInfo(const LoginUserInfo& info) {
  auto set = [](platform::Ref<platform::ui::Text>& label, const std::string& text) {
    if (auto* l = label.get()) l->SetText(text);
  };
  set(UserNameText, platform::Format("<b>Name:</b> {0}", info.NickName));
  set(KillsText, platform::Format("<b>Kills:</b> {0}", info.Kills));
  set(DeathsText, platform::Format("<b>Deaths:</b> {0}", info.Deaths));
  set(ScoreText, platform::Format("<b>Score:</b> {0}", info.Score));
  set(IPText, platform::Format("<b>IP:</b> {0}", info.IP));
  set(StatusText, platform::Format("<b>Status:</b> {0}", std::string(StatusName(info.UserStatus))));
  set(PlayTimeText, platform::Format("<b>Play Time:</b> {0}", zt_DataBaseUtils::TimeFormat(static_cast<float>(info.PlayTime))));
}

void zt_BanManagerPro::Ban() {
  if (!CurrentUser) {
    SetLog("Don't have any user to ban");
    return;
  }
  // A missing input counts as an empty reason, so it leads to the same message and no ban is sent.
  const std::string reason = ReasonText ? ReasonText->text() : std::string();
  if (reason.empty()) {
    Log().Info("Need have an reason to ban, no?");
    SetLog("Write an reason to ban this user.");
    return;
  }
  if (isRequesting || !DataBase) return;
  SetLoading(true);
  isRequesting = true;
  zt_Web::Post<zt_BanManagerPro>(
      DataBase->GetUrl(URLType::Ban),
      proto::StaffBanForm(CurrentUser->LoginName, reason, CurrentUser->IP, Session(), DataBase->SecretKey), *this,
      [](zt_BanManagerPro& self, const platform::HttpResult& result) {
        self.isRequesting = false;
        self.SetLoading(false);
        if (!result.Ok()) return LogTransport(result);
        if (!proto::HasMarker(result.body, proto::kMarkerSuccess)) {
          Log().Warning(result.body);
          self.SetLog(result.body);
          return;
        }
        if (auto* status = self.StatusText.get()) status->SetText(platform::Format("<b>Status:</b> {0}", "Banned"));
        self.SetLog("User banned.");
        // Used without a null test: Ban has checked CurrentUser, and Search, which assigns it,
        // refuses to start while isRequesting is set. The local copy is updated so that later
        // steps see the ban without a new search.
        self.CurrentUser->UserStatus = LoginUserInfo::Status::Banned;
        self.ShowBanControls(true);
        for (auto& button : self.StatusButtons) SetVisible(button.get(), false);
      });
}

// Needs no reason, and goes to the same URL as Ban; the form sent is what tells the two apart.
void zt_BanManagerPro::UnBan() {
  if (!CurrentUser) {
    SetLog("Don't have any user to ban");
    return;
  }
  if (isRequesting || !DataBase) return;
  SetLoading(true);
  isRequesting = true;
  zt_Web::Post<zt_BanManagerPro>(
      DataBase->GetUrl(URLType::Ban), proto::UnbanForm(CurrentUser->LoginName, Session(), DataBase->SecretKey), *this,
      [](zt_BanManagerPro& self, const platform::HttpResult& result) {
        self.isRequesting = false;
        self.SetLoading(false);
        if (!result.Ok()) return LogTransport(result);
        if (!proto::HasMarker(result.body, proto::kMarkerSuccess)) {
          Log().Warning(result.body);
          self.SetLog(result.body);
          return;
        }
        if (auto* status = self.StatusText.get()) status->SetText("<b>Status:</b> Normal User");
        self.SetLog("User UnBanned.");
        self.CurrentUser->UserStatus = LoginUserInfo::Status::NormalUser;
        // Swaps the controls back: the reason row and the ban button return and the unban button
        // goes.
        self.ShowBanControls(false);
      });
}

// The builder passes only 0 to 3; the number is not checked here before it is sent and later cast
// to the enum.
void zt_BanManagerPro::ChangeStatus(int newstatus) {
  if (!CurrentUser || !DataBase) return;
  // All buttons are switched off before the request goes out, to hold back a second click while
  // this change is pending. A successful reply switches them on again, except the one for the new
  // status.
  for (auto& button : StatusButtons)
    if (auto* b = button.get()) b->SetInteractable(false);
  SetLoading(true);
  // The login name is copied into the callback, so the warning names the account the request was
  // made for.
  const std::string login = CurrentUser->LoginName;
  zt_Web::Post<zt_BanManagerPro>(
      DataBase->GetUrl(URLType::Ban), proto::ChangeStatusForm(login, newstatus, Session(), DataBase->SecretKey), *this,
      [newstatus, login](zt_BanManagerPro& self, const platform::HttpResult& result) {
        self.SetLoading(false);
        if (!result.Ok()) return LogTransport(result);
        // A status change is confirmed with the update marker, not with the success marker that
        // Ban and UnBan wait for.
        if (!proto::HasMarker(result.body, proto::kMarkerUpdate)) {
          Log().Warning("Can't update status for: " + login + " error: " + result.body);
          self.SetLog(result.body);
          return;
        }
        self.EnableStatusButtons(newstatus);
        const auto status = static_cast<LoginUserInfo::Status>(newstatus);
        if (self.CurrentUser) self.CurrentUser->UserStatus = status;
        if (auto* text = self.StatusText.get()) text->SetText(platform::Format("<b>Status:</b> {0}", std::string(StatusName(status))));
      });
}

void zt_BanManagerPro::LoadLevel(const std::string& scene) { zt_DataBaseUtils::LoadLevel(scene); }

// Asks once, when the component starts. Settings are required for the URL, while a missing service
// object or user only leaves the session empty.
void zt_DataBaseStatictics::Start() {
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  zt_DataBase* db = zt_DataBase::Instance();
  if (!settings) return;
  const std::string session = db && db->LocalUser ? db->LocalUser->Session : std::string();
  zt_Web::Post<zt_DataBaseStatictics>(
      settings->GetUrl(URLType::RequestUser), proto::ServiceStatisticsForm(session), *this,
      [](zt_DataBaseStatictics& self, const platform::HttpResult& result) {
        if (!result.Ok()) return LogTransport(result);
        const auto fields = FirstRecord(result.body);
        // Needs the info marker and four values. Anything else is logged, and the labels keep
        // their text. The first three values are shown exactly as received; only the fourth, the
        // play time, is converted to a number and formatted as a time.
        if (fields.size() < 5 || fields[0] != proto::kMarkerInfo) return Log().Warning(result.body);
        auto set = [](platform::Ref<platform::ui::Text>& label, const std::string& text) {
          if (auto* l = label.get()) l->SetText(text);
        };
        set(self.PlayersCountText, fields[1]);
        set(self.LastPlayersCountText, fields[2]);
        set(self.BanPlayersCountText, fields[3]);
        set(self.GamePlayTimeText, zt_DataBaseUtils::TimeFormat(static_cast<float>(zt_DataBaseUtils::ToInt(fields[4]))));
      });
}
