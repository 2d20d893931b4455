#pragma once
// The in-match chat: T opens the line for everybody, Y for the own team, Return (or the end of
// editing) sends it. A line to everybody goes to every client; a team line goes only to the
// sender's team-mates, so an enemy's device never receives it. Receivers escape the line's markup
// (a line cannot restyle or hide the chat), cap its length, and name the sender as the service
// stamped it. The last few lines stay on screen and fade out after a few quiet seconds.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <tuple>

#include "match/network_helper.h"
#include "platform/input/key_code.h"
#include "platform/net/message_record.h"

struct zt_ChatMessage {
  static constexpr std::string_view kName = "Chat";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  static constexpr std::size_t kMaxLength = 120;

  std::string text;
  std::int32_t target = 0;  // zt_ChatRoom::MessageTarget

  static constexpr auto Fields() {
    using platform::net::Field;
    return std::tuple{Field("text", &zt_ChatMessage::text).MaxLength(kMaxLength), Field("target", &zt_ChatMessage::target).Range(0, 1)};
  }
  bool Check(std::string& error) const {
    if (text.empty()) error = "'text' is empty";
    return error.empty();
  }
};

class zt_ChatRoom : public zt_NetworkHelper, public zt_ManagedUpdate {
 public:
  enum class MessageTarget : std::int32_t { All = 0, Team = 1 };
  static constexpr double kHideAfter = 5.0;
  static constexpr float kShowFade = 0.3f;
  static constexpr float kHideFade = 2.0f;

  platform::KeyCode AllKey = platform::KeyCode::T;
  platform::KeyCode TeamKey = platform::KeyCode::Y;
  int MaxMsn = 7;
  std::deque<std::string> messages;
  MessageTarget messageTarget = MessageTarget::All;

  // The input line and the chat text as the player sees them.
  bool inputShown = false;
  std::string inputText;
  std::string chatText;
  float chatAlpha = 1.0f;

  static zt_ChatRoom* Instance();

  // Toggles the input line.
  void SetChat();
  // The end of editing: sends the line (an empty or blank one is not sent) and closes the input.
  void SetChat(const std::string& text);
  void AddLine(const std::string& text);
  void HideChat();
  void Refresh();
  // What typing does to the open input line (the field holds at most a line's length).
  void Type(std::string_view text);

  // Markup in a line is shown as typed; too long a line is cut at a whole character.
  static std::string Escape(std::string_view text);
  static std::string Cap(std::string_view text, std::size_t bytes);

  void Awake() override;
  void Start() override;
  void OnUpdate() override;

 private:
  void Chat(const zt_ChatMessage& m, const platform::RpcInfo& info);
  void FadeTo(float alpha, float seconds);
  bool registered_ = false;
  float fadeFrom_ = 1.0f;
  float fadeTo_ = 1.0f;
  float fadeTime_ = 0.0f;
  float fadeElapsed_ = 0.0f;
};
