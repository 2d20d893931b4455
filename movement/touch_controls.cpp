/*
 * Builds the touch interface in code: a canvas with the pad and weapon switcher, a control for
 * each id, and the helper object. Build makes the controls first, because the push-to-talk
 * reference and the event wiring read the arrays filled along the way. At run time a press goes
 * from zt_TouchControl to zt_TouchButton and on to the helper or the switcher.
 * AddTouchControlsToMap does this only on mobile, while AddLookToCharacter equips a character
 * separately.
 */
#include "movement/touch_controls.h"

#include "movement/mobile_persistent_button.h"
#include "movement/movement_input.h"
#include "movement/touch_bloquer.h"
#include "movement/touch_button.h"
#include "movement/touch_control.h"
#include "movement/touch_gun_link.h"
#include "movement/touch_helper.h"
#include "movement/touch_joystick.h"
#include "movement/touch_pad.h"
#include "movement/view_look.h"
#include "movement/weapon_switcher.h"
#include "platform/core/device.h"
#include "platform/input/input.h"

namespace zt_TouchControls {

namespace {

using Id = zt_TouchControlId;

// Makes the part shared by the stick and the buttons: the pointer target, its rectangle and the
// finger marker. The caller adds the specific handler to the returned object, where
// zt_TouchControl finds it at each event.
platform::GameObject& MakeControl(platform::Scene& scene, platform::GameObject& canvas, const zt_TouchLayout& layout, Id id, Built& built) {
  platform::GameObject& o = scene.CreateObject(std::string(TouchControlName(id)), &canvas.transform());
  auto& control = o.AddComponent<zt_TouchControl>();
  control.rect = layout.Rect(id);
  control.sortOrder = kControlSortOrder;
  o.AddComponent<zt_TouchBloquer>();
  built.controls[static_cast<int>(id)] = &control;
  return o;
}

}  // namespace

Built Build(platform::Scene& scene, const zt_TouchLayout& layout) {
  Built built;
  platform::GameObject& canvas = scene.CreateObject(kCanvasName);
  built.canvas = &canvas;
  built.pad = &canvas.AddComponent<zt_TouchPad>();

  {
    platform::GameObject& o = MakeControl(scene, canvas, layout, Id::Stick, built);
    auto& stick = o.AddComponent<zt_Joystick>();
    // The rectangle pointer refers to the joystick's own Knob member, so it lives exactly as long
    // as the joystick.
    stick.StickRect = &stick.Knob;
    built.stick = &stick;
  }
  for (int i = 0; i < kTouchControlCount; ++i) {
    const Id id = static_cast<Id>(i);
    // The stick was made above and is no button, so its slot in built.buttons is not assigned
    // here.
    if (id == Id::Stick) continue;
    platform::GameObject& o = MakeControl(scene, canvas, layout, id, built);
    // The fire control carries both handlers: the slide moves its rectangle under the finger, and
    // the button then tests that same rectangle for a click.
    if (id == Id::Fire) built.fireSlide = &o.AddComponent<QUOR::Mobile::zt_PersitentButton>();
    built.buttons[i] = &o.AddComponent<zt_TouchButton>();
  }
  built.switcher = &canvas.AddComponent<zt_WeaponMobileSwitcher>();

  // Last, so that the controls it hides exist when it wakes.
  platform::GameObject& helperObject = scene.CreateObject("TouchHelper", &canvas.transform());
  zt_TouchHelper& helper = helperObject.AddComponent<zt_TouchHelper>();
  built.helper = &helper;
  // Reads the slot MakeControl filled, so this has to come after the loop.
  platform::GameObject& talk = built.controls[static_cast<int>(Id::PushToTalk)]->gameObject();
  helper.PushToTalkButton = platform::Ref<platform::GameObject>(talk);
  talk.SetActive(false);  // shown when the voice component's push-to-talk setting is on

  // The buttons call the helper through the device's instance, never a pointer into the scene, so
  // a rebuilt interface cannot leave a button calling a destroyed one.
  const auto withHelper = [](auto&& call) {
    return [call] {
      if (zt_TouchHelper* h = zt_TouchHelper::Instance()) call(*h);
    };
  };
  zt_TouchButton** b = built.buttons;
  // Fire acts on the press, not on the click, so that holding works. The matching release also
  // comes when the button is disabled under the finger, which clears the held state.
  b[static_cast<int>(Id::Fire)]->onPress.Add(withHelper([](zt_TouchHelper& h) {
    h.SetFireDown(true);
    h.OnFireClicked();
  }));
  b[static_cast<int>(Id::Fire)]->onRelease.Add(withHelper([](zt_TouchHelper& h) { h.SetFireDown(false); }));
  b[static_cast<int>(Id::Aim)]->onClick.Add(withHelper([](zt_TouchHelper& h) { h.SetAim(); }));
  b[static_cast<int>(Id::Reload)]->onClick.Add(withHelper([](zt_TouchHelper& h) { h.OnReloadClicked(); }));
  b[static_cast<int>(Id::Crouch)]->onClick.Add(withHelper([](zt_TouchHelper& h) { h.OnCrouchClicked(); }));
  b[static_cast<int>(Id::Jump)]->onClick.Add(withHelper([](zt_TouchHelper& h) { h.OnJumpClicked(); }));
  b[static_cast<int>(Id::Kit)]->onClick.Add(withHelper([](zt_TouchHelper& h) { h.OnKitClicked(); }));
  b[static_cast<int>(Id::Pause)]->onClick.Add(withHelper([](zt_TouchHelper& h) { h.OnPauseClick(); }));
  b[static_cast<int>(Id::Chat)]->onClick.Add(withHelper([](zt_TouchHelper& h) { h.OnChat(); }));
  // Held like fire: the microphone is on between press and release, wherever the finger lifts.
  b[static_cast<int>(Id::PushToTalk)]->onPress.Add(withHelper([](zt_TouchHelper& h) { h.EnableMicro(true); }));
  b[static_cast<int>(Id::PushToTalk)]->onRelease.Add(withHelper([](zt_TouchHelper& h) { h.EnableMicro(false); }));
  // The handlers hold a checked reference, so a click after the switcher is gone does nothing.
  platform::Ref<zt_WeaponMobileSwitcher> switcher(built.switcher);
  b[static_cast<int>(Id::PreviousWeapon)]->onClick.Add([switcher] {
    if (switcher) switcher->ChangeWeapon(false);
  });
  b[static_cast<int>(Id::NextWeapon)]->onClick.Add([switcher] {
    if (switcher) switcher->ChangeWeapon(true);
  });

  // Publishes the layout in the device's record, so code that looks it up there sees the one these
  // controls were built from.
  zt_TouchLayout::Of(scene.device()) = layout;
  return built;
}

// Each component is added only if missing, so calling this twice on one character doesn't double
// them.
void AddLookToCharacter(platform::GameObject& character) {
  if (!character.GetComponent<zt_TouchGunLink>()) character.AddComponent<zt_TouchGunLink>();
  if (!character.GetComponent<zt_ViewLook>()) character.AddComponent<zt_ViewLook>();
}

void AddTouchControlsToMap(platform::Scene& scene) {
  platform::Device& device = scene.device();
  // isMobile has to be set before this call; with the keyboard rules nothing is built.
  if (!zt_MovementInput::Of(device).isMobile) return;
  const platform::Input& input = platform::Input::Of(device);
  Build(scene, zt_TouchLayout::ForScreen(input.screenWidth(), input.screenHeight()));
}

}  // namespace zt_TouchControls
