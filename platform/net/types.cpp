/*
 * Gives client states, disconnect causes and error codes a fixed text. The switches have no
 * default label, so a compiler can warn when a new enumerator is left out. The results are string
 * literals: they live as long as the program and must not be freed.
 */
#include "platform/net/types.h"

namespace platform::net {

const char* ToString(ClientState state) {
  switch (state) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::ConnectedToMaster: return "ConnectedToMaster";
    case ClientState::JoiningLobby: return "JoiningLobby";
    case ClientState::InLobby: return "InLobby";
    case ClientState::Joining: return "Joining";
    case ClientState::Joined: return "Joined";
    case ClientState::Leaving: return "Leaving";
    case ClientState::Disconnecting: return "Disconnecting";
  }
  // Reached only by a number that names no enumerator, such as 200 cast to ClientState.
  return "Unknown";
}

const char* ToString(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    // The text is longer than the enumerator's name here and for ByServerLogic, so the two are not
    // interchangeable in a search.
    case DisconnectCause::ByClientLogic: return "DisconnectByClientLogic";
    case DisconnectCause::ConnectionLost: return "ConnectionLost";
    case DisconnectCause::ByServerLogic: return "DisconnectByServerLogic";
  }
  return "Unknown";
}

const char* ToString(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok: return "Ok";
    case ErrorCode::RoomFull: return "RoomFull";
    case ErrorCode::RoomClosed: return "RoomClosed";
    case ErrorCode::RoomNotFound: return "RoomNotFound";
    case ErrorCode::RoomNameTaken: return "RoomNameTaken";
    case ErrorCode::NoMatchingRoom: return "NoMatchingRoom";
    case ErrorCode::NotAllowed: return "NotAllowed";
    case ErrorCode::InvalidRequest: return "InvalidRequest";
    case ErrorCode::ViewIdInUse: return "ViewIdInUse";
    case ErrorCode::ViewNotFound: return "ViewNotFound";
  }
  // ErrorCode has a 32-bit base, so a cast can hold a code like 99, which ends here.
  return "Unknown";
}

}  // namespace platform::net
