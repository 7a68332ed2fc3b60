/*
 * Pays coins for watched videos in two steps. CompleteRewardedVideo signs a confirmation naming
 * the account and a fresh video id; ClaimVideoReward verifies it, checks the owner and pays inside
 * one wallet transaction. That transaction also holds the two limits: a claim on the video id, and
 * a count for the day kept in the account's user data.
 */
#include "server/backend/VideoRewards.h"

#include <boost/json/serialize.hpp>
#include <chrono>

#include "protocol/BackendMessages.h"
#include "protocol/VideoRewardMessages.h"
#include "server/backend/ProfileClock.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace json = boost::json;
namespace vid = protocol::video;
using protocol::ErrorCode;
using protocol::MakeError;

namespace {

constexpr std::int64_t kDayMs = 24 * 3600 * 1000;

/// The day and count of a "VideoRewardsToday" entry; another day's entry counts nothing.
std::int64_t PaidOn(const WalletState& s, std::int64_t day) {
  // The entry reads "day:count". For day 20000, "20000:3" gives 3 and "19999:3" gives 0, so the
  // count starts again each day without a reset. A missing or unreadable entry also counts as 0.
  auto it = s.userData.find(std::string(vid::kVideoRewardsTodayKey));
  if (it == s.userData.end()) return 0;
  const std::string& text = it->second;
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) return 0;
  if (ParseStoredInt(text.substr(0, colon), -1) != day) return 0;
  return ParseStoredInt(text.substr(colon + 1), 0);
}

}  // namespace

VideoRewards::VideoRewards(ServerContext& context, std::function<std::int64_t()> nowMs)
    : context_(context), nowMs_(std::move(nowMs)) {}

std::int64_t VideoRewards::NowMs() const {
  if (nowMs_) return nowMs_();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

WalletApi::Answer VideoRewards::CompleteRewardedVideo(const std::string& self) {
  // The subject names the account and the video's own id: the id is what is paid once.
  std::string view = RandomHex(12);
  // The signer works in seconds, the clock here in milliseconds. Nothing is stored at this point;
  // the signed text alone carries the account and video id to the claim.
  return json::object{{"Confirmation", context_.signer.Issue(TokenKind::VideoReward, self + ":" + view, NowMs() / 1000,
                                                             kConfirmationSeconds)}};
}

WalletApi::Answer VideoRewards::ClaimVideoReward(const std::string& self, const std::string& body) {
  auto object = protocol::ParseJsonObject(body);
  if (!object) return object.error();
  vid::Confirmation req;
  protocol::ObjectReader reader(*object);
  vid::Read(reader, req);
  if (!reader.ok()) return reader.error();
  const std::int64_t now = NowMs();
  auto subject = context_.signer.Verify(TokenKind::VideoReward, req.confirmation, now / 1000);
  if (!subject) {
    if (subject.error().code == ErrorCode::TokenExpired)
      return MakeError(ErrorCode::TokenExpired, "this video's reward was not collected in time; watch another video");
    return MakeError(ErrorCode::InvalidToken, "this reward confirmation was not issued by the ad service");
  }
  // The split is at the last colon because the video id, written as hex, holds none.
  std::size_t colon = subject->rfind(':');
  if (colon == std::string::npos) return MakeError(ErrorCode::InvalidToken, "this reward confirmation is unreadable");
  std::string viewer = subject->substr(0, colon), view = subject->substr(colon + 1);
  if (viewer != self) return MakeError(ErrorCode::NotOwner, "this video was watched on another account");
  // Days are whole UTC days since 1970, and the day of the claim counts, not the day the video was
  // watched.
  const std::int64_t day = now / kDayMs;
  const std::int64_t cap = context_.settings.videoRewardsPerDay;
  auto result = context_.store.ApplyWalletChange(self, "", [&](const WalletState& s) -> Result<WalletChange> {
    // The count is read from the state the transaction hands in, not beforehand, so the check and
    // the new count rest on the same data.
    std::int64_t paid = PaidOn(s, day);
    if (paid >= cap)
      return MakeError(ErrorCode::LimitExceeded, "You watched today's " + std::to_string(cap) +
                                                     " videos for coins. Come back tomorrow for more.");
    WalletChange c;
    // The claim is what stops a second payment of the same video; the store reports a repeat as
    // AlreadyDone, which is reworded below.
    c.claims.push_back("video:" + view);
    c.deltas.push_back({vid::kRewardForVideoAd, std::string(ledger::kVideoReward), "video " + view});
    c.userData[std::string(vid::kVideoRewardsTodayKey)] = std::to_string(day) + ":" + std::to_string(paid + 1);
    json::object out;
    // The answer is worked out from the old state: with a cap of 10 and 3 paid before, this is the
    // 4th video and 6 are left.
    vid::Write(out, vid::ClaimResult{s.balance + vid::kRewardForVideoAd, vid::kRewardForVideoAd, cap - paid - 1});
    c.answer = json::serialize(out);
    return c;
  });
  if (!result) {
    if (result.error().code == ErrorCode::AlreadyDone)
      return MakeError(ErrorCode::AlreadyDone, "this video's reward was paid already");
    return result.error();
  }
  LogInfo("video reward paid to account " + self);
  auto answer = protocol::ParseJsonObject(result->answer);
  if (!answer) return MakeError(ErrorCode::Internal, "stored answer unreadable");
  return *answer;
}

}  // namespace ludo::server
