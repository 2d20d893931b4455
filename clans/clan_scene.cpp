/*
 * Builds the clan scene as a tree of objects under one canvas and connects it to four components:
 * the manager on the canvas, the search, the founding window and the own-clan window. The builder
 * stores widgets in the components' public fields and gives the buttons handlers that call back
 * into them, so control later runs from a click to a component method. Handlers keep a Ref to
 * their component and do nothing when it yields null. The order in which the windows are added
 * matters, since the tab buttons open them by index.
 */
#include "clans/clan_menu.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

using namespace platform::ui;

namespace {

// Returns the new component rather than its object, so that the result can go straight into a Ref
// field or have a listener added.
template <typename W>
W& Widget(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform()).AddComponent<W>();
}

// For plain containers, where the caller needs the object itself as the parent of further ones or
// for SetActive.
platform::GameObject& Child(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform());
}

Button& ButtonDoing(platform::Scene& scene, const std::string& name, platform::GameObject& parent, std::function<void()> action) {
  Button& button = Widget<Button>(scene, name, parent);
  button.onClick.Add(std::move(action));
  return button;
}

}  // namespace

void RegisterClanScenes(platform::Device& device) {
  // The scene is asked for when the builder runs, not at registration, so it is the device's scene
  // of that moment. The device is held by reference and has to outlive the registration.
  device.scenes().Register("ClanMenu", [&device] { BuildClanMenuScene(device.scene()); });
}

void BuildClanMenuScene(platform::Scene& scene) {
  platform::GameObject& canvas = scene.CreateObject("ClanCanvas");
  // Added before the widgets exist: its Ref fields are filled further down, so code that runs
  // during AddComponent can't count on them.
  zt_ClanManager& manager = canvas.AddComponent<zt_ClanManager>();
  platform::Ref<zt_ClanManager> m(manager);
  // Turns a manager method without arguments into a click handler. The Ref is copied into the
  // handler because the locals of this function are gone by the time of a click.
  auto call = [m](void (zt_ClanManager::*method)()) {
    return [m, method] {
      if (auto* target = m.get()) (target->*method)();
    };
  };

  // Window 0: the top list, the invitations and the search.
  platform::GameObject& topWindow = Child(scene, "TopClansWindow", canvas);
  manager.Windows.emplace_back(topWindow);
  platform::GameObject& topPanel = Child(scene, "TopClansPanel", topWindow);
  manager.TopClansPanel = topPanel;
  platform::GameObject& invitations = Child(scene, "ClanInvitationsPanel", topWindow);
  manager.ClanInvitationsPanel = invitations;
  platform::GameObject& searchRoot = Child(scene, "ClanSearch", topWindow);
  zt_ClanSearch& search = searchRoot.AddComponent<zt_ClanSearch>();
  platform::Ref<zt_ClanSearch> s(search);
  search.SearchClanInput = Widget<InputField>(scene, "SearchClanInput", searchRoot);
  search.SearchLogText = Widget<Text>(scene, "SearchLogText", searchRoot);
  ButtonDoing(scene, "SearchClanButton", searchRoot, [s] {
    if (auto* target = s.get()) target->SearchClan();
  });

  // Window 1: the own clan, or the founding window for a player without one.
  platform::GameObject& clanWindow = Child(scene, "ClanWindow", canvas);
  manager.Windows.emplace_back(clanWindow);
  // The founding and own-clan windows are siblings inside window 1, so a tab switch treats them as
  // one window; the manager holds both.
  platform::GameObject& create = Child(scene, "CreateClanWindow", clanWindow);
  manager.CreateClanWindow = create;
  zt_ClanCreation& creation = create.AddComponent<zt_ClanCreation>();
  platform::Ref<zt_ClanCreation> c(creation);
  creation.NameField = Widget<InputField>(scene, "ClanNameField", create);
  creation.DescriptionText = Widget<InputField>(scene, "ClanDescriptionField", create);
  creation.CreateButton = ButtonDoing(scene, "CreateClanButton", create, [c] {
    if (auto* target = c.get()) target->Create();
  });
  // The toggles just store a flag in the component. Both flags start false, so a toggle that is
  // never touched leaves its flag off.
  Widget<Toggle>(scene, "InvitationsToggle", create).onValueChanged.Add([c](bool on) {
    if (auto* target = c.get()) target->SetInvitations(on);
  });
  Widget<Toggle>(scene, "PublicToggle", create).onValueChanged.Add([c](bool on) {
    if (auto* target = c.get()) target->SetPublic(on);
  });
  creation.LogText = Widget<Text>(scene, "CreateLogText", create);
  creation.CreatePriceText = Widget<Text>(scene, "CreatePriceText", create);
  platform::GameObject& cantCreate = Child(scene, "CantCreateUI", create);
  creation.CantCreateUI = cantCreate;

  platform::GameObject& mine = Child(scene, "MyClanWindow", clanWindow);
  manager.MyClanWindow = mine;
  creation.MyClanWindow = mine;
  // Built inactive, so that the own clan is read only when the window is first shown.
  mine.SetActive(false);
  zt_MyClan& myClan = mine.AddComponent<zt_MyClan>();
  platform::Ref<zt_MyClan> my(myClan);
  // The counterpart of call for the own-clan window. The parameter is auto, so the method passed
  // must not be overloaded.
  auto mc = [my](auto method) {
    return [my, method] {
      if (auto* target = my.get()) (target->*method)();
    };
  };
  myClan.MembersPanel = Child(scene, "MembersPanel", mine);
  myClan.JoinRequestPanel = Child(scene, "JoinRequestPanel", mine);
  myClan.ClanNameText = Widget<Text>(scene, "MyClanNameText", mine);
  myClan.LeaderText = Widget<Text>(scene, "MyLeaderText", mine);
  myClan.ScoreText = Widget<Text>(scene, "MyScoreText", mine);
  myClan.DateText = Widget<Text>(scene, "MyDateText", mine);
  myClan.MembersText = Widget<Text>(scene, "MyMembersText", mine);
  myClan.DescriptionText = Widget<Text>(scene, "MyDescriptionText", mine);
  myClan.LastMemberText = Widget<Text>(scene, "MyLastMemberText", mine);
  myClan.StateText = Widget<Text>(scene, "MyStateText", mine);
  myClan.InvitationText = Widget<Text>(scene, "MyInvitationText", mine);
  ButtonDoing(scene, "LeaveClanButton", mine, mc(&zt_MyClan::LeaveClan));
  myClan.EditButton = ButtonDoing(scene, "EditButton", mine, mc(&zt_MyClan::EditInfo));
  platform::GameObject& cantLeave = Child(scene, "CantLeaveUI", mine);
  myClan.CantLeaveUI = cantLeave;
  cantLeave.SetActive(false);
  platform::GameObject& edit = Child(scene, "EditInfoUI", mine);
  myClan.EditInfoUI = edit;
  myClan.DescriptionInput = Widget<InputField>(scene, "DescriptionInput", edit);
  // These four buttons share two setters and differ in the bool they pass, which mc can't supply,
  // hence the separate lambdas.
  myClan.StatePublicButton = ButtonDoing(scene, "StatePublicButton", edit, [my] {
    if (auto* t = my.get()) t->SetClanState(true);
  });
  myClan.StatePrivateButton = ButtonDoing(scene, "StatePrivateButton", edit, [my] {
    if (auto* t = my.get()) t->SetClanState(false);
  });
  myClan.InvitationAllButton = ButtonDoing(scene, "InvitationAllButton", edit, [my] {
    if (auto* t = my.get()) t->SetClanInvitationSettings(true);
  });
  myClan.InvitationOLButton = ButtonDoing(scene, "InvitationOLButton", edit, [my] {
    if (auto* t = my.get()) t->SetClanInvitationSettings(false);
  });
  ButtonDoing(scene, "SaveButton", edit, mc(&zt_MyClan::Save));
  // Hidden to agree with editInfoOpen, which starts false.
  edit.SetActive(false);
  // These fields belong to the manager although they sit in the own-clan window, because
  // InvitePlayer is a manager method.
  manager.InviteInputField = Widget<InputField>(scene, "InviteInputField", mine);
  manager.InviteLogText = Widget<Text>(scene, "InviteLogText", mine);
  ButtonDoing(scene, "InviteButton", mine, call(&zt_ClanManager::InvitePlayer));

  // The details overlay of a clan found or clicked.
  platform::GameObject& overlay = Child(scene, "ClanInfoOverlay", canvas);
  manager.ClanInfoOverlay = overlay;
  manager.ClanNameText = Widget<Text>(scene, "InfoClanNameText", overlay);
  manager.ScoreText = Widget<Text>(scene, "InfoScoreText", overlay);
  manager.MembersText = Widget<Text>(scene, "InfoMembersText", overlay);
  manager.DateText = Widget<Text>(scene, "InfoDateText", overlay);
  manager.StatusText = Widget<Text>(scene, "InfoStatusText", overlay);
  manager.DescriptionText = Widget<Text>(scene, "InfoDescriptionText", overlay);
  // A child of the canvas, not of the overlay, so that hiding the overlay does not hide this text
  // with it.
  manager.ClanInfoLogText = Widget<Text>(scene, "ClanInfoLogText", canvas);
  platform::GameObject& invitationButtons = Child(scene, "InvitationsButtons", overlay);
  manager.InvitationsButtons = invitationButtons;
  // The accept and deny methods are overloaded; the casts name the version without arguments, the
  // form that call takes.
  ButtonDoing(scene, "AcceptInvitationButton", invitationButtons,
              call(static_cast<void (zt_ClanManager::*)()>(&zt_ClanManager::AcceptClanInvitation)));
  ButtonDoing(scene, "DenyInvitationButton", invitationButtons,
              call(static_cast<void (zt_ClanManager::*)()>(&zt_ClanManager::DenyClanInvitation)));
  // Joining runs the same method as accepting an invitation; asking to be let in goes through
  // RequestJoinToClan instead.
  manager.JoinButton = ButtonDoing(scene, "JoinButton", overlay,
                                   call(static_cast<void (zt_ClanManager::*)()>(&zt_ClanManager::AcceptClanInvitation)));
  manager.RequestJoinButton = ButtonDoing(scene, "RequestJoinButton", overlay, call(&zt_ClanManager::RequestJoinToClan));
  overlay.SetActive(false);

  platform::GameObject& ask = Child(scene, "AskComfirmationUI", canvas);
  manager.AskComfirmationUI = ask;
  // Neither button carries an argument, so the manager has to remember which action is waiting for
  // the answer.
  ButtonDoing(scene, "ComfirmButton", ask, call(&zt_ClanManager::ComfirmAction));
  ButtonDoing(scene, "CancelButton", ask, call(&zt_ClanManager::CancelAction));
  ask.SetActive(false);

  platform::GameObject& loading = Child(scene, "LoadingOverlay", canvas);
  manager.LoadingOverlays.emplace_back(loading);
  loading.SetActive(false);
  Animator& anim = canvas.AddComponent<Animator>();
  anim.SetStateLength("play", 0.4f);
  manager.WindowAnim = anim;
  CanvasGroup& fade = Widget<CanvasGroup>(scene, "FadeAlpha", canvas);
  fade.alpha = 0.f;
  manager.FadeAlpha = fade;
  ButtonDoing(scene, "ToLobbyButton", canvas, call(&zt_ClanManager::ToLobby));
  // The numbers are positions in manager.Windows: swapping the two emplace_back calls above would
  // make the tabs open each other's window.
  ButtonDoing(scene, "TopTabButton", canvas, [m] {
    if (auto* t = m.get()) t->OpenWindow(0);
  });
  ButtonDoing(scene, "ClanTabButton", canvas, [m] {
    if (auto* t = m.get()) t->OpenWindow(1);
  });
}
