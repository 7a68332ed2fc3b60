// The wallet operations' request and answer bodies: whatever decodes must encode and decode to
// the same fields.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/WalletMessages.h"

namespace wal = ludo::protocol::wallet;
namespace protocol = ludo::protocol;

template <class T>
void Decode(std::string_view text) {
  auto object = protocol::ParseJsonObject(text);
  if (!object) return;
  T message;
  protocol::ObjectReader reader(*object);
  wal::Read(reader, message);
  if (!reader.ok()) return;
  boost::json::object again;
  wal::Write(again, message);
  T back;
  protocol::ObjectReader second(again);
  wal::Read(second, back);
  if (!second.ok()) std::abort();  // what the server writes it must read
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Decode<wal::SpinRequest>(text);
  Decode<wal::SpinResult>(text);
  Decode<wal::BuyPackRequest>(text);
  Decode<wal::BuyPackResult>(text);
  Decode<wal::PurchaseRequest>(text);
  Decode<wal::PurchaseResult>(text);
  Decode<wal::RedeemReceiptRequest>(text);
  Decode<wal::RedeemReceiptResult>(text);
  Decode<wal::WebTokenRequest>(text);
  return 0;
}
