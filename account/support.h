#pragma once
// Support tickets. zt_UserSupport is the player's sliding panel of the sign-in scene: one ticket
// written, its answer read, the ticket closed. zt_SupportTicketManager is the staff desk of the
// administration scene, with one zt_SupportTicket row per unanswered ticket. The service keeps
// tickets by account and answers the desk only for a staff session.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/core/sequence.h"
#include "platform/ui/widgets.h"

class zt_LoginPro;
class zt_DataBase;
class zt_SupportTicketManager;

class zt_UserSupport : public platform::Component {
 public:
  float WindowSize = 141.f;
  float ShowSpeed = 100.f;
  platform::Ref<platform::GameObject> LoginBlock;
  platform::Ref<platform::GameObject> ReplyWindow;
  platform::Ref<platform::ui::InputField> TitleInput;
  platform::Ref<platform::ui::InputField> ContentInput;
  platform::Ref<platform::ui::Button> SummitButton;
  platform::Ref<platform::ui::Button> CloseButton;
  platform::Ref<platform::ui::Text> MessageText;
  platform::Ref<platform::ui::Text> ReplyText;
  platform::Ref<platform::GameObject> Loading;
  platform::Ref<zt_LoginPro> LoginPro;
  platform::Ref<zt_DataBase> DataBase;
  bool sending = false;
  int PendingReplyID = 0;
  bool ShowWindow = false;
  // The panel's horizontal anchored position: WindowSize when hidden, 0 when shown.
  float WindowX = 141.f;

  void OnLogin();
  void CheckTexts();
  void Send();
  void CloseTicket();
  void Show();
  void Fetch();

  void Awake() override;

 private:
  bool Begin();
  void End();
  platform::Sequence Slide(bool show);
  platform::SequenceHandle slide_;
};

class zt_SupportTicket : public platform::Component {
 public:
  struct Ticket {
    std::string Title;
    std::string Message;
    std::string Reply;
    std::string User;
    int ID = 0;
  };

  platform::Ref<platform::ui::Text> TitleText;
  Ticket cacheInfo;
  platform::Ref<zt_SupportTicketManager> Manager;

  void GetInfo(const Ticket& ticket, zt_SupportTicketManager& manager);
  void Select();
};

class zt_SupportTicketManager : public platform::Component {
 public:
  platform::Ref<platform::GameObject> TicketsPanel;
  platform::Ref<platform::ui::Text> MessageText;
  platform::Ref<platform::ui::Text> TitleText;
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::ui::InputField> ReplyInput;
  platform::Ref<zt_SupportTicket> CurrentTicket;
  std::vector<platform::Ref<zt_SupportTicket>> Rows;

  void LoadTickets();
  void SelectTicket(zt_SupportTicket& row);
  void Reply();

  // Lines of five fields; empty lines, lines under 3 characters and shorter records are skipped.
  static std::vector<zt_SupportTicket::Ticket> ParseTickets(const std::string& reply);

  void Start() override;

 private:
  void ClearRows();
  void ClearSelection();
};
