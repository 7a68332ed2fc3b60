#include "server/context/SessionRevocations.h"

#include <vector>

namespace ludo::server {

bool SessionRevocations::Raise(const std::string& account, std::int64_t cutoffMs) const {
  std::lock_guard lock(mutex_);
  std::int64_t& c = cutoffs_[account];
  if (cutoffMs <= c) return false;
  c = cutoffMs;
  return true;
}

protocol::Result<protocol::Done> SessionRevocations::Load() {
  auto list = store_.ListSessionCutoffs();
  if (!list) return list.error();
  std::vector<std::string> raised;
  for (const auto& [account, cutoff] : *list)
    if (Raise(account, cutoff)) raised.push_back(account);
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(mutex_);
    listener = onEnded_;
  }
  if (listener)
    for (const auto& account : raised) listener(account);
  return protocol::Done{};
}

void SessionRevocations::OnEndedHere(std::function<void(const std::string& account, std::int64_t cutoffMs)> listener) {
  std::lock_guard lock(mutex_);
  onEndedHere_ = std::move(listener);
}

void SessionRevocations::EndedElsewhere(const std::string& account, std::int64_t cutoffMs) {
  Raise(account, cutoffMs);
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(mutex_);
    listener = onEnded_;
  }
  // Even when the cutoff was known already: a connection signed in since must end too.
  if (listener) listener(account);
}

void SessionRevocations::OnEnded(std::function<void(const std::string& account)> listener) {
  std::lock_guard lock(mutex_);
  onEnded_ = std::move(listener);
}

protocol::Result<protocol::Done> SessionRevocations::EndSessionsBefore(const std::string& account,
                                                                       std::int64_t cutoffMs) {
  // In memory first: from this moment no service takes an old token, even if the write fails.
  Raise(account, cutoffMs);
  std::function<void(const std::string&)> listener;
  std::function<void(const std::string&, std::int64_t)> here;
  {
    std::lock_guard lock(mutex_);
    listener = onEnded_;
    here = onEndedHere_;
  }
  auto stored = store_.EndSessionsBefore(account, cutoffMs);
  // Connections already signed in with an ended token end too, here and on the other nodes.
  if (listener) listener(account);
  if (stored && here) here(account, cutoffMs);
  return stored;
}

protocol::Result<protocol::Done> SessionRevocations::Refresh(const std::string& account) const {
  auto stored = store_.SessionCutoff(account);
  if (!stored) return stored.error();
  if (*stored > 0) {
    std::lock_guard lock(mutex_);
    std::int64_t& c = cutoffs_[account];
    if (*stored > c) c = *stored;
  }
  return protocol::Done{};
}

bool SessionRevocations::Ended(const std::string& account, std::int64_t issuedMs) const {
  std::lock_guard lock(mutex_);
  auto it = cutoffs_.find(account);
  // A token of the very millisecond of the reset may have been signed with the old password.
  return it != cutoffs_.end() && issuedMs <= it->second;
}

protocol::Result<std::string> SessionRevocations::Check(const TokenSigner& signer, TokenKind kind,
                                                        std::string_view token, std::int64_t nowUnix) const {
  auto v = signer.VerifyIssued(kind, token, nowUnix);
  if (!v) return v.error();
  // A ticket comes with an HTTP request that runs on a worker and reads the store anyway: it sees a
  // reset made through another node at once. Realtime and chat tokens are checked on the services'
  // own threads, under their locks, against this server's copy only.
  if (kind == TokenKind::SessionTicket)
    if (auto fresh = Refresh(v->subject); !fresh) return fresh.error();
  if (Ended(v->subject, v->issuedMs))
    return protocol::MakeError(protocol::ErrorCode::TokenExpired,
                               "signed out by a password reset: sign in again with the new password");
  return std::move(v->subject);
}

}  // namespace ludo::server
