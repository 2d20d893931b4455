/*
 * Carries chat between clients through two queues per client. A client call checks its arguments
 * and files a request in outbox_; Exchange passes the requests to Handle, which updates the
 * service's own user records and files notices in the inboxes; BeforeFrame turns those into client
 * state and events. A client thus learns of a connection or subscription only at its next
 * BeforeFrame, while Disconnect changes its state at once.
 */
#include "platform/chat/chat_service.h"

#include <algorithm>

#include "platform/core/device.h"

namespace platform::chat {

ChatClient::ChatClient(ChatService& service) : service_(&service) { service.Add(*this); }

// The service keeps a raw pointer to the client until this call, so it must outlive its clients.
ChatClient::~ChatClient() {
  if (service_) service_->Remove(*this);
}

ChatClient* ChatClient::Find(Device& device) { return device.Find<ChatClient>(); }

bool ChatClient::Connect(const std::string& userId, const std::string& appVersion) {
  if (state_ != ChatState::Disconnected || userId.empty() || userId.size() > kMaxUserId) return false;
  state_ = ChatState::Connecting;
  userId_ = userId;
  outbox_.push_back({Kind::Connect, userId, appVersion});
  return true;
}

void ChatClient::Disconnect() {
  if (state_ == ChatState::Disconnected) return;
  // Whatever was still on its way out goes with the connection.
  outbox_.clear();
  // Sent even if a Connect was just cleared. A Connect made later in the same frame queues behind
  // it and starts afresh.
  outbox_.push_back({Kind::Disconnect, {}, {}});
  inbox_.clear();
  state_ = ChatState::Disconnected;
  subscribed_.clear();
  // Fired last, so a handler finds the state reset and can connect again at once.
  onDisconnected.Fire();
}

bool ChatClient::Subscribe(const std::string& channel) {
  if (!CanChat() || channel.empty() || channel.size() > kMaxChannel) return false;
  outbox_.push_back({Kind::Subscribe, channel, {}});
  return true;
}

bool ChatClient::PublishMessage(const std::string& channel, const std::string& text) {
  if (!CanChat() || !IsSubscribed(channel) || text.empty() || text.size() > kMaxText) return false;
  outbox_.push_back({Kind::Publish, channel, text});
  return true;
}

bool ChatClient::SendPrivateMessage(const std::string& target, const std::string& text) {
  if (!CanChat() || target.empty() || target.size() > kMaxUserId || text.empty() || text.size() > kMaxText) return false;
  outbox_.push_back({Kind::Private, target, text});
  return true;
}

void ChatClient::BeforeFrame() {
  std::vector<Delivery> due;
  // Taken out first, because a handler may call Disconnect, which clears inbox_ during the loop.
  due.swap(inbox_);
  for (Delivery& d : due) {
    // A disconnect during this delivery drops the rest.
    if (state_ == ChatState::Disconnected) return;
    switch (d.notice) {
      case Notice::Connected:
        state_ = ChatState::Connected;
        onConnected.Fire();
        break;
      case Notice::Subscribed:
        subscribed_.insert(d.message.channel);
        onSubscribed.Fire(d.message.channel);
        break;
      case Notice::Message:
        onMessage.Fire(d.message);
        break;
    }
  }
}

void ChatService::Add(ChatClient& client) { users_.push_back(User{.client = &client}); }

void ChatService::Remove(ChatClient& client) {
  std::erase_if(users_, [&](const User& u) { return u.client == &client; });
}

std::size_t ChatService::ConnectedCount() const {
  return static_cast<std::size_t>(std::count_if(users_.begin(), users_.end(), [](const User& u) { return u.connected; }));
}

void ChatService::Exchange() {
  for (User& user : users_) {
    std::vector<ChatClient::Request> requests;
    requests.swap(user.client->outbox_);
    // Requests take effect one by one: if the first user publishes and the second subscribes in
    // the same exchange, the second misses that message.
    for (const auto& request : requests) Handle(user, request);
  }
}

void ChatService::Deliver(User& to, ChatClient::Notice notice, ChatMessage message) {
  to.client->inbox_.push_back({notice, std::move(message)});
}

void ChatService::Handle(User& user, const ChatClient::Request& request) {
  using Kind = ChatClient::Kind;
  if (request.kind == Kind::Connect) {
    // Replacing the whole record drops the channels of an earlier connection.
    user = User{.client = user.client, .connected = true, .userId = request.a, .version = request.b};
    Deliver(user, ChatClient::Notice::Connected, {});
    return;
  }
  if (request.kind == Kind::Disconnect) {
    user = User{.client = user.client};
    return;
  }
  if (!user.connected) return;
  switch (request.kind) {
    case Kind::Subscribe:
      user.channels.insert(request.a);
      Deliver(user, ChatClient::Notice::Subscribed, ChatMessage{.channel = request.a});
      return;
    case Kind::Publish:
      if (!user.channels.count(request.a)) return;
      // The publisher is in the channel too, so its own message comes back to it.
      for (User& other : users_)
        if (other.connected && other.version == user.version && other.channels.count(request.a))
          Deliver(other, ChatClient::Notice::Message, ChatMessage{request.a, user.userId, request.b});
      return;
    case Kind::Private:
      // Goes to the target and back to the sender as an echo, once even when they are the same
      // user. An absent target leaves only the echo, with no error.
      for (User& other : users_)
        if (other.connected && other.version == user.version && (other.userId == request.a || &other == &user))
          Deliver(other, ChatClient::Notice::Message, ChatMessage{{}, user.userId, request.b});
      return;
    default:
      return;
  }
}

}  // namespace platform::chat
