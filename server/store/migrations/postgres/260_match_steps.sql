-- The whole match as the referee applied it, so that a player can have it checked: the seat that
-- took the first turn and every step (roll, move, hand-over, finish, departure) in order.
ALTER TABLE matches ADD COLUMN first_seat INTEGER NOT NULL DEFAULT 0;
ALTER TABLE matches ADD COLUMN steps TEXT NOT NULL DEFAULT '[]';
