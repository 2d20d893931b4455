// The administration scene "AdminPanel": the ban manager, the service's figures and the staff
// desk of the support tickets, reached from the account panel by staff accounts.
#include "account/admin_scenes.h"

#include "account/ban_manager.h"
#include "account/login_database.h"
#include "account/support.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

using namespace platform::ui;

namespace {

// Creates the object and the component in one step. The scene owns both, and callers store the
// result as a Ref or use it at once.
template <typename W>
W& Widget(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform()).AddComponent<W>();
}

platform::GameObject& Child(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform());
}

void OnClick(Button& button, std::function<void()> action) { button.onClick.Add(std::move(action)); }

}  // namespace

// Creates three separate areas under one canvas: the ban manager, the statistics and the ticket
// desk. Each has a root object with its own component, and they hold no references to one another.
// Handles are written straight into the components' public fields, and the ban manager depends on
// the order of two of these lists, BanUI and StatusButtons.
void BuildAdminPanelScene(platform::Scene& scene) {
  platform::GameObject& canvas = scene.CreateObject("AdminCanvas");

  platform::GameObject& banRoot = Child(scene, "BanManager", canvas);
  zt_BanManagerPro& ban = banRoot.AddComponent<zt_BanManagerPro>();
  platform::Ref<zt_BanManagerPro> banRef(ban);
  ban.SearchInput = Widget<InputField>(scene, "SearchInput", banRoot);
  OnClick(Widget<Button>(scene, "SearchButton", banRoot), [banRef] {
    if (auto* b = banRef.get()) b->Search();
  });
  // Creates the eight labels in one loop and hands each to the field of the same name. The list
  // and the comparisons below must be kept in step: a name without a comparison would still give a
  // label, but one that no field refers to and that stays empty.
  for (const char* name : {"UserNameText", "KillsText", "ScoreText", "DeathsText", "PlayTimeText", "IPText", "StatusText",
                           "LogText"}) {
    Text& label = Widget<Text>(scene, name, banRoot);
    // A std::string makes the comparisons below look at the text; two const char pointers would be
    // compared by address.
    const std::string n = name;
    if (n == "UserNameText") ban.UserNameText = label;
    if (n == "KillsText") ban.KillsText = label;
    if (n == "ScoreText") ban.ScoreText = label;
    if (n == "DeathsText") ban.DeathsText = label;
    if (n == "PlayTimeText") ban.PlayTimeText = label;
    if (n == "IPText") ban.IPText = label;
    if (n == "StatusText") ban.StatusText = label;
    if (n == "LogText") ban.LogText = label;
  }
  // [0]: the reason, [1]: the ban button, [2]: the unban button.
  platform::GameObject& reasonRow = Child(scene, "BanReason", banRoot);
  // The input has a row of its own, and it is this row that goes into BanUI, so the input is
  // hidden along with it.
  ban.ReasonText = Widget<InputField>(scene, "ReasonText", reasonRow);
  Button& banButton = Widget<Button>(scene, "BanButton", banRoot);
  OnClick(banButton, [banRef] {
    if (auto* b = banRef.get()) b->Ban();
  });
  Button& unbanButton = Widget<Button>(scene, "UnBanButton", banRoot);
  OnClick(unbanButton, [banRef] {
    if (auto* b = banRef.get()) b->UnBan();
  });
  // ShowBanControls goes by position: it shows entry 2 for a banned account and entries 0 and 1
  // for any other. Changing the order here would put the wrong button on screen.
  ban.BanUI = {platform::Ref<platform::GameObject>(reasonRow), platform::Ref<platform::GameObject>(banButton.gameObject()),
               platform::Ref<platform::GameObject>(unbanButton.gameObject())};
  // The loop value is both the status sent on a click and the button's position in StatusButtons.
  // EnableStatusButtons relies on the two being equal, so the buttons must be added in ascending
  // order and without gaps. The range 0 to 3 is also the one ParseUser accepts.
  for (int status = 0; status <= 3; ++status) {
    Button& button = Widget<Button>(scene, "StatusButton" + std::to_string(status), banRoot);
    // The status is captured by value, so each button keeps its own number after the loop has
    // moved on.
    OnClick(button, [banRef, status] {
      if (auto* b = banRef.get()) b->ChangeStatus(status);
    });
    ban.StatusButtons.emplace_back(button);
  }
  ban.LoadingUI = Child(scene, "LoadingUI", banRoot);
  // The target is looked up at the click and not while building, so it follows the settings of
  // that moment. Without settings it falls back to the "Login" scene. The jump goes through the
  // ban manager's LoadLevel, although the button itself sits on the canvas.
  OnClick(Widget<Button>(scene, "BackButton", canvas), [banRef] {
    const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
    if (auto* b = banRef.get()) b->LoadLevel(settings ? settings->OnLoginLoadLevel : std::string("Login"));
  });

  // Has labels only and no button, since the component asks for its figures by itself in Start.
  platform::GameObject& statsRoot = Child(scene, "DataBaseStatictics", canvas);
  zt_DataBaseStatictics& stats = statsRoot.AddComponent<zt_DataBaseStatictics>();
  stats.PlayersCountText = Widget<Text>(scene, "PlayersCountText", statsRoot);
  stats.LastPlayersCountText = Widget<Text>(scene, "LastPlayersCountText", statsRoot);
  stats.BanPlayersCountText = Widget<Text>(scene, "BanPlayersCountText", statsRoot);
  stats.GamePlayTimeText = Widget<Text>(scene, "GamePlayTimeText", statsRoot);

  platform::GameObject& deskRoot = Child(scene, "SupportDesk", canvas);
  // The desk gets one panel for the ticket list and one set of labels and a reply input, so it
  // shows a single ticket at a time.
  zt_SupportTicketManager& desk = deskRoot.AddComponent<zt_SupportTicketManager>();
  platform::Ref<zt_SupportTicketManager> deskRef(desk);
  desk.TicketsPanel = Child(scene, "TicketsPanel", deskRoot);
  desk.MessageText = Widget<Text>(scene, "MessageText", deskRoot);
  desk.TitleText = Widget<Text>(scene, "TitleText", deskRoot);
  desk.NameText = Widget<Text>(scene, "NameText", deskRoot);
  desk.ReplyInput = Widget<InputField>(scene, "ReplyInput", deskRoot);
  OnClick(Widget<Button>(scene, "ReplyButton", deskRoot), [deskRef] {
    if (auto* d = deskRef.get()) d->Reply();
  });
  // Calls LoadTickets again on the same component, so the list can be refreshed without leaving
  // the scene.
  OnClick(Widget<Button>(scene, "ReloadButton", deskRoot), [deskRef] {
    if (auto* d = deskRef.get()) d->LoadTickets();
  });
}
