-- The wallet: a balance per account, a ledger row for every change, the answers of idempotent
-- requests, once-only claims, and the game account behind a web account and a redemption.
CREATE TABLE wallets (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id),
  balance BIGINT NOT NULL CHECK (balance >= 0),
  updated_at_ms BIGINT NOT NULL
);
CREATE TABLE ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  amount BIGINT NOT NULL,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL,
  balance_after BIGINT NOT NULL CHECK (balance_after >= 0),
  created_at_ms BIGINT NOT NULL
);
CREATE INDEX ledger_account ON ledger(account_id, id);
CREATE TABLE wallet_requests (
  account_id TEXT NOT NULL REFERENCES accounts(id),
  request_key TEXT NOT NULL,
  answer TEXT NOT NULL,
  balance BIGINT NOT NULL,
  created_at_ms BIGINT NOT NULL,
  PRIMARY KEY (account_id, request_key)
);
CREATE TABLE wallet_claims (
  claim_key TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  created_at_ms BIGINT NOT NULL
);
ALTER TABLE redemptions ADD COLUMN account_id TEXT REFERENCES accounts(id);
CREATE UNIQUE INDEX redemptions_one_open ON redemptions(account_id) WHERE status = 'Pending';
ALTER TABLE web_users ADD COLUMN account_id TEXT REFERENCES accounts(id);
CREATE UNIQUE INDEX web_users_account ON web_users(account_id);
