-- The application role's password on the server: its PBKDF2-HMAC-SHA256 digest (random salt, the
-- same digest and iteration count as the embedded host database, hex) lives in sys.role_passwords,
-- which only its owner can read. How a session proves it, and what the role then lets it write:
-- 08_access.sql.

CREATE SCHEMA IF NOT EXISTS sys;
CREATE SCHEMA IF NOT EXISTS tavro_ora;

CREATE TABLE IF NOT EXISTS sys.role_passwords (
    role text PRIMARY KEY,
    hash text,
    salt text
);
-- Only the owner reads the digests. Row security without a policy hides every row from anyone else
-- even if a later grant on the whole schema reached the table.
REVOKE ALL ON sys.role_passwords FROM PUBLIC;
ALTER TABLE sys.role_passwords ENABLE ROW LEVEL SECURITY;
