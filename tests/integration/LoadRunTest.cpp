// The load tool against a real server: its guests sign in through the backend, keep alive, and
// a refereed room plays real turns; every frame it hears is one the protocol knows.
#include <gtest/gtest.h>

#include "support/ServerFixture.h"
#include "tools/ludo-load/FrameTally.h"
#include "tools/ludo-load/LoadRun.h"

namespace ludo::testing {
namespace {

class LoadRunTest : public ServerFixture {
  void Configure(server::ServerOptions& options) override {
    // The run's guests all come from this machine, as they do for the tool.
    options.limitExemptAddresses = {"127.0.0.1"};
  }
};

TEST_F(LoadRunTest, AShortRunSignsInKeepsAliveAndHearsOnlyFramesTheProtocolKnows) {
  for (bool refereed : {true, false}) {
    SCOPED_TRACE(refereed ? "refereed rooms" : "relay rooms");
    load::LoadOptions o;
    o.port = port();
    o.clients = 8;
    o.rooms = 2;
    o.eventsPerSecond = 40;
    // Longer than the keep-alive's interval (at most 2 s), so every client pings in it.
    o.seconds = 3;
    o.threads = 1;
    o.progressSeconds = 0;
    o.refereed = refereed;
    const load::LoadReport r = load::MeasureLoad(o);
    EXPECT_EQ(r.held, 8);
    EXPECT_EQ(r.signInFailures, 0);
    EXPECT_EQ(r.inRooms, 8);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.unknownFrames, 0);
    EXPECT_EQ(r.malformedFrames, 0);
    EXPECT_GE(r.pongs, 8) << "every client keeps alive";
    EXPECT_GT(r.eventsSent, 0);
    if (refereed) {
      // The server answered roll requests, and the seats moved pawns and handed the turn over
      // with no step the rules refused.
      EXPECT_GT(r.rollsAnswered, 0);
      EXPECT_GE(r.moves, 1);
      EXPECT_GE(r.handOvers, 1);
      EXPECT_EQ(r.mismatches, 0);
      EXPECT_GT(r.answerP50Us, 0);
    } else {
      EXPECT_EQ(r.deliveries, r.deliveriesExpected);
      EXPECT_GT(r.deliveryP50Us, 0);
    }
  }
}

TEST(FrameTallyTest, CountsEachFrameByKindAndTellsAnUnknownKindFromAMalformedFrame) {
  load::FrameTally tally;
  struct Case {
    const char* text;
    bool decodes;
  };
  for (const Case& c : {Case{R"({"op":"pong","t":5})", true}, Case{R"({"op":"pong","t":6})", true},
                        Case{R"({"op":"joinedLobby"})", true}, Case{R"({"op":"teleport"})", false}, Case{"pong", false},
                        Case{R"({"op":"authOk","idleTimeoutMs":"soon"})", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tally.Decode(c.text).has_value(), c.decodes);
  }
  EXPECT_EQ(tally.unknown(), 1);
  EXPECT_EQ(tally.malformed(), 2);
  EXPECT_EQ(tally.total(), 6);
  EXPECT_EQ(tally.Json(), R"({"joinedLobby":1,"pong":2})");
}

}  // namespace
}  // namespace ludo::testing
