/*
 * Assembles the account screens in code: each builder creates objects, adds the components, stores
 * handles to the widgets in the components' fields and connects the buttons to their methods.
 * Registration only stores the builders, which run later against the device's scene. A component
 * has to exist before a button can hold a Ref to it, so in each section the component comes first
 * and its buttons follow. The callbacks keep Refs, not references, and do nothing when get()
 * returns null. The forms of the login scene meet in one zt_LoginPro, whose panel list they
 * address by index.
 */
#include "account/account_scenes.h"

#include <algorithm>

#include "account/admin_scenes.h"
#include "account/database_utils.h"
#include "account/friend_list.h"
#include "account/login_pro.h"
#include "account/ranking.h"
#include "account/support.h"
#include "account/user_database.h"
#include "account/user_profile.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

using namespace platform::ui;

namespace {

// Gives each widget an object of its own under the parent, named after the field it will fill. The
// returned reference is to the component, and the object is reached through it.
template <typename W>
W& Widget(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform()).AddComponent<W>();
}

platform::GameObject& Child(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return scene.CreateObject(name, &parent.transform());
}

// An input inside a row of its own, so that a form can hide the row.
InputField& Row(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  // For "EmailInput" this makes an object "EmailInputRow" with the input as its child, so hiding
  // the input's parent hides nothing else.
  return Widget<InputField>(scene, name, Child(scene, name + "Row", parent));
}

// Adds a listener and replaces none, so calling it twice on one button would run both actions on a
// click.
void OnClick(Button& button, std::function<void()> action) { button.onClick.Add(std::move(action)); }

}  // namespace

// The stored scene builders hold the device by reference, so it has to outlive them. They ask for
// device.scene() when they run, not at registration, and so fill the scene that is current at that
// time.
void RegisterAccountScenes(platform::Device& device) {
  device.scenes().Register("Login", [&device] { BuildLoginScene(device.scene()); });
  device.scenes().Register("AdminPanel", [&device] { BuildAdminPanelScene(device.scene()); });
  // Names the object and adds zt_DataBase, so that whoever creates something from this template
  // gets a working service object without further set-up.
  device.templates().Register("DataBase", [](platform::GameObject& object) {
    object.SetName("DataBase");
    object.AddComponent<zt_DataBase>();
  });
  // The scene list is read and written through calls that take no device, so this step runs inside
  // device.Run. It edits a copy and stores it back at the end.
  device.Run([] {
    auto scenes = zt_DataBaseUtils::BuildScenes();
    // Removing the name before inserting it leaves exactly one "Login", at the front: {"Lobby",
    // "Login"} becomes {"Login", "Lobby"}, and a second registration changes nothing more.
    std::erase(scenes, std::string("Login"));
    // GCC 12 cannot see that a growing vector's new block is never null and warns of a null
    // store inside the reallocation; nothing here is null.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
    scenes.insert(scenes.begin(), "Login");
#pragma GCC diagnostic pop
    zt_DataBaseUtils::SetBuildScenes(std::move(scenes));
  });
}

// Builds everything under one canvas. The order inside matters in places: the panels come before
// the forms placed on them, and a form comes before the opener buttons that refer to it, even
// where such a button sits on another panel.
void BuildLoginScene(platform::Scene& scene) {
  platform::GameObject& canvas = scene.CreateObject("LoginCanvas");
  zt_LoginPro& login = canvas.AddComponent<zt_LoginPro>();
  // One Ref is copied into each form and callback that has to reach the login component.
  platform::Ref<zt_LoginPro> loginRef(login);

  // The position in this array is the panel number used by ChangePanel and by the section comments
  // below: 0 is the sign-in form, 3 the account panel, 6 the reset request. Inserting a name in
  // the middle would shift the later numbers and send the buttons to the wrong panel.
  static constexpr const char* kPanelNames[] = {"SignInPanel",      "SignUpPanel",    "NotActivePanel", "AccountPanel",
                                                "RegisteredPanel",  "ChangePassPanel", "ResetRequestPanel", "ResetPanel"};
  std::vector<platform::GameObject*> panels;
  for (const char* name : kPanelNames) {
    platform::GameObject& panel = Child(scene, name, canvas);
    // Kept twice in the same order: plain pointers for the rest of this function, and Refs in
    // login.Panels for use after it.
    panels.push_back(&panel);
    login.Panels.emplace_back(panel);
  }

  // Panel 0: sign-in form.
  zt_SignIn& signIn = panels[0]->AddComponent<zt_SignIn>();
  // The form gets its way back to the login component here; the sign-up, password and ban
  // components below are given the same Ref.
  signIn.Login = loginRef;
  signIn.UserNameInput = Widget<InputField>(scene, "UserNameInput", *panels[0]);
  signIn.PasswordInput = Widget<InputField>(scene, "PasswordInput", *panels[0]);
  signIn.RememberToggle = Widget<Toggle>(scene, "RememberToggle", *panels[0]);
  OnClick(Widget<Button>(scene, "SignInButton", *panels[0]), [ref = platform::Ref<zt_SignIn>(signIn)] {
    if (auto* f = ref.get()) f->SignIn();
  });
  // Index 1 is SignUpPanel in kPanelNames.
  OnClick(Widget<Button>(scene, "OpenSignUpButton", *panels[0]), [loginRef] {
    if (auto* l = loginRef.get()) l->ChangePanel(1);
  });
  // Index 6 is ResetRequestPanel, the first of the two reset panels.
  OnClick(Widget<Button>(scene, "ForgotPasswordButton", *panels[0]), [loginRef] {
    if (auto* l = loginRef.get()) l->ChangePanel(6);
  });
  Button& guest = Widget<Button>(scene, "GuestButton", *panels[0]);
  // Stored in the login component as well as connected to a click, so that the component can reach
  // the button itself later. The clan and admin buttons are treated the same way.
  login.GuestButton = guest;
  OnClick(guest, [loginRef] {
    if (auto* l = loginRef.get()) l->PlayAsGuest();
  });

  // Panel 1: registration form.
  zt_SignUp& signUp = panels[1]->AddComponent<zt_SignUp>();
  signUp.Login = loginRef;
  signUp.UserNameInput = Widget<InputField>(scene, "UserNameInput", *panels[1]);
  signUp.NickNameInput = Widget<InputField>(scene, "NickNameInput", *panels[1]);
  // The email input is the only one on this form built through Row, so it can be hidden without
  // touching its neighbours.
  signUp.EmailInput = Row(scene, "EmailInput", *panels[1]);
  signUp.PasswordInput = Widget<InputField>(scene, "PasswordInput", *panels[1]);
  signUp.RePasswordInput = Widget<InputField>(scene, "RePasswordInput", *panels[1]);
  OnClick(Widget<Button>(scene, "SignUpButton", *panels[1]), [ref = platform::Ref<zt_SignUp>(signUp)] {
    if (auto* f = ref.get()) f->SignUp();
  });
  OnClick(Widget<Button>(scene, "TermsButton", *panels[1]), [loginRef] {
    if (auto* l = loginRef.get()) l->ShowTerms(true);
  });

  // Panel 3: the account panel, with the statistics of the sign-in form.
  platform::GameObject& account = *panels[3];
  login.LoginSuccessText = Widget<Text>(scene, "LoginSuccessText", account);
  signIn.KillStatic = Widget<Text>(scene, "KillStatic", account);
  signIn.Deathstatic = Widget<Text>(scene, "DeathStatic", account);
  signIn.ScoreStatic = Widget<Text>(scene, "ScoreStatic", account);
  signIn.PlayTimeStatic = Widget<Text>(scene, "PlayTimeStatic", account);
  signIn.CoinsText = Widget<Text>(scene, "CoinsText", account);
  // The clan name gets a parent object of its own, ClanRow, while the other labels sit directly on
  // the account panel.
  signIn.ClanNameText = Widget<Text>(scene, "ClanNameText", Child(scene, "ClanRow", account));
  OnClick(Widget<Button>(scene, "ContinueButton", account), [loginRef] {
    if (auto* l = loginRef.get()) l->Continue();
  });
  Button& clan = Widget<Button>(scene, "ClanButton", account);
  login.ClanButton = clan;
  OnClick(clan, [loginRef] {
    if (auto* l = loginRef.get()) l->LoadClanMenu();
  });
  Button& admin = Widget<Button>(scene, "AdminPanelButton", account);
  login.AdminPanelButon = admin;
  OnClick(admin, [loginRef] {
    if (auto* l = loginRef.get()) l->LoadAdminPanel();
  });

  // Panel 5: password change; its opener sits on the account panel.
  zt_ChangePassword& change = panels[5]->AddComponent<zt_ChangePassword>();
  change.Login = loginRef;
  change.CurrentPassInput = Widget<InputField>(scene, "CurrentPassInput", *panels[5]);
  change.NewPassInput = Widget<InputField>(scene, "NewPassInput", *panels[5]);
  change.ReNewPassInput = Widget<InputField>(scene, "ReNewPassInput", *panels[5]);
  platform::Ref<zt_ChangePassword> changeRef(change);
  OnClick(Widget<Button>(scene, "ChangePasswordButton", *panels[5]), [changeRef] {
    if (auto* f = changeRef.get()) f->ResetPassword();
  });
  // Calls Open on the form and not ChangePanel(5), so the form itself has a say in how it is
  // opened. The button is created here and not with the rest of the account panel because
  // changeRef does not exist earlier.
  OnClick(Widget<Button>(scene, "OpenChangePasswordButton", account), [changeRef] {
    if (auto* f = changeRef.get()) f->Open();
  });

  // Panels 6 and 7: one reset form spread over the request and the reset panels.
  zt_ResetPassword& reset = canvas.AddComponent<zt_ResetPassword>();
  reset.Login = loginRef;
  reset.UsernameInput = Widget<InputField>(scene, "UsernameInput", *panels[6]);
  reset.EmailInput = Widget<InputField>(scene, "EmailInput", *panels[6]);
  reset.KeyInput = Widget<InputField>(scene, "KeyInput", *panels[7]);
  reset.NewPassInput = Widget<InputField>(scene, "NewPassInput", *panels[7]);
  reset.ReNewPassInput = Widget<InputField>(scene, "ReNewPassInput", *panels[7]);
  platform::Ref<zt_ResetPassword> resetRef(reset);
  OnClick(Widget<Button>(scene, "SendEmailButton", *panels[6]), [resetRef] {
    if (auto* f = resetRef.get()) f->SendEmail();
  });
  OnClick(Widget<Button>(scene, "ResetButton", *panels[7]), [resetRef] {
    if (auto* f = resetRef.get()) f->ChangePassword();
  });

  // Overlays.
  platform::GameObject& loading = Child(scene, "LoadingUI", canvas);
  login.LoadingUI = loading;
  platform::GameObject& terms = Child(scene, "TermsAndConditions", canvas);
  login.TermsAndConditions = terms;
  terms.SetActive(false);
  platform::GameObject& outdated = Child(scene, "OutdatedUI", canvas);
  login.OutdatedUI = outdated;
  outdated.SetActive(false);
  Animator& anim = canvas.AddComponent<Animator>();
  anim.SetStateLength("change", 0.5f);
  login.PanelAnim = anim;
  login.LogText = Widget<Text>(scene, "LogText", canvas);
  CanvasGroup& fade = Widget<CanvasGroup>(scene, "FadeAlpha", canvas);
  // An alpha of 0 makes the group fully transparent, so the fade layer starts out invisible.
  fade.alpha = 0.f;
  login.FadeAlpha = fade;

  // The support panel: a ticket to the staff, once signed in.
  platform::GameObject& supportRoot = Child(scene, "UserSupport", canvas);
  zt_UserSupport& support = supportRoot.AddComponent<zt_UserSupport>();
  platform::Ref<zt_UserSupport> supportRef(support);
  // LoginBlock and the rest of the support widgets hang below supportRoot, while the button that
  // shows the panel sits on the canvas, so it stays available when supportRoot or something in it
  // is hidden.
  support.LoginBlock = Child(scene, "LoginBlock", supportRoot);
  support.TitleInput = Widget<InputField>(scene, "TitleInput", supportRoot);
  support.ContentInput = Widget<InputField>(scene, "ContentInput", supportRoot);
  // Both inputs report to the same CheckTexts, so a change in either one has title and content
  // looked at again. The pointers are used without a null test, which holds because both fields
  // are assigned just above; the loop has to stay below those lines.
  for (InputField* input : {support.TitleInput.get(), support.ContentInput.get()}) {
    input->onValueChanged.Add([supportRef](const std::string&) {
      if (auto* s = supportRef.get()) s->CheckTexts();
    });
  }
  Button& summit = Widget<Button>(scene, "SummitButton", supportRoot);
  support.SummitButton = summit;
  OnClick(summit, [supportRef] {
    if (auto* s = supportRef.get()) s->Send();
  });
  OnClick(Widget<Button>(scene, "ShowSupportButton", canvas), [supportRef] {
    if (auto* s = supportRef.get()) s->Show();
  });
  // Holds the message, the reply and the close button, so the three appear and disappear together
  // with the window.
  platform::GameObject& replyWindow = Child(scene, "ReplyWindow", supportRoot);
  support.ReplyWindow = replyWindow;
  support.MessageText = Widget<Text>(scene, "MessageText", replyWindow);
  support.ReplyText = Widget<Text>(scene, "ReplyText", replyWindow);
  Button& closeTicket = Widget<Button>(scene, "CloseButton", replyWindow);
  support.CloseButton = closeTicket;
  OnClick(closeTicket, [supportRef] {
    if (auto* s = supportRef.get()) s->CloseTicket();
  });
  support.Loading = Child(scene, "Loading", supportRoot);
  // The login component does not know the support panel. This listener is the only link made here
  // between them, and without it the panel would not hear of a sign-in.
  login.OnLogin.Add([supportRef] {
    if (auto* s = supportRef.get()) s->OnLogin();
  });

  // The component sits on banRoot, which stays active; only its two screens are switched off. They
  // can then be shown one at a time without touching the component.
  platform::GameObject& banRoot = Child(scene, "BanSystem", canvas);
  zt_BanSystem& ban = banRoot.AddComponent<zt_BanSystem>();
  ban.Login = loginRef;
  platform::GameObject& checking = Child(scene, "CheckingBanUI", banRoot);
  ban.CheckingBanUI = checking;
  checking.SetActive(false);
  platform::GameObject& banned = Child(scene, "BannedUI", banRoot);
  ban.BannedUI = banned;
  ban.BannedText = Widget<Text>(scene, "BannedText", banned);
  banned.SetActive(false);
}

// A null parent puts the window at the top of the scene. The returned reference points to a
// component that belongs to its object, so the caller must not delete it and should hold a Ref if
// it keeps it for long.
zt_UserProfile& BuildUserProfileWindow(platform::Scene& scene, platform::Transform* parent) {
  platform::GameObject& root = scene.CreateObject("UserProfile", parent);
  zt_UserProfile& profile = root.AddComponent<zt_UserProfile>();
  platform::Ref<zt_UserProfile> ref(profile);
  platform::GameObject& window = Child(scene, "ProfileWindow", root);
  profile.ProfileWindow = window;
  profile.ProfileNameText = Widget<Text>(scene, "ProfileNameText", window);
  profile.NameText = Widget<Text>(scene, "NameText", window);
  profile.ScoreText = Widget<Text>(scene, "ScoreText", window);
  profile.KillsText = Widget<Text>(scene, "KillsText", window);
  profile.DeathsText = Widget<Text>(scene, "DeathsText", window);
  profile.CoinsText = Widget<Text>(scene, "CoinsText", window);
  // The coin label of the bar and the log text below hang on the root and not on the window, so
  // hiding ProfileWindow leaves them in place.
  profile.BarCoinsText = Widget<Text>(scene, "BarCoinsText", root);
  profile.PlayTimeText = Widget<Text>(scene, "PlayTimeText", window);
  profile.ClanText = Widget<Text>(scene, "ClanText", Child(scene, "ClanRow", window));
  profile.LogText = Widget<Text>(scene, "LogText", root);
  // A sibling of ProfileWindow, so either can be shown without the other. It holds two separate
  // forms, nick and password, each with its own password input and button.
  platform::GameObject& settings = Child(scene, "SettingsWindow", root);
  profile.SettingsWindow = settings;
  profile.NickPasswordInput = Widget<InputField>(scene, "NickPasswordInput", settings);
  profile.NewNickInput = Widget<InputField>(scene, "NewNickInput", settings);
  Button& changeName = Widget<Button>(scene, "ChangeNameButton", settings);
  profile.ChangeNameButton = changeName;
  OnClick(changeName, [ref] {
    if (auto* p = ref.get()) p->ChangeName();
  });
  profile.CurrentPassInput = Widget<InputField>(scene, "CurrentPassInput", settings);
  profile.NewPassInput = Widget<InputField>(scene, "NewPassInput", settings);
  profile.RePassInput = Widget<InputField>(scene, "RePassInput", settings);
  OnClick(Widget<Button>(scene, "ChangePassButton", settings), [ref] {
    if (auto* p = ref.get()) p->ChangePass();
  });
  // Settings and success windows start hidden. ProfileWindow keeps its state, as nothing here
  // changes it.
  settings.SetActive(false);
  platform::GameObject& success = Child(scene, "SuccessWindow", root);
  profile.SuccessWindow = success;
  success.SetActive(false);
  return profile;
}

// Both go into the scene passed in. The profile window is not among them; it has its own builder,
// because its caller gets the component back.
void AddAccountLobbyScreens(platform::Scene& scene) {
  BuildFriendPanel(scene);
  BuildRankingWindow(scene);
}
