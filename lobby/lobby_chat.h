#pragma once
// The lobby's chat: one channel shared by every player of this game version while they are in the
// lobby, on the chat service. The lobby connects it on joining the lobby and disconnects it on the
// way into a room. Lines are shown as typed (markup characters replaced, as in the waiting room's
// chat), one line each, under the name the chat service stamps on the message.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/multicast.h"

namespace platform::chat {
struct ChatMessage;
}

class zt_LobbyChat : public platform::Component {
 public:
  static constexpr const char* kChannel = "lobby";
  static constexpr std::size_t kMaxLines = 50;
  // Longest line sent, in bytes, cut at a character boundary.
  static constexpr std::size_t kMaxLength = 120;

  std::string ChatText;
  std::vector<std::string> lines;

  static zt_LobbyChat* Instance();
  // Connected and in the lobby's channel.
  bool isConnected() const;
  // Under the player's networking name; nothing when connected or connecting already.
  void Connect(const std::string& appVersion);
  void Disconnect();
  // Sends the field's text (trimmed, one line, cut to kMaxLength) and clears the field.
  void SendMessage(std::string& field);
  void AddChat(const std::string& line);

  // `text` cut to at most `maxBytes` bytes without splitting a character.
  static std::string Cap(const std::string& text, std::size_t maxBytes);

  void Awake() override;
  void OnDestroy() override;

 private:
  void OnMessage(const platform::chat::ChatMessage& message);
  platform::Subscription onConnected_, onMessage_;
};
