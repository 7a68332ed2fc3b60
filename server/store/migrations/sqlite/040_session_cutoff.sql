-- Session tickets and tokens issued before this time (ms since 1970) no longer count: a password
-- reset sets it, so a reset signs out every device.
ALTER TABLE accounts ADD COLUMN sessions_valid_after_ms BIGINT NOT NULL DEFAULT 0;
