-- SET ROLE role IDENTIFIED BY password on the server.
--
-- PostgreSQL keeps no password for a role that cannot log in: SET ROLE only asks that the session
-- user be a member of the role. The password of an application role is therefore ours: its
-- PBKDF2-HMAC-SHA256 digest (random salt, the same digest and iteration count as the embedded host
-- database, hex) lives in sys.role_passwords, which only its owner can read. The translation turns
-- SET ROLE ... IDENTIFIED BY into SELECT ora_set_role('ROLE', 'password'); the data layer runs
-- SET ROLE "ROLE" itself only once this function has returned true.
--
-- What the check protects: a member who works through the data layer (the module, the host program,
-- the SQL console) gets the role's privileges only with its password, and nobody can read the digests.
-- What it does not protect: PostgreSQL itself never asks for the password, so a member of the role
-- who connects with another client (psql, a driver) can run SET ROLE without it. Only make members
-- of a role the users who may hold its privileges; the membership (NOINHERIT) is the real boundary,
-- the password is a second factor for the module's own connections.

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

-- PBKDF2-HMAC-SHA256 with one block (a 32-byte digest), as the embedded host database computes it.
CREATE OR REPLACE FUNCTION sys.pbkdf2_sha256(password bytea, salt bytea, iterations integer)
RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    key bytea := password;
    inner_key bytea;
    outer_key bytea;
    u bytea;
    t bit(256);
    hex text := '';
BEGIN
    IF length(key) > 64 THEN
        key := sha256(key);
    END IF;
    key := key || decode(repeat('00', 64 - length(key)), 'hex');
    inner_key := key;
    outer_key := key;
    FOR i IN 0..63 LOOP
        inner_key := set_byte(inner_key, i, get_byte(key, i) # 54);  -- 0x36
        outer_key := set_byte(outer_key, i, get_byte(key, i) # 92);  -- 0x5c
    END LOOP;
    u := sha256(outer_key || sha256(inner_key || salt || '\x00000001'::bytea));
    t := ('x' || encode(u, 'hex'))::bit(256);
    FOR i IN 2..iterations LOOP
        u := sha256(outer_key || sha256(inner_key || u));
        t := t # ('x' || encode(u, 'hex'))::bit(256);
    END LOOP;
    FOR i IN 0..3 LOOP
        hex := hex || lpad(to_hex(substring(t FROM i * 64 + 1 FOR 64)::bigint), 16, '0');
    END LOOP;
    RETURN decode(hex, 'hex');
END
$$;
REVOKE ALL ON FUNCTION sys.pbkdf2_sha256(bytea, bytea, integer) FROM PUBLIC;

-- Whether a password gives the digest kept for it (hex digest and salt); compared in constant time.
CREATE OR REPLACE FUNCTION sys.password_matches(password text, hash text, salt text)
RETURNS boolean
LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    kIterations CONSTANT integer := 20000;  -- kPasswordIterations of the embedded host database
    actual bytea := sys.pbkdf2_sha256(convert_to(coalesce(password, ''), 'UTF8'),
                                      decode(coalesce(salt, ''), 'hex'), kIterations);
    expected bytea := decode(coalesce(hash, ''), 'hex');
    difference integer := 0;
BEGIN
    IF length(expected) <> length(actual) THEN
        RETURN false;
    END IF;
    FOR i IN 0..length(actual) - 1 LOOP
        difference := difference | (get_byte(actual, i) # get_byte(expected, i));
    END LOOP;
    RETURN difference = 0;
END
$$;
REVOKE ALL ON FUNCTION sys.password_matches(text, text, text) FROM PUBLIC;

-- ora_set_role(role [, password]): true when the session user may SET ROLE "ROLE" with that password.
-- A role kept without a digest is enabled without one. Errors as the server's SET ROLE raises them;
-- the password never appears in one.
CREATE OR REPLACE FUNCTION tavro_ora.ora_set_role(role text, password text DEFAULT NULL)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    name text := upper(btrim(coalesce(role, ''), E' \t\r\n\f\v'));
    stored record;
BEGIN
    IF name = '' OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = name) THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', name;
    END IF;
    -- Only a member may try the password: nobody else learns whether a guess was right, or makes
    -- the server compute digests for nothing.
    IF NOT pg_catalog.pg_has_role(session_user, name, 'MEMBER') THEN
        RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', name
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    SELECT p.hash, p.salt INTO stored FROM sys.role_passwords p WHERE p.role = name;
    IF FOUND AND stored.hash IS NOT NULL
       AND NOT sys.password_matches(password, stored.hash, stored.salt) THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', name
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN true;
END
$$;
