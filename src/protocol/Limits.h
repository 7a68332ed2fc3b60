#pragma once
// Every size and count limit of the wire protocol, in one place. Servers enforce them; clients
// may check them first to give a clearer message.
#include <cstddef>
#include <cstdint>

namespace ludo::protocol {

/// Largest WebSocket frame or HTTP body the server reads; a larger one closes the connection.
inline constexpr std::size_t kMaxFrameBytes = 16 * 1024;
/// Deepest nesting of JSON objects and arrays in one message.
inline constexpr int kMaxJsonDepth = 8;
/// Longest text content of a room event.
inline constexpr std::size_t kMaxEventTextLength = 2048;
/// Players (active and inactive) in one room.
inline constexpr int kMaxPlayersPerRoom = 4;
/// Custom properties of one room.
inline constexpr std::size_t kMaxRoomProperties = 16;
/// Length of a room property key.
inline constexpr std::size_t kMaxPropertyKeyLength = 32;
/// Length of a text room property value (the bot-move script is the longest in use).
inline constexpr std::size_t kMaxPropertyTextLength = 4096;
/// Length of a room name (private rooms use eight digits).
inline constexpr std::size_t kMaxRoomNameLength = 64;
/// Length of an account id, nickname, chat user id or friend id.
inline constexpr std::size_t kMaxIdLength = 64;
/// Length of a signed token as sent by a client.
inline constexpr std::size_t kMaxTokenLength = 512;
/// A node's "HOST:PORT" in a cluster.
inline constexpr std::size_t kMaxAddressLength = 300;
/// Length of a chat channel name.
inline constexpr std::size_t kMaxChannelNameLength = 64;
/// Channels one chat connection may subscribe to.
inline constexpr std::size_t kMaxChannelsPerUser = 8;
/// Length of a private or channel chat message.
inline constexpr std::size_t kMaxChatMessageLength = 1024;
/// Friends one chat connection may register for status updates, and friends per account.
inline constexpr std::size_t kMaxFriends = 500;
/// Entries written by one user-data update, and entries stored per account.
inline constexpr std::size_t kMaxUserDataKeysPerWrite = 32;
inline constexpr std::size_t kMaxUserDataKeys = 64;
/// Length of a user-data key and value.
inline constexpr std::size_t kMaxUserDataKeyLength = 64;
inline constexpr std::size_t kMaxUserDataValueLength = 4096;
/// Length of a display name, player name or e-mail address.
inline constexpr std::size_t kMaxNameLength = 100;
inline constexpr std::size_t kMaxEmailLength = 254;
/// Password length bounds accepted by registration and sign-in.
inline constexpr std::size_t kMinPasswordLength = 6;
inline constexpr std::size_t kMaxPasswordLength = 128;
/// Length of a guest custom id.
inline constexpr std::size_t kMaxCustomIdLength = 100;
/// Outgoing messages queued for one slow connection before it is dropped.
inline constexpr std::size_t kMaxQueuedMessages = 4096;
inline constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;
/// Smallest coin amount a redemption request may ask for.
inline constexpr int kMinRedeemCoins = 2000;
/// Length of a wallet account number and title.
inline constexpr std::size_t kMaxAccountFieldLength = 64;

}  // namespace ludo::protocol
