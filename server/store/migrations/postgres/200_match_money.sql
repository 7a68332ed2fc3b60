-- A match's money is one state machine: seated (every human seat's stake held) -> settled (the
-- prizes paid by the places) or -> refunded (every held stake back). Each seat keeps what its
-- stake holds; a seat refused before the first turn holds nothing. A node's fence is the lowest
-- epoch of its lease still allowed to seat or settle a match.
ALTER TABLE matches ADD COLUMN money_state TEXT NOT NULL DEFAULT 'seated';
ALTER TABLE matches ADD COLUMN epoch BIGINT NOT NULL DEFAULT 0;
UPDATE matches SET money_state = CASE WHEN abandoned = 1 THEN 'refunded' WHEN ended_at_ms > 0 THEN 'settled'
  ELSE 'seated' END;
ALTER TABLE match_seats ADD COLUMN held BIGINT NOT NULL DEFAULT 0;
ALTER TABLE match_seats ADD COLUMN refused INTEGER NOT NULL DEFAULT 0;
-- Records from before the hold: a seat held what its stake rows took.
UPDATE match_seats SET held = COALESCE((SELECT -SUM(l.amount) FROM ledger l WHERE l.account_id = match_seats.user_id
  AND l.reason = 'stake' AND l.reference = 'match ' || match_seats.match_id), 0) WHERE is_bot = 0;
CREATE INDEX matches_seated ON matches (referee_node) WHERE money_state = 'seated';
CREATE TABLE node_fences (
  node TEXT PRIMARY KEY,
  min_epoch BIGINT NOT NULL
);
