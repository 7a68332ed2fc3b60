-- Records of refereed matches: one row a match, one a seat. Rolls, moves and the seeds are
-- kept as JSON lists in the match row (written once, when the match ends).
CREATE TABLE matches (
  id TEXT PRIMARY KEY,
  room TEXT NOT NULL,
  mode INTEGER NOT NULL,
  table_type INTEGER NOT NULL,
  is_private INTEGER NOT NULL,
  stake BIGINT NOT NULL,
  commitment TEXT NOT NULL,
  server_seed TEXT NOT NULL DEFAULT '',
  client_seeds TEXT NOT NULL DEFAULT '[]',
  rolls TEXT NOT NULL DEFAULT '[]',
  moves TEXT NOT NULL DEFAULT '[]',
  started_at_ms BIGINT NOT NULL,
  ended_at_ms BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX matches_started ON matches (started_at_ms);
CREATE TABLE match_seats (
  match_id TEXT NOT NULL REFERENCES matches(id),
  seat INTEGER NOT NULL,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  is_bot INTEGER NOT NULL,
  place INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (match_id, seat)
);
