#pragma once
// The ranking window: zt_RankingPro asks the service for the best players and shows one
// zt_RankingUIPro row each, numbered in the order received; staff rows carry their rank's
// suffix and colour.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/login_database.h"
#include "account/login_user_info.h"
#include "match/color.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/ui/widgets.h"

class zt_RankingUIPro : public platform::Component {
 public:
  Color AdminColor{1.f, 0.f, 0.f, 1.f};
  Color ModColor{0.f, 0.f, 1.f, 1.f};
  platform::Ref<platform::ui::Text> RankText;
  platform::Ref<platform::ui::Text> PlayerNameText;
  platform::Ref<platform::ui::Text> ScoreText;
  platform::Ref<platform::ui::Text> KillsText;
  platform::Ref<platform::ui::Text> DeathsText;
  // The colour the name label is drawn in; the labels here keep text only.
  Color PlayerNameColor{1.f, 1.f, 1.f, 1.f};

  void SetInfo(const LoginUserInfo& info, int rank);
  void CheckStatus(LoginUserInfo::Status status);
};

class zt_RankingPro : public platform::Component {
 public:
  int Top = 100;
  // Builds one row object under `parent` and returns its row; a scene sets it, a default row
  // with the five labels is made otherwise.
  std::function<zt_RankingUIPro&(platform::GameObject& parent)> RankingUIPrefab;
  platform::Ref<platform::GameObject> RankingPanel;
  const zt_LoginProDataBase* LoginDataBase = nullptr;
  std::vector<platform::Ref<platform::GameObject>> currentList;
  bool Requesting = false;

  void Refresh();
  void InstanceUI(const std::vector<LoginUserInfo>& users);
  void Clean();

  // The rows of a ranking reply; the service's empty answer (exactly "009") and lines of fewer
  // than six fields give none.
  static std::vector<LoginUserInfo> ParseRanking(const std::string& reply);
  static bool IsEmptyAnswer(const std::string& reply);

  void Awake() override;
  void Start() override;

 private:
  void Request();
};

// The ranking window with its rows' panel and refresh button ("RankingRefreshButton"), under
// `parent`. It asks the service when it starts.
zt_RankingPro& BuildRankingWindow(platform::Scene& scene, platform::Transform* parent = nullptr);
