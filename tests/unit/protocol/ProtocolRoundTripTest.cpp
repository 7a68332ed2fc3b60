// What one side encodes, the other decodes to the same values.
#include <gtest/gtest.h>

#include <typeinfo>
#include <utility>

#include "MessageSamples.h"
#include "protocol/BackendMessages.h"
#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/WebApiMessages.h"

namespace ludo::protocol {
namespace {

using samples::Sample;
namespace rt = realtime;
namespace be = backend;
namespace web = webapi;

// Encodes messages of the realtime, chat, backend and web backend protocols, decodes the text and
// checks that nothing changed on the way. Event contents are compared by value in this first test.
// For the rest, Fill gives a message its sample values, Sample builds it, and RoundTripEveryKind
// or RoundTripEveryBody walks a protocol's type list, encoding, decoding and encoding again. Two
// equal texts then stand for two equal messages. A last test sends a failure through the backend's
// envelope.
TEST(ProtocolRoundTripTest, EventContentsComeBackAsSent) {
  // The edges of each content type: both ends of the int32_t range, zero, and an empty text, which
  // must stay distinct from no content.
  const std::vector<EventContent> contents = {EventContent::None(),         EventContent::Int(0),
                                              EventContent::Int(INT32_MIN), EventContent::Int(INT32_MAX),
                                              EventContent::Text("6;0"),    EventContent::Text(";D;1A2B"),
                                              EventContent::Text("")};
  for (const EventContent& c : contents) {
    // Code 175, the content, then sender 3; the same content also travels as a request below,
    // because requests and server messages have separate decoders.
    realtime::Event sent{175, c, 3};
    auto back = realtime::DecodeServerMessage(realtime::Encode(realtime::ServerMessage{sent}));
    ASSERT_TRUE(back.ok()) << back.error().message;
    // std::get throws if the text decoded to another kind of message, which fails the test.
    const auto& got = std::get<realtime::Event>(*back);
    EXPECT_EQ(got.content, c);
    EXPECT_EQ(got.sender, 3);
    EXPECT_EQ(got.code, 175);
    realtime::RaiseEvent raise{50, c, true};
    auto req = realtime::DecodeRequest(realtime::Encode(realtime::Request{raise}));
    ASSERT_TRUE(req.ok());
    EXPECT_EQ(std::get<realtime::RaiseEvent>(*req).content, c);
  }
}

// Every message kind of every protocol, walked from the protocols' own lists of kinds (the
// request and server-message variants, the backend's and web backend's body lists). A kind added
// to a list without a sample here does not compile. Each sample fills every member with a value
// other than its default, so a member that one side forgets to write or read shows up as a
// difference between the text sent and the text of what was decoded.

/// Encodes a sample of every kind of `Variant`, decodes it, and checks it comes back as sent.
template <class Variant, class Encode, class Decode>
int RoundTripEveryKind(Encode encode, Decode decode) {
  // Counted when a kind is started, not when it passes, so a failed kind does not also upset the
  // totals checked by the callers.
  int kinds = 0;
  // A lambda returning void, because gtest's ASSERT macros return without a value and the function
  // around it returns int. A failed ASSERT leaves only this kind, and the walk goes on to the
  // next.
  auto one = [&]<class T>(T sample) {
    ++kinds;
    SCOPED_TRACE(std::string(T::kOp));
    const std::string sent = encode(Variant{sample});
    auto back = decode(sent);
    ASSERT_TRUE(back.ok()) << back.error().message << " in " << sent;
    // Checked before the texts are compared, so that two kinds mixed up by the decoder are
    // reported as such.
    ASSERT_TRUE(std::holds_alternative<T>(*back)) << "decoded as another kind: " << sent;
    // Comparing texts works for every kind without asking the message structs for an equality
    // operator.
    EXPECT_EQ(encode(*back), sent);
    const std::string empty = encode(Variant{T{}});
    // A kind without members has the same text for its sample and its default, for example
    // {"op":"ping"} if ping had none, so the check below must skip it. The comparison is exact:
    // such a kind has to encode with no spaces and no further keys.
    if (empty != R"({"op":")" + std::string(T::kOp) + R"("})") {
      EXPECT_NE(empty, sent) << "the sample leaves every member at its default";
    }
  };
  // The index sequence numbers the variant's alternatives from 0, and the comma fold calls the
  // lambda for each in order. The kinds thus come from the variant itself, with no second list to
  // keep in step.
  [&]<std::size_t... I>(std::index_sequence<I...>) { (one(Sample<std::variant_alternative_t<I, Variant>>()), ...); }
  (std::make_index_sequence<std::variant_size_v<Variant>>());
  return kinds;
}

/// The same for bodies without an "op" (backend, web backend).
template <class Tuple, class Encode, class Decode>
void RoundTripEveryBody(Encode encode, Decode decode) {
  auto one = [&]<class T>(T sample) {
    // These bodies have no kOp to show, so the trace falls back on the compiler's name for the
    // type.
    SCOPED_TRACE(typeid(T).name());
    const std::string sent = encode(sample);
    // The text does not say which body it is, so the sample is passed along for its type alone;
    // the decoding lambda deduces T from it and ignores the value.
    auto back = decode(sample, sent);
    ASSERT_TRUE(back.ok()) << back.error().message << " in " << sent;
    EXPECT_EQ(encode(*back), sent);
    // No exception for empty bodies here: a type whose sample equals its default fails.
    EXPECT_NE(encode(T{}), sent) << "the sample leaves every member at its default";
  };
  // The tuple serves only as a list of types; no tuple is ever built.
  [&]<std::size_t... I>(std::index_sequence<I...>) { (one(Sample<std::tuple_element_t<I, Tuple>>()), ...); }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

TEST(ProtocolRoundTripTest, EveryRealtimeMessageKindComesBackAsSent) {
  int requests = RoundTripEveryKind<rt::Request>([](const rt::Request& m) { return rt::Encode(m); },
                                                 [](const std::string& t) { return rt::DecodeRequest(t); });
  int answers = RoundTripEveryKind<rt::ServerMessage>([](const rt::ServerMessage& m) { return rt::Encode(m); },
                                                      [](const std::string& t) { return rt::DecodeServerMessage(t); });
  EXPECT_EQ(requests + answers, 41);  // the kinds the protocol document lists
}

TEST(ProtocolRoundTripTest, EveryChatMessageKindComesBackAsSent) {
  int requests = RoundTripEveryKind<chat::Request>([](const chat::Request& m) { return chat::Encode(m); },
                                                   [](const std::string& t) { return chat::DecodeRequest(t); });
  int answers =
      RoundTripEveryKind<chat::ServerMessage>([](const chat::ServerMessage& m) { return chat::Encode(m); },
                                              [](const std::string& t) { return chat::DecodeServerMessage(t); });
  // 9 requests and 10 server messages.
  EXPECT_EQ(requests + answers, 19);
}

TEST(ProtocolRoundTripTest, EveryBackendAndWebBackendBodyComesBackAsSent) {
  // One generic lambda serves every body type, as EncodeBody picks its work from the argument's
  // type.
  RoundTripEveryBody<be::Bodies>([](const auto& m) { return be::EncodeBody(m); },
                                 []<class T>(const T&, const std::string& t) { return be::DecodeBody<T>(t); });
  RoundTripEveryBody<web::Bodies>([](const auto& m) { return web::EncodeBody(m); },
                                  []<class T>(const T&, const std::string& t) { return web::DecodeBody<T>(t); });
}

TEST(ProtocolRoundTripTest, ABackendFailureEnvelopeKeepsItsCode) {
  // The failure is written as envelope text and read back as an error result. Only its code is
  // compared, not the message.
  auto env = backend::ReadEnvelope(backend::FailureEnvelope({ErrorCode::NotOwner, "no"}));
  ASSERT_FALSE(env.ok());
  EXPECT_EQ(env.error().code, ErrorCode::NotOwner);
}

}  // namespace
}  // namespace ludo::protocol
