-- The node that referees a match, and whether it ended abandoned: a match whose referee died is
-- ended by the server that finds it, and its stakes go back ("stake refund").
ALTER TABLE matches ADD COLUMN referee_node TEXT NOT NULL DEFAULT '';
ALTER TABLE matches ADD COLUMN abandoned INTEGER NOT NULL DEFAULT 0;
CREATE INDEX matches_unfinished ON matches (referee_node) WHERE ended_at_ms = 0;
