// What one relayed event costs the server outside the sockets: decode the raise, encode the
// event once for all receivers; and what checking a token costs at connect time.
#include <benchmark/benchmark.h>

#include "protocol/RealtimeMessages.h"
#include "server/core/Crypto.h"
#include "server/core/TokenSigner.h"

namespace {

namespace rt = ludo::protocol::realtime;

void BM_DecodeRaise(benchmark::State& state) {
  std::string text = R"({"op":"raise","code":51,"ct":"text","v":"3;1;5","reliable":true})";
  for (auto _ : state) {
    auto r = rt::DecodeRequest(text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecodeRaise);

void BM_EncodeEvent(benchmark::State& state) {
  rt::Event e{51, ludo::protocol::EventContent::Text("3;1;5"), 2};
  for (auto _ : state) {
    auto s = rt::Encode(rt::ServerMessage{e});
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_EncodeEvent);

void BM_VerifyToken(benchmark::State& state) {
  ludo::server::InitCrypto();
  ludo::server::TokenSigner signer("bench-secret-0123456789");
  std::string t = signer.Issue(ludo::server::TokenKind::Realtime, "ABCDEF0123456789", 1000, 3600);
  for (auto _ : state) {
    auto r = signer.Verify(ludo::server::TokenKind::Realtime, t, 1001);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_VerifyToken);

void BM_HashPassword(benchmark::State& state) {
  ludo::server::InitCrypto();
  for (auto _ : state) {
    auto h = ludo::server::HashPassword("secret6");
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
