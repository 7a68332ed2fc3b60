-- Accounts, profile data, friends, recovery, web backend users and redemption requests.
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  custom_id_hash TEXT UNIQUE,
  email TEXT UNIQUE,
  password_hash TEXT,
  identity_id TEXT UNIQUE,
  display_name TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE TABLE user_data (
  account_id TEXT NOT NULL REFERENCES accounts(id),
  data_key TEXT NOT NULL,
  value TEXT NOT NULL,
  is_public INTEGER NOT NULL,
  updated_at_ms BIGINT NOT NULL,
  PRIMARY KEY (account_id, data_key)
);
CREATE TABLE friends (
  account_id TEXT NOT NULL REFERENCES accounts(id),
  friend_id TEXT NOT NULL REFERENCES accounts(id),
  created_at BIGINT NOT NULL,
  PRIMARY KEY (account_id, friend_id)
);
CREATE TABLE recovery_tokens (
  token_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  expires_at BIGINT NOT NULL
);
CREATE TABLE web_users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE redemptions (
  id BIGSERIAL PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES web_users(id),
  player_id TEXT NOT NULL,
  player_name TEXT NOT NULL,
  coins BIGINT NOT NULL,
  account_number TEXT NOT NULL,
  account_type TEXT NOT NULL,
  account_title TEXT NOT NULL,
  request_time TEXT NOT NULL,
  status TEXT NOT NULL,
  detail TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  decided_at BIGINT
);
CREATE INDEX redemptions_owner ON redemptions(owner_id);
