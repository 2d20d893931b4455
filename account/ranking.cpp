/*
 * Fetches the best players from the ranking service and shows them as rows of labels. The window
 * posts one request when it starts or is refreshed, parses the reply into LoginUserInfo records
 * and builds a row for each, with the rank taken from the record's place in the reply. The
 * Requesting flag keeps to one request at a time, and currentList holds the rows so that the next
 * fill can destroy them. Awake has to run before Request, since it finds the service settings and
 * picks a row builder.
 */
#include "account/ranking.h"

#include "account/database_utils.h"
#include "account/web_request.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "protocol/admin_requests.h"
#include "protocol/reply.h"

namespace proto = protocol;

namespace {

platform::Log& Log() { return platform::Device::Current().log(); }

// Builds a bare row: the component on the row object, and one child object with a text for each
// label that SetInfo fills. Awake installs it only where no builder was set.
zt_RankingUIPro& DefaultRow(platform::GameObject& row) {
  platform::Scene& scene = row.scene();
  auto& ui = row.AddComponent<zt_RankingUIPro>();
  auto label = [&](const char* name) -> platform::ui::Text& {
    return scene.CreateObject(name, &row.transform()).AddComponent<platform::ui::Text>();
  };
  ui.RankText = label("RankText");
  ui.PlayerNameText = label("PlayerNameText");
  ui.ScoreText = label("ScoreText");
  ui.KillsText = label("KillsText");
  ui.DeathsText = label("DeathsText");
  return ui;
}

}  // namespace

void zt_RankingUIPro::SetInfo(const LoginUserInfo& info, int rank) {
  if (auto* t = RankText.get()) t->SetText(std::to_string(rank));
  if (auto* t = PlayerNameText.get()) t->SetText(info.NickName);
  if (auto* t = ScoreText.get()) t->SetText(std::to_string(info.Score));
  if (auto* t = KillsText.get()) t->SetText(std::to_string(info.Kills));
  if (auto* t = DeathsText.get()) t->SetText(std::to_string(info.Deaths));
  // Must come after the name is set: CheckStatus appends to the label's current text, so writing
  // the nickname afresh keeps a reused row from ending as "Ann [Admin] [Admin]".
  CheckStatus(info.UserStatus);
}

void zt_RankingUIPro::CheckStatus(LoginUserInfo::Status status) {
  auto* name = PlayerNameText.get();
  if (!name) return;
  if (status == LoginUserInfo::Status::Moderator) {
    name->SetText(name->text() + " [Moderator]");
    PlayerNameColor = ModColor;
  } else if (status == LoginUserInfo::Status::Admin) {
    name->SetText(name->text() + " [Admin]");
    PlayerNameColor = AdminColor;
  }
}

bool zt_RankingPro::IsEmptyAnswer(const std::string& reply) {
  // The whole reply, not a part of it: a score of 1009 holds "009" too.
  std::string text = reply;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text == proto::kRankingEmpty;
}

std::vector<LoginUserInfo> zt_RankingPro::ParseRanking(const std::string& reply) {
  std::vector<LoginUserInfo> users;
  if (IsEmptyAnswer(reply)) return users;
  for (std::string line : proto::SplitLines(reply)) {
    // With \r\n line ends the last field would otherwise keep the \r.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fields = proto::SplitFields(line);
    if (fields.size() < 6) continue;
    LoginUserInfo info;
    info.LoginName = fields[0];
    info.NickName = fields[1];
    info.Kills = zt_DataBaseUtils::ToInt(fields[2]);
    info.Deaths = zt_DataBaseUtils::ToInt(fields[3]);
    info.Score = zt_DataBaseUtils::ToInt(fields[4]);
    const int status = zt_DataBaseUtils::ToInt(fields[5]);
    // Only 0 to 3 are cast: a status of 7 or -1 makes the player a normal user, so no staff suffix
    // appears.
    info.UserStatus = status >= 0 && status <= 3 ? static_cast<LoginUserInfo::Status>(status) : LoginUserInfo::Status::NormalUser;
    users.push_back(std::move(info));
  }
  return users;
}

void zt_RankingPro::Awake() {
  LoginDataBase = zt_LoginProDataBase::Instance();
  if (!RankingUIPrefab) RankingUIPrefab = DefaultRow;
}

void zt_RankingPro::Start() { Request(); }

void zt_RankingPro::Refresh() {
  // Tested before Clean, so a click during a request leaves the rows on screen alone.
  if (Requesting) return;
  Clean();
  Request();
}

void zt_RankingPro::Request() {
  if (!LoginDataBase || Requesting) return;
  Requesting = true;
  zt_Web::Post<zt_RankingPro>(LoginDataBase->GetUrl(URLType::Ranking), proto::RankingForm(Top), *this,
                              [](zt_RankingPro& self, const platform::HttpResult& result) {
                                // Cleared before the outcome is looked at, so a failed or empty
                                // answer still lets Refresh ask again.
                                self.Requesting = false;
                                if (!result.Ok()) return Log().Error(result.error);
                                if (IsEmptyAnswer(result.body)) return Log().Info("Any user register yet.");
                                self.InstanceUI(ParseRanking(result.body));
                              });
}

void zt_RankingPro::InstanceUI(const std::vector<LoginUserInfo>& users) {
  Clean();
  platform::Scene& scene = gameObject().scene();
  for (std::size_t i = 0; i < users.size(); ++i) {
    platform::GameObject& row =
        scene.CreateObject("RankingRow" + std::to_string(i + 1), RankingPanel ? &RankingPanel->transform() : nullptr);
    // Index 0 becomes RankingRow1 with rank 1.
    RankingUIPrefab(row).SetInfo(users[i], static_cast<int>(i) + 1);
    currentList.emplace_back(row);
  }
}

void zt_RankingPro::Clean() {
  for (auto& row : currentList)
    if (auto* r = row.get()) r->scene().Destroy(*r);
  currentList.clear();
}

zt_RankingPro& BuildRankingWindow(platform::Scene& scene, platform::Transform* parent) {
  platform::GameObject& root = scene.CreateObject("Ranking", parent);
  zt_RankingPro& ranking = root.AddComponent<zt_RankingPro>();
  ranking.RankingPanel = scene.CreateObject("RankingPanel", &root.transform());
  // The button holds a reference it can test, not a bare pointer, so a click after the window is
  // gone does nothing.
  platform::Ref<zt_RankingPro> ref(ranking);
  scene.CreateObject("RankingRefreshButton", &root.transform()).AddComponent<platform::ui::Button>().onClick.Add([ref] {
    if (auto* r = ref.get()) r->Refresh();
  });
  return ranking;
}
