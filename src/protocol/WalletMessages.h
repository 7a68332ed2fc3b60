#pragma once
// The wallet operations of the account backend (POST /Client/<operation>, session ticket
// required). Every operation that changes coins takes a client-chosen "RequestId": a retry with
// the same id answers what the first call answered and never pays twice. Every answer carries the
// balance ("Coins") the game's cache takes.
#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/FrameReader.h"
#include "protocol/Limits.h"
#include "protocol/MessageSchema.h"

namespace ludo::protocol::wallet {

inline constexpr std::string_view kSpinFortuneWheel = "SpinFortuneWheel";
inline constexpr std::string_view kBuyPack = "BuyPack";
inline constexpr std::string_view kPurchaseStoreProduct = "PurchaseStoreProduct";
inline constexpr std::string_view kRedeemStoreReceipt = "RedeemStoreReceipt";
inline constexpr std::string_view kGetWebApiToken = "GetWebApiToken";

/// Longest request id a client may choose.
inline constexpr std::size_t kMaxRequestIdLength = 64;

/// SpinFortuneWheel: {"RequestId", "Free"}. A free spin is refused (WrongState) until it is due.
struct SpinRequest {
  std::string requestId;
  bool free = false;
};
LUDO_FIELDS(SpinRequest, Field("RequestId", &Self::requestId, MaxLen{kMaxRequestIdLength}),
            Field("Free", &Self::free, kOptional))
/// {"Sector", "Reward", "Free", "Coins", "FortuneWheelLastFreeTime"}: the reward is paid already.
struct SpinResult {
  int sector = 0;
  std::int64_t reward = 0;
  bool free = false;
  std::int64_t coins = 0;
  std::string lastFreeTime;  ///< ticks, as the profile keeps "FortuneWheelLastFreeTime"
};
LUDO_FIELDS(SpinResult, Field("Sector", &Self::sector, Range{0, 1000}),
            Field("Reward", &Self::reward, Range{0, INT64_MAX}), Field("Free", &Self::free, kOptional),
            Field("Coins", &Self::coins, Range{0, INT64_MAX}),
            Field("FortuneWheelLastFreeTime", &Self::lastFreeTime, MaxLen{32}, kOptional))

/// BuyPack: {"RequestId", "Kind": "Chats"|"Emoji", "Index"}.
struct BuyPackRequest {
  std::string requestId;
  std::string kind;
  int index = 0;
};
LUDO_FIELDS(BuyPackRequest, Field("RequestId", &Self::requestId, MaxLen{kMaxRequestIdLength}),
            Field("Kind", &Self::kind, MaxLen{16}), Field("Index", &Self::index, Range{-1000, 1000}))
/// {"Coins", "Kind", "Packs"}: Packs is the new value of the "Chats" or "Emoji" entry.
struct BuyPackResult {
  std::int64_t coins = 0;
  std::string kind;
  std::string packs;
};
LUDO_FIELDS(BuyPackResult, Field("Coins", &Self::coins, Range{0, INT64_MAX}), Field("Kind", &Self::kind, MaxLen{16}),
            Field("Packs", &Self::packs, MaxLen{kMaxUserDataValueLength}, kOptional))

/// PurchaseStoreProduct (the server's store stand-in, on with `--store-stand-in`): {"ProductId"} ->
/// {"Receipt", "TransactionId", "TestStore"}.
struct PurchaseRequest {
  std::string productId;
};
LUDO_FIELDS(PurchaseRequest, Field("ProductId", &Self::productId, MaxLen{64}))
struct PurchaseResult {
  std::string receipt;
  std::string transactionId;
  /// Always true: the stand-in charges nothing, and the device says so.
  bool testStore = true;
};
LUDO_FIELDS(PurchaseResult, Field("Receipt", &Self::receipt, MaxLen{kMaxTokenLength}),
            Field("TransactionId", &Self::transactionId, MaxLen{64}),
            Field("TestStore", &Self::testStore, kOptional, Fallback{false}))

/// RedeemStoreReceipt: {"Receipt"} -> {"Coins", "Added", "ProductId", "TestStore"}; once per transaction id.
struct RedeemReceiptRequest {
  std::string receipt;
};
LUDO_FIELDS(RedeemReceiptRequest, Field("Receipt", &Self::receipt, MaxLen{kMaxTokenLength}))
struct RedeemReceiptResult {
  std::int64_t coins = 0;
  std::int64_t added = 0;
  std::string productId;
  /// The receipt came from the store stand-in, which charged nothing.
  bool testStore = true;
};
LUDO_FIELDS(RedeemReceiptResult, Field("Coins", &Self::coins, Range{0, INT64_MAX}),
            Field("Added", &Self::added, Range{0, INT64_MAX}),
            Field("ProductId", &Self::productId, MaxLen{64}, kOptional),
            Field("TestStore", &Self::testStore, kOptional, Fallback{false}))

/// GetWebApiToken: {"Name"} -> {"token"}: the web backend's bearer token of the signed-in
/// account's own web account (made on first use).
struct WebTokenRequest {
  std::string name;
};
LUDO_FIELDS(WebTokenRequest, Field("Name", &Self::name, MaxLen{kMaxNameLength}, kOptional))

using protocol::Read;
using protocol::Write;

}  // namespace ludo::protocol::wallet
