/*
 * Turns a watched video into coins in two steps: ConfirmReward obtains a confirmation text, and
 * ClaimVideoReward sends it back to be paid.
 */
#include "protocol/VideoRewardMessages.h"
#include "services/net/BackendClient.h"

namespace services::net {

namespace vid = ludo::protocol::video;

void BackendClient::ConfirmReward(std::function<void(const std::string& confirmation)> ok,
                                  std::function<void(const std::string& message)> fail) {
  // Not retried: a lost answer loses one confirmation, never pays twice.
  Call(
      vid::kCompleteRewardedVideo, "{}",
      [ok, fail](const std::string& data) {
        auto object = ludo::protocol::ParseJsonObject(data);
        vid::Confirmation c;
        if (object) {
          ludo::protocol::ObjectReader reader(*object);
          vid::Read(reader, c);
          // Returning here keeps `ok` and `fail` exclusive; an answer that is no JSON object and
          // one with unreadable fields both fall through to the same failure.
          if (reader.ok()) return ok(c.confirmation);
        }
        fail("the ad service's answer could not be read");
      },
      [fail](const BackendError& e) { fail(e.message); });
}

void BackendClient::ClaimVideoReward(const std::string& confirmation, Paid ok, Refused fail) {
  boost::json::object body;
  vid::Write(body, vid::Confirmation{confirmation});
  WalletCall(
      vid::kClaimVideoReward, body,
      [](const boost::json::object& data, services::WalletOutcome& out) {
        ludo::protocol::ObjectReader reader(data);
        vid::ClaimResult r;
        vid::Read(reader, r);
        // Checked before `out` is touched, so an unreadable answer leaves no half-filled outcome.
        if (!reader.ok()) return false;
        out.reward = r.reward;
        // Outcome values are text: 150 coins become "150".
        out.values["Coins"] = std::to_string(r.coins);
        return true;
      },
      [ok](const services::WalletOutcome& out) { ok(out.values); }, std::move(fail));
}

}  // namespace services::net
