/*
 * Runs both ends of the support tickets over one service address. On the player's side Send, Fetch
 * and CloseTicket share the pattern Begin, post, End: Begin refuses while another of them is under
 * way, and End, the first step of each callback, frees the panel again. Send finishes by calling
 * Fetch, which stores the ticket ID that CloseTicket later sends. On the staff side LoadTickets
 * turns the reply into rows, a row's Select hands itself to the manager as the current ticket, and
 * Reply answers that ticket and takes its row off the list.
 */
#include "account/support.h"

#include "account/database_utils.h"
#include "account/login_database.h"
#include "account/login_pro.h"
#include "account/user_database.h"
#include "account/web_request.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "protocol/admin_requests.h"
#include "protocol/reply.h"
#include "protocol/validation.h"

namespace proto = protocol;

namespace {

platform::Log& Log() { return platform::Device::Current().log(); }

// Shown while a ticket has no answer yet; Fetch puts it in place of an empty reply field.
constexpr const char* kAwaiting = "AWAITING FOR REPLY...";

std::string Text(const platform::Ref<platform::ui::InputField>& input) { return input ? input->text() : std::string(); }

void SetText(platform::Ref<platform::ui::Text>& label, const std::string& text) {
  if (auto* l = label.get()) l->SetText(text);
}

void SetInteractable(platform::Ref<platform::ui::Button>& button, bool on) {
  if (auto* b = button.get()) b->SetInteractable(on);
}

}  // namespace

// ---- player side -----------------------------------------------------------------------------

void zt_UserSupport::Awake() {
  platform::Scene& scene = gameObject().scene();
  LoginPro = scene.FindObjectOfType<zt_LoginPro>(true);
  DataBase = zt_DataBase::Instance();
  if (auto* block = LoginBlock.get()) block->SetActive(true);
  if (auto* reply = ReplyWindow.get()) reply->SetActive(false);
  if (auto* loading = Loading.get()) loading->SetActive(false);
  SetInteractable(SummitButton, false);
  SetInteractable(CloseButton, false);
  // Starts fully hidden, using the WindowSize in force now rather than the 141 both fields default
  // to.
  WindowX = WindowSize;
}

void zt_UserSupport::OnLogin() {
  if (auto* block = LoginBlock.get()) block->SetActive(false);
  Fetch();
}

void zt_UserSupport::CheckTexts() {
  // The least that passes is a title of 3 characters and a content of 14.
  const bool ok = proto::CharacterCount(Text(TitleInput)) > 2 && proto::CharacterCount(Text(ContentInput)) > 13;
  SetInteractable(SummitButton, ok);
}

// Claims the panel for one request. True means that DataBase, its LocalUser and the service
// settings all exist, which is why the callers dereference them without a test; each true must be
// matched by one End, or sending stays set and later requests are refused.
bool zt_UserSupport::Begin() {
  if (!DataBase) DataBase = zt_DataBase::Instance();
  zt_DataBase* db = DataBase.get();
  if (sending || !db || !db->isLogged || !db->LocalUser || !zt_LoginProDataBase::Instance()) return false;
  sending = true;
  if (auto* loading = Loading.get()) loading->SetActive(true);
  SetInteractable(SummitButton, false);
  return true;
}

// Leaves the summit button off; CheckTexts switches it on again from the texts.
void zt_UserSupport::End() {
  sending = false;
  if (auto* loading = Loading.get()) loading->SetActive(false);
}

void zt_UserSupport::Send() {
  // The texts are copied before the request, so the callback shows what was sent even if the
  // fields are edited meanwhile.
  const std::string title = Text(TitleInput);
  const std::string content = Text(ContentInput);
  if (title.empty() || content.empty()) return;
  // A line break or "|" would forge records of the staff's list; the service refuses them too.
  if (proto::HasRecordSeparator(title) || proto::HasRecordSeparator(content)) {
    if (zt_LoginPro* login = LoginPro.get()) login->SetLogText("A ticket can't hold '|' or a line break.");
    return;
  }
  if (!Begin()) return;
  const auto& user = *DataBase->LocalUser;
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  zt_Web::Post<zt_UserSupport>(
      settings->GetUrl(URLType::Support),
      proto::SubmitTicketForm(user.NickName, title, content, user.Session, settings->SecretKey), *this,
      [content](zt_UserSupport& self, const platform::HttpResult& result) {
        // Has to come before the Fetch below, whose Begin would refuse while sending is set.
        self.End();
        if (!result.Ok()) return Log().Error(result.error);
        if (!proto::HasMarker(result.body, proto::kMarkerSuccess)) return Log().Warning(result.body);
        if (zt_LoginPro* login = self.LoginPro.get()) login->SetLogText("Summited!");
        SetText(self.MessageText, content);
        SetText(self.ReplyText, kAwaiting);
        SetInteractable(self.CloseButton, false);
        if (auto* reply = self.ReplyWindow.get()) reply->SetActive(true);
        // The ticket's ID comes with the fetch; closing needs it.
        self.Fetch();
      });
}

void zt_UserSupport::Fetch() {
  if (!Begin()) return;
  const auto& user = *DataBase->LocalUser;
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  zt_Web::Post<zt_UserSupport>(
      settings->GetUrl(URLType::Support), proto::FetchTicketForm(user.NickName, user.Session, settings->SecretKey), *this,
      [](zt_UserSupport& self, const platform::HttpResult& result) {
        self.End();
        if (!result.Ok()) return Log().Error(result.error);
        // Only the first line counts; without a line break find gives npos and substr keeps the
        // whole body. The fields are marker, message, reply and ID.
        const auto fields = proto::SplitFields(result.body.substr(0, result.body.find('\n')));
        // An ID exists only when there are at least four fields, so the test of id below also
        // covers the reads of fields 1 and 2.
        const auto id = fields.size() >= 4 ? proto::ParseStrictInt32(fields[3]) : std::nullopt;
        if (fields.empty() || fields[0] != proto::kMarkerReply || !id) return;  // no open ticket
        SetText(self.MessageText, fields[1]);
        SetText(self.ReplyText, fields[2].empty() ? std::string(kAwaiting) : fields[2]);
        // Closing is offered only once staff have answered.
        SetInteractable(self.CloseButton, !fields[2].empty());
        self.PendingReplyID = *id;
        if (auto* reply = self.ReplyWindow.get()) reply->SetActive(true);
      });
}

void zt_UserSupport::CloseTicket() {
  SetInteractable(CloseButton, false);
  if (!Begin()) return;
  const auto& user = *DataBase->LocalUser;
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  zt_Web::Post<zt_UserSupport>(
      settings->GetUrl(URLType::Support),
      proto::CloseTicketForm(user.NickName, PendingReplyID, user.Session, settings->SecretKey), *this,
      [](zt_UserSupport& self, const platform::HttpResult& result) {
        self.End();
        if (!result.Ok()) return Log().Error(result.error);
        if (!proto::HasMarker(result.body, proto::kMarkerSuccess)) return Log().Warning(result.body);
        if (zt_LoginPro* login = self.LoginPro.get()) login->SetLogText("Close ticket!");
        if (auto* reply = self.ReplyWindow.get()) reply->SetActive(false);
      });
}

void zt_UserSupport::Show() {
  ShowWindow = !ShowWindow;
  // A slide still running is stopped first, else two sequences would pull WindowX in opposite
  // directions.
  if (slide_) StopSequence(slide_);
  slide_ = StartSequence(Slide(ShowWindow));
}

platform::Sequence zt_UserSupport::Slide(bool show) {
  while (show ? WindowX > 0.f : WindowX < WindowSize) {
    // With ShowSpeed 100 the panel moves 1000 units a second: at 0.02 s a frame that is 20 units,
    // so 141 takes 8 frames.
    const float step = ShowSpeed * 10.f * device().time().deltaTime;
    WindowX += show ? -step : step;
    co_await platform::WaitFrame{};
  }
  // The last step overshoots, from 1 to -19 in that example, so the position is set to its exact
  // end.
  WindowX = show ? 0.f : WindowSize;
  // Dropping the handle tells Show that no slide is left to stop.
  slide_ = {};
}

// ---- staff desk ------------------------------------------------------------------------------

void zt_SupportTicket::GetInfo(const Ticket& ticket, zt_SupportTicketManager& manager) {
  // The row keeps its own copy because the parsed list it comes from lives only as long as
  // LoadTickets's callback.
  cacheInfo = ticket;
  Manager = manager;
  if (auto* title = TitleText.get()) title->SetText(ticket.Title);
}

void zt_SupportTicket::Select() {
  if (zt_SupportTicketManager* manager = Manager.get()) manager->SelectTicket(*this);
}

std::vector<zt_SupportTicket::Ticket> zt_SupportTicketManager::ParseTickets(const std::string& reply) {
  std::vector<zt_SupportTicket::Ticket> tickets;
  for (const std::string& line : proto::SplitLines(reply)) {
    if (line.size() < 3) continue;
    const auto fields = proto::SplitFields(line);
    if (fields.size() < 5) continue;
    // A record whose ID doesn't parse is dropped: Reply needs the ID to say which ticket it
    // answers.
    const auto id = proto::ParseStrictInt32(fields[3]);
    if (!id) continue;
    // The reply has the ID fourth and the user fifth, while Ticket declares User before ID, so the
    // fields cross over here.
    tickets.push_back({fields[0], fields[1], fields[2], fields[4], *id});
  }
  return tickets;
}

void zt_SupportTicketManager::Start() { LoadTickets(); }

void zt_SupportTicketManager::ClearRows() {
  for (auto& row : Rows)
    if (auto* r = row.get()) r->gameObject().scene().Destroy(r->gameObject());
  Rows.clear();
  // The selected row is among those destroyed, so its texts go too.
  ClearSelection();
}

void zt_SupportTicketManager::ClearSelection() {
  CurrentTicket = {};
  if (auto* input = ReplyInput.get()) input->SetText("");
  SetText(MessageText, "");
  SetText(TitleText, "");
  SetText(NameText, "");
}

void zt_SupportTicketManager::LoadTickets() {
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  zt_DataBase* db = zt_DataBase::Instance();
  if (!settings) return;
  const std::string session = db && db->LocalUser ? db->LocalUser->Session : std::string();
  zt_Web::Post<zt_SupportTicketManager>(
      settings->GetUrl(URLType::Support), proto::ListTicketsForm(session, settings->SecretKey), *this,
      [](zt_SupportTicketManager& self, const platform::HttpResult& result) {
        // A failed load keeps the rows already shown.
        if (!result.Ok()) return Log().Error(result.error);
        // A reload shows the list as it is now, not the earlier rows again.
        self.ClearRows();
        platform::Scene& scene = self.gameObject().scene();
        for (const auto& ticket : ParseTickets(result.body)) {
          platform::GameObject& row =
              scene.CreateObject("Ticket" + std::to_string(ticket.ID), self.TicketsPanel ? &self.TicketsPanel->transform() : nullptr);
          auto& t = row.AddComponent<zt_SupportTicket>();
          t.TitleText = scene.CreateObject("TitleText", &row.transform()).AddComponent<platform::ui::Text>();
          t.GetInfo(ticket, self);
          self.Rows.emplace_back(t);
        }
      });
}

void zt_SupportTicketManager::SelectTicket(zt_SupportTicket& row) {
  CurrentTicket = row;
  SetText(MessageText, row.cacheInfo.Message);
  SetText(TitleText, row.cacheInfo.Title);
  SetText(NameText, row.cacheInfo.User);
  if (auto* input = ReplyInput.get()) input->SetText(row.cacheInfo.Reply.empty() ? "Reply..." : row.cacheInfo.Reply);
}

void zt_SupportTicketManager::Reply() {
  zt_SupportTicket* row = CurrentTicket.get();
  const std::string text = ReplyInput ? ReplyInput->text() : std::string();
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (!row || text.empty() || !settings) return;
  zt_DataBase* db = zt_DataBase::Instance();
  const std::string session = db && db->LocalUser ? db->LocalUser->Session : std::string();
  // Names the row that was answered, since CurrentTicket may point at another by the time the
  // service replies.
  platform::Ref<zt_SupportTicket> answered(*row);
  zt_Web::Post<zt_SupportTicketManager>(
      settings->GetUrl(URLType::Support), proto::AnswerTicketForm(row->cacheInfo.ID, text, session, settings->SecretKey),
      *this, [answered](zt_SupportTicketManager& self, const platform::HttpResult& result) {
        if (!result.Ok()) return Log().Error(result.error);
        if (!proto::HasMarker(result.body, proto::kMarkerSuccess)) return Log().Warning(result.body);
        if (auto* r = answered.get()) {
          // The row leaves Rows while its reference still finds it; after Destroy the comparison
          // may have nothing to match.
          std::erase_if(self.Rows, [r](const platform::Ref<zt_SupportTicket>& x) { return x.get() == r; });
          r->gameObject().scene().Destroy(r->gameObject());
        }
        self.ClearSelection();
      });
}
