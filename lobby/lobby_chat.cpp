#include "lobby/lobby_chat.h"

#include "lobby/lobby.h"
#include "lobby/waiting_room.h"
#include "platform/chat/chat_service.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"

namespace {

platform::chat::ChatClient* Chat() { return platform::chat::ChatClient::Find(platform::Device::Current()); }

}  // namespace

zt_LobbyChat* zt_LobbyChat::Instance() { return platform::Device::Current().scene().FindObjectOfType<zt_LobbyChat>(true); }

std::string zt_LobbyChat::Cap(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Back to the first byte of the character the cut falls in.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

void zt_LobbyChat::Awake() {
  auto* chat = Chat();
  if (!chat) return;
  platform::Ref<zt_LobbyChat> self(*this);
  onConnected_ = chat->onConnected.Add([self] {
    if (self)
      if (auto* c = Chat()) c->Subscribe(kChannel);
  });
  onMessage_ = chat->onMessage.Add([self](const platform::chat::ChatMessage& message) {
    if (auto* s = self.get()) s->OnMessage(message);
  });
}

void zt_LobbyChat::OnDestroy() {
  auto* chat = Chat();
  if (!chat) return;
  chat->onConnected.Remove(onConnected_);
  chat->onMessage.Remove(onMessage_);
  // The chat belongs to the lobby scene: whoever leaves it leaves the channel.
  chat->Disconnect();
}

bool zt_LobbyChat::isConnected() const {
  auto* chat = Chat();
  return chat && chat->CanChat() && chat->IsSubscribed(kChannel);
}

void zt_LobbyChat::Connect(const std::string& appVersion) {
  auto* chat = Chat();
  auto* bridge = platform::NetworkBridge::Find(device());
  if (!chat || !bridge || chat->State() != platform::chat::ChatState::Disconnected) return;
  const std::string name = bridge->client().Nickname();
  if (!chat->Connect(name, appVersion)) device().log().Warning("The lobby chat cannot connect as '" + name + "'.");
}

void zt_LobbyChat::Disconnect() {
  if (auto* chat = Chat()) chat->Disconnect();
}

void zt_LobbyChat::SendMessage(std::string& field) {
  auto* chat = Chat();
  // Lines typed on two rows are sent as one, the break as a space.
  std::string typed = field;
  for (char& ch : typed)
    if (ch == '\n' || ch == '\r') ch = ' ';
  const std::string text = Cap(zt_Lobby::NormalizeName(typed), kMaxLength);
  if (!chat || !isConnected() || text.empty()) return;
  if (chat->PublishMessage(kChannel, text)) field.clear();
}

void zt_LobbyChat::OnMessage(const platform::chat::ChatMessage& message) {
  if (message.channel != kChannel) return;
  // What another client sent is shown only as far as this one would have sent it.
  AddChat(zt_WaitingRoomChat::Escape(message.sender) + ": " + zt_WaitingRoomChat::Escape(Cap(message.text, kMaxLength)));
}

void zt_LobbyChat::AddChat(const std::string& line) {
  lines.push_back(line);
  if (lines.size() > kMaxLines) lines.erase(lines.begin());
  ChatText.clear();
  for (const auto& l : lines) ChatText += l + "\n";
}
