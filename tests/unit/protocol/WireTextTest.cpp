// The texts on the wire stay what released devices and servers send: every kind's sample, and
// every kind left at its defaults, encodes to the text kept in wire-texts.txt and decodes from it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "MessageSamples.h"

namespace ludo::protocol {
namespace {

using samples::Sample;

/// How one kind encodes a value and re-encodes what it decodes from a text.
struct Kind {
  std::string encoded;
  bool sample = true;  ///< false: the kind at its defaults, which a reader may refuse (an empty id)
  std::function<Result<std::string>(const std::string&)> reencode;
};

template <class T, class Encode, class Decode>
void AddKind(std::map<std::string, Kind>& kinds, const std::string& name, Encode encode, Decode decode) {
  auto reencode = [encode, decode](const std::string& text) -> Result<std::string> {
    auto back = decode(text);
    if (!back.ok()) return back.error();
    return encode(*back);
  };
  kinds[name] = {encode(Sample<T>()), true, reencode};
  kinds[name + " (defaults)"] = {encode(T{}), false, reencode};
}

template <class Variant, class Encode, class Decode>
void AddVariant(std::map<std::string, Kind>& kinds, const std::string& protocol, Encode encode, Decode decode) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (AddKind<std::variant_alternative_t<I, Variant>>(
         kinds, protocol + "." + std::string(std::variant_alternative_t<I, Variant>::kOp),
         [encode](const auto& m) { return encode(Variant{m}); }, decode),
     ...);
  }
  (std::make_index_sequence<std::variant_size_v<Variant>>());
}

template <class T>
void AddBody(std::map<std::string, Kind>& kinds, const std::string& name) {
  AddKind<T>(
      kinds, name, [](const T& m) { return backend::EncodeBody(m); },
      [](const std::string& t) { return backend::DecodeBody<T>(t); });
}

std::map<std::string, Kind> EveryKind() {
  std::map<std::string, Kind> kinds;
  AddVariant<realtime::Request>(
      kinds, "realtime", [](const realtime::Request& m) { return realtime::Encode(m); },
      [](const std::string& t) { return realtime::DecodeRequest(t); });
  AddVariant<realtime::ServerMessage>(
      kinds, "realtime", [](const realtime::ServerMessage& m) { return realtime::Encode(m); },
      [](const std::string& t) { return realtime::DecodeServerMessage(t); });
  AddVariant<chat::Request>(
      kinds, "chat", [](const chat::Request& m) { return chat::Encode(m); },
      [](const std::string& t) { return chat::DecodeRequest(t); });
  AddVariant<chat::ServerMessage>(
      kinds, "chat", [](const chat::ServerMessage& m) { return chat::Encode(m); },
      [](const std::string& t) { return chat::DecodeServerMessage(t); });
#define LUDO_ADD_BACKEND(T) AddBody<backend::T>(kinds, "backend." #T);
  LUDO_BACKEND_BODIES(LUDO_ADD_BACKEND)
#undef LUDO_ADD_BACKEND
#define LUDO_ADD_WEBAPI(T)                                                           \
  AddKind<webapi::T>(                                                                \
      kinds, "webapi." #T, [](const webapi::T& m) { return webapi::EncodeBody(m); }, \
      [](const std::string& t) { return webapi::DecodeBody<webapi::T>(t); });
  LUDO_WEBAPI_BODIES(LUDO_ADD_WEBAPI)
#undef LUDO_ADD_WEBAPI
  AddBody<wallet::SpinRequest>(kinds, "wallet.SpinRequest");
  AddBody<wallet::SpinResult>(kinds, "wallet.SpinResult");
  AddBody<wallet::BuyPackRequest>(kinds, "wallet.BuyPackRequest");
  AddBody<wallet::BuyPackResult>(kinds, "wallet.BuyPackResult");
  AddBody<wallet::PurchaseRequest>(kinds, "wallet.PurchaseRequest");
  AddBody<wallet::PurchaseResult>(kinds, "wallet.PurchaseResult");
  AddBody<wallet::RedeemReceiptRequest>(kinds, "wallet.RedeemReceiptRequest");
  AddBody<wallet::RedeemReceiptResult>(kinds, "wallet.RedeemReceiptResult");
  AddBody<wallet::WebTokenRequest>(kinds, "wallet.WebTokenRequest");
  AddBody<video::Confirmation>(kinds, "video.Confirmation");
  AddBody<video::ClaimResult>(kinds, "video.ClaimResult");
  return kinds;
}

/// The kept texts: one "name<TAB>text" a line.
std::map<std::string, std::string> KeptTexts() {
  std::map<std::string, std::string> kept;
  std::ifstream in(LUDO_WIRE_TEXTS);
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab != std::string::npos) kept[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return kept;
}

TEST(WireTextTest, EveryKindWritesAndReadsTheKeptText) {
  const auto kept = KeptTexts();
  ASSERT_FALSE(kept.empty()) << "no texts in " << LUDO_WIRE_TEXTS;
  const auto kinds = EveryKind();
  for (const auto& [name, kind] : kinds) {
    auto it = kept.find(name);
    if (it == kept.end()) {
      ADD_FAILURE() << "no kept text for a kind; add this line to wire-texts.txt:\n" << name << "\t" << kind.encoded;
      continue;
    }
    EXPECT_EQ(kind.encoded, it->second) << name;
    auto back = kind.reencode(it->second);
    if (back.ok())
      EXPECT_EQ(*back, it->second) << name;
    else
      EXPECT_FALSE(kind.sample) << name << ": " << back.error().message;
  }
  for (const auto& [name, text] : kept) EXPECT_TRUE(kinds.contains(name)) << "a kept text of no kind: " << name;
}

}  // namespace
}  // namespace ludo::protocol
