#pragma once
// Forms of the administration, ranking, support-ticket and friend requests. Every request that
// changes something or reveals private data carries the signed-in account's session after the
// other fields; the staff ones need a staff account's session.
#include "protocol/requests.h"

#include <cstdint>
#include <string_view>

namespace protocol {

// Answers that are not success markers but carry data a client shows.
// The ranking's answer when no account is ranked: exactly this text, never a part of a line.
inline constexpr std::string_view kRankingEmpty = "009";
// The sign-in of a banned account with the right password: "banned|REASON|BY".
inline constexpr std::string_view kSignInBanned = "banned";

// The most friends an account keeps.
inline constexpr int kMaxFriends = 25;
// Ranking sizes a client may ask for; others are brought into this range.
inline constexpr std::int64_t kRankingMin = 1;
inline constexpr std::int64_t kRankingMax = 100;

// zt_Ban: a staff ban (type 1), an unban (type 2), a status change (type 3). The "hash" is the
// target's signature, which anyone holding the game can make; the session decides.
Form StaffBanForm(std::string_view target_login, std::string_view reason, std::string_view target_ip,
                  std::string_view session, std::string_view key);
Form UnbanForm(std::string_view target_login, std::string_view session, std::string_view key);
Form ChangeStatusForm(std::string_view target_login, int status, std::string_view session, std::string_view key);

// zt_RequestUser: an account's record (type 2) and the service's figures (type 3), for staff.
Form LookUpUserForm(std::string_view login, std::string_view session);
Form ServiceStatisticsForm(std::string_view session);

// zt_Ranking: the best `top` players; public, no session.
Form RankingForm(std::int64_t top);

// zt_Support, the player's side (types 1, 2 and 5) and the staff desk (types 3 and 4). The ticket's
// author is the session's account, never the nick the form names.
Form SubmitTicketForm(std::string_view nick, std::string_view title, std::string_view content,
                      std::string_view session, std::string_view key);
Form FetchTicketForm(std::string_view nick, std::string_view session, std::string_view key);
Form CloseTicketForm(std::string_view nick, std::int64_t id, std::string_view session, std::string_view key);
Form ListTicketsForm(std::string_view session, std::string_view key);
Form AnswerTicketForm(std::int64_t id, std::string_view reply, std::string_view session, std::string_view key);

// zt_DataBase typ 5: one friend added or removed; the answer is "save|REVISION|names".
enum class FriendChange { Add, Remove };
Form FriendChangeForm(std::string_view login, std::string_view friend_name, FriendChange change,
                      std::string_view session, std::string_view key);

}  // namespace protocol
