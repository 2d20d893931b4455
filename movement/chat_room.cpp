/*
 * Runs the match chat: the input box, sending over the network view, and the log with its timed
 * fade. Keys read in OnUpdate open the box for everyone or for the team, Type fills it, and the
 * confirming key hands the text to SetChat, which sends it and closes the box. Received messages
 * go through Chat, which drops other teams' lines, escapes the rest, logs them and restarts the
 * fade.
 */
#include "movement/chat_room.h"

#include <algorithm>

#include "match/game_data.h"
#include "match/game_texts.h"
#include "match/text_case.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/text/format_text.h"

namespace {
struct ChatState {
  platform::Ref<zt_ChatRoom> instance;
};

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }
}  // namespace

zt_ChatRoom* zt_ChatRoom::Instance() {
  auto& state = platform::Device::Current().State<ChatState>();
  if (!state.instance) state.instance = platform::Ref<zt_ChatRoom>(platform::Device::Current().scene().FindObjectOfType<zt_ChatRoom>(true));
  return state.instance.get();
}

std::string zt_ChatRoom::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '\n':
      case '\r': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

// For example, "aé" is 3 bytes in UTF-8; capped at 2, the byte at index 2 continues the é, so the
// cut moves back to 1 and leaves "a".
std::string zt_ChatRoom::Cap(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t end = bytes;
  // Never cut inside a character of several bytes.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

void zt_ChatRoom::Awake() {
  zt_NetworkHelper::Awake();
  device().State<ChatState>().instance = platform::Ref<zt_ChatRoom>(this);
  if (zt_GameData* data = zt_GameData::Instance()) data->isChating = false;
  Invoke("HideChat", [this] { HideChat(); }, kHideAfter);
  // Awake can run again without adding a second handler; with no view the flag stays false, so a
  // later call can still register.
  if (registered_) return;
  if (platform::NetworkView* view = networkView()) {
    registered_ = true;
    view->RegisterRpc<zt_ChatMessage>(*this, [this](const zt_ChatMessage& m, const platform::RpcInfo& info) { Chat(m, info); });
  }
}

void zt_ChatRoom::Start() { AddLine(std::string(zt_GameTexts::OpenChatStart)); }

void zt_ChatRoom::AddLine(const std::string& text) {
  messages.push_back(text);
  while (static_cast<int>(messages.size()) > std::max(MaxMsn, 0)) messages.pop_front();
  Refresh();
}

void zt_ChatRoom::Refresh() {
  chatText.clear();
  for (const std::string& line : messages) chatText += line + "\n";
}

// A toggle: the flag in the game data decides, and typed text is dropped on closing as on opening.
void zt_ChatRoom::SetChat() {
  zt_GameData* data = zt_GameData::Instance();
  const bool open = !(data && data->isChating);
  if (data) data->isChating = open;
  inputText.clear();
  inputShown = open;
}

void zt_ChatRoom::Type(std::string_view text) {
  if (!inputShown) return;
  inputText = Cap(inputText + std::string(text), zt_ChatMessage::kMaxLength);
}

void zt_ChatRoom::SetChat(const std::string& text) {
  platform::NetworkView* view = networkView();
  const platform::net::NetworkClient* c = client();
  const std::string line = Cap(text, zt_ChatMessage::kMaxLength);
  if (view && c && c->InRoom() && !Blank(line)) {
    const zt_ChatMessage m{line, static_cast<std::int32_t>(messageTarget)};
    if (messageTarget == MessageTarget::All) {
      view->RPC(m, platform::net::RpcTarget::All);
    } else {
      // Only the sender's team-mates (the sender among them) receive a team line.
      const std::optional<std::string> team = GetTeam(c->LocalPlayer());
      // Empty teams compare equal, so a sender without a team reaches the others without one.
      for (const Player& p : c->PlayerList())
        if (GetTeam(p) == team) view->RPC(m, p);
    }
  }
  // SetChat() toggles, so it is called only while the box is open; otherwise sending a line from
  // code would open it.
  if (inputShown) SetChat();
}

void zt_ChatRoom::Chat(const zt_ChatMessage& m, const platform::RpcInfo& info) {
  const platform::net::NetworkClient* c = client();
  const auto target = static_cast<MessageTarget>(m.target);
  // A team line that reached another team all the same (an old or a hostile sender) stays unseen.
  if (target == MessageTarget::Team && c && GetTeam(info.sender) != GetTeam(c->LocalPlayer())) return;
  std::string name = "anonymous";
  if (info.sender.IsValid()) name = info.sender.NickName().empty() ? "Player " + std::to_string(info.senderActor) : info.sender.NickName();
  AddLine(platform::Format("[{0}] [{1}]:{2}", zt_ToUpper(target == MessageTarget::All ? "All" : "Team"), Escape(name), Escape(m.text)));
  // The pending hide from an earlier line is dropped first, or it would fade this one out too
  // soon.
  CancelInvoke("HideChat");
  FadeTo(1.0f, kShowFade);
  Invoke("HideChat", [this] { HideChat(); }, kHideAfter);
}

void zt_ChatRoom::HideChat() { FadeTo(0.0f, kHideFade); }

void zt_ChatRoom::FadeTo(float alpha, float seconds) {
  // Starting from the current alpha keeps an interrupted fade from jumping.
  fadeFrom_ = chatAlpha;
  fadeTo_ = alpha;
  fadeTime_ = seconds;
  fadeElapsed_ = 0.0f;
}

void zt_ChatRoom::OnUpdate() {
  if (fadeElapsed_ < fadeTime_) {
    fadeElapsed_ += device().time().unscaledDeltaTime;
    // Halfway through a fade from 1 to 0 this gives 0.5; a duration of 0 takes the other branch,
    // so nothing is divided by it.
    chatAlpha = fadeFrom_ + (fadeTo_ - fadeFrom_) * std::min(fadeElapsed_ / fadeTime_, 1.0f);
  } else {
    chatAlpha = fadeTo_;
  }
  const platform::Input& input = platform::Input::Current();
  const zt_GameData* data = zt_GameData::Instance();
  // The opening keys are read only while the box is closed, so typing their letters cannot toggle
  // it; if both go down in one frame, Team wins.
  if (!(data && data->isChating)) {
    const bool all = input.GetKeyDown(AllKey);
    const bool team = input.GetKeyDown(TeamKey);
    if (all) messageTarget = MessageTarget::All;
    if (team) messageTarget = MessageTarget::Team;
    if (all || team) SetChat();
  } else if (input.GetKeyDown(platform::KeyCode::Return) || input.GetKeyDown(platform::KeyCode::KeypadEnter)) {
    SetChat(inputText);
  }
}
