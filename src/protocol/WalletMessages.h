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
/// {"Sector", "Reward", "Free", "Coins", "FortuneWheelLastFreeTime"}: the reward is paid already.
struct SpinResult {
  int sector = 0;
  std::int64_t reward = 0;
  bool free = false;
  std::int64_t coins = 0;
  std::string lastFreeTime;  ///< ticks, as the profile keeps "FortuneWheelLastFreeTime"
};

/// BuyPack: {"RequestId", "Kind": "Chats"|"Emoji", "Index"}.
struct BuyPackRequest {
  std::string requestId;
  std::string kind;
  int index = 0;
};
/// {"Coins", "Kind", "Packs"}: Packs is the new value of the "Chats" or "Emoji" entry.
struct BuyPackResult {
  std::int64_t coins = 0;
  std::string kind;
  std::string packs;
};

/// PurchaseStoreProduct (the server's store stand-in, on with `--store-stand-in`): {"ProductId"} ->
/// {"Receipt", "TransactionId", "TestStore"}.
struct PurchaseRequest {
  std::string productId;
};
struct PurchaseResult {
  std::string receipt;
  std::string transactionId;
  /// Always true: the stand-in charges nothing, and the device says so.
  bool testStore = true;
};

/// RedeemStoreReceipt: {"Receipt"} -> {"Coins", "Added", "ProductId", "TestStore"}; once per transaction id.
struct RedeemReceiptRequest {
  std::string receipt;
};
struct RedeemReceiptResult {
  std::int64_t coins = 0;
  std::int64_t added = 0;
  std::string productId;
  /// The receipt came from the store stand-in, which charged nothing.
  bool testStore = true;
};

/// GetWebApiToken: {"Name"} -> {"token"}: the web backend's bearer token of the signed-in
/// account's own web account (made on first use).
struct WebTokenRequest {
  std::string name;
};

inline void Read(ObjectReader& r, SpinRequest& m) {
  m.requestId = r.String("RequestId", kMaxRequestIdLength);
  m.free = r.Bool("Free", false, false);
}
inline void Write(boost::json::object& o, const SpinRequest& m) {
  o["RequestId"] = m.requestId;
  o["Free"] = m.free;
}
inline void Read(ObjectReader& r, SpinResult& m) {
  m.sector = static_cast<int>(r.Int("Sector", 0, 1000));
  m.reward = r.Int("Reward", 0, INT64_MAX);
  m.free = r.Bool("Free", false, false);
  m.coins = r.Int("Coins", 0, INT64_MAX);
  m.lastFreeTime = r.String("FortuneWheelLastFreeTime", 32, false);
}
inline void Write(boost::json::object& o, const SpinResult& m) {
  o["Sector"] = m.sector;
  o["Reward"] = m.reward;
  o["Free"] = m.free;
  o["Coins"] = m.coins;
  o["FortuneWheelLastFreeTime"] = m.lastFreeTime;
}
inline void Read(ObjectReader& r, BuyPackRequest& m) {
  m.requestId = r.String("RequestId", kMaxRequestIdLength);
  m.kind = r.String("Kind", 16);
  m.index = static_cast<int>(r.Int("Index", -1000, 1000));
}
inline void Write(boost::json::object& o, const BuyPackRequest& m) {
  o["RequestId"] = m.requestId;
  o["Kind"] = m.kind;
  o["Index"] = m.index;
}
inline void Read(ObjectReader& r, BuyPackResult& m) {
  m.coins = r.Int("Coins", 0, INT64_MAX);
  m.kind = r.String("Kind", 16);
  m.packs = r.String("Packs", kMaxUserDataValueLength, false);
}
inline void Write(boost::json::object& o, const BuyPackResult& m) {
  o["Coins"] = m.coins;
  o["Kind"] = m.kind;
  o["Packs"] = m.packs;
}
inline void Read(ObjectReader& r, PurchaseRequest& m) { m.productId = r.String("ProductId", 64); }
inline void Write(boost::json::object& o, const PurchaseRequest& m) { o["ProductId"] = m.productId; }
inline void Read(ObjectReader& r, PurchaseResult& m) {
  m.receipt = r.String("Receipt", kMaxTokenLength);
  m.transactionId = r.String("TransactionId", 64);
  m.testStore = r.Bool("TestStore", false, false);
}
inline void Write(boost::json::object& o, const PurchaseResult& m) {
  o["Receipt"] = m.receipt;
  o["TransactionId"] = m.transactionId;
  o["TestStore"] = m.testStore;
}
inline void Read(ObjectReader& r, RedeemReceiptRequest& m) { m.receipt = r.String("Receipt", kMaxTokenLength); }
inline void Write(boost::json::object& o, const RedeemReceiptRequest& m) { o["Receipt"] = m.receipt; }
inline void Read(ObjectReader& r, RedeemReceiptResult& m) {
  m.coins = r.Int("Coins", 0, INT64_MAX);
  m.added = r.Int("Added", 0, INT64_MAX);
  m.productId = r.String("ProductId", 64, false);
  m.testStore = r.Bool("TestStore", false, false);
}
inline void Write(boost::json::object& o, const RedeemReceiptResult& m) {
  o["Coins"] = m.coins;
  o["Added"] = m.added;
  o["ProductId"] = m.productId;
  o["TestStore"] = m.testStore;
}
inline void Read(ObjectReader& r, WebTokenRequest& m) { m.name = r.String("Name", kMaxNameLength, false); }
inline void Write(boost::json::object& o, const WebTokenRequest& m) { o["Name"] = m.name; }

}  // namespace ludo::protocol::wallet
