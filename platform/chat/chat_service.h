#pragma once
// The chat service the lobby talks on, as the game expects of one: a user connects under a user ID
// and an application version, subscribes to channels, publishes to them and sends private
// messages. Users of different versions never meet. The service, not the sender, says who sent a
// message: it stamps the user ID the sender connected with.
//
// In-process, one per simulation, like the networking service: requests a device makes during its
// frame wait in its client until the simulation exchanges them after every device has ticked, in
// device order, and the answers are delivered at the start of the device's next frame. So a run
// does not depend on how the devices' ticks are spread over threads.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/device_service.h"
#include "platform/core/multicast.h"

namespace platform {
class Device;
}

namespace platform::chat {

// Longest user ID, channel name and message text the service takes (bytes); longer requests are
// refused whole.
inline constexpr std::size_t kMaxUserId = 64;
inline constexpr std::size_t kMaxChannel = 64;
inline constexpr std::size_t kMaxText = 512;

struct ChatMessage {
  // Empty for a private message.
  std::string channel;
  // Stamped by the service.
  std::string sender;
  std::string text;
  bool operator==(const ChatMessage&) const = default;
};

enum class ChatState { Disconnected, Connecting, Connected };

class ChatService;

// One device's connection to the chat service; installed on every device of a simulation.
class ChatClient final : public DeviceService {
 public:
  explicit ChatClient(ChatService& service);
  ~ChatClient() override;
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  static ChatClient* Find(Device& device);

  // False (and nothing sent) when already connected or connecting, or the ID is empty or too long.
  bool Connect(const std::string& userId, const std::string& appVersion);
  void Disconnect();
  // False unless connected, or when the channel name is empty or too long.
  bool Subscribe(const std::string& channel);
  // False unless connected and subscribed to the channel, or when the text is empty or too long.
  bool PublishMessage(const std::string& channel, const std::string& text);
  bool SendPrivateMessage(const std::string& target, const std::string& text);

  ChatState State() const { return state_; }
  bool CanChat() const { return state_ == ChatState::Connected; }
  const std::string& UserId() const { return userId_; }
  bool IsSubscribed(const std::string& channel) const { return subscribed_.count(channel) > 0; }

  Multicast<> onConnected;
  Multicast<> onDisconnected;
  Multicast<const std::string&> onSubscribed;
  Multicast<const ChatMessage&> onMessage;

  void BeforeFrame() override;

 private:
  friend class ChatService;
  enum class Kind { Connect, Disconnect, Subscribe, Publish, Private };
  struct Request {
    Kind kind;
    std::string a;  // user ID, channel or target
    std::string b;  // version or text
  };
  enum class Notice { Connected, Subscribed, Message };
  struct Delivery {
    Notice notice;
    ChatMessage message;  // the channel alone for Subscribed
  };

  ChatService* service_;
  ChatState state_ = ChatState::Disconnected;
  std::string userId_;
  std::set<std::string> subscribed_;
  std::vector<Request> outbox_;
  std::vector<Delivery> inbox_;
};

class ChatService {
 public:
  ChatService() = default;
  ChatService(const ChatService&) = delete;
  ChatService& operator=(const ChatService&) = delete;

  // Takes every client's requests, in the order the clients were made, and files the answers.
  // Call it when no device is ticking.
  void Exchange();

  // Connected users, for tests and tools.
  std::size_t ConnectedCount() const;

 private:
  friend class ChatClient;
  struct User {
    ChatClient* client = nullptr;
    bool connected = false;
    std::string userId;
    std::string version;
    std::set<std::string> channels;
  };
  void Add(ChatClient& client);
  void Remove(ChatClient& client);
  void Handle(User& user, const ChatClient::Request& request);
  static void Deliver(User& to, ChatClient::Notice notice, ChatMessage message);

  std::vector<User> users_;
};

}  // namespace platform::chat
