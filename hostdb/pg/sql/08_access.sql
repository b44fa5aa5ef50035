-- Who may write, and how a session proves the application role's password.
--
-- Every statement here may run again: the script completes a new database after 01-07 and upgrades
-- an older one (tavro-sql --upgrade), in one transaction.
--
-- The server has no password-protected roles: any member of a role may SET ROLE to it from any
-- client. The application role "TAVRO_USER" therefore holds exactly what the module writes (the
-- weight limit of a lot with its reason and stamps, the sample mark of a pre-label with its stamps),
-- and every write the role grants is refused by the business triggers unless the writing session
-- enabled the role with its password here. The enabling is bound to the session: a row keyed by the
-- server process of the session, holding the digest of a random token that only that session holds
-- (a setting of the session, set here and never sent by the client). Another session cannot take it
-- over: it has another process, and a process number reused after the session ended does not hold
-- the token.
--
-- The password itself never reaches the server: the client asks for a one-time challenge and
-- answers with HMAC-SHA256(PBKDF2 digest of the password, challenge). The digests stay readable by
-- their owner alone (sys.role_passwords).

CREATE TABLE IF NOT EXISTS sys.enabled_roles (
    pid        integer NOT NULL,
    role       text NOT NULL,
    username   text NOT NULL,
    token      bytea NOT NULL,
    enabled_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT pk_enabled_roles PRIMARY KEY (pid, role)
);
REVOKE ALL ON sys.enabled_roles FROM PUBLIC;
ALTER TABLE sys.enabled_roles ENABLE ROW LEVEL SECURITY;

CREATE TABLE IF NOT EXISTS sys.role_challenges (
    pid     integer NOT NULL,
    role    text NOT NULL,
    nonce   bytea NOT NULL,
    created timestamptz NOT NULL DEFAULT clock_timestamp(),
    CONSTRAINT pk_role_challenges PRIMARY KEY (pid, role)
);
REVOKE ALL ON sys.role_challenges FROM PUBLIC;
ALTER TABLE sys.role_challenges ENABLE ROW LEVEL SECURITY;

-- HMAC-SHA256 (a key of up to 64 bytes).
CREATE OR REPLACE FUNCTION sys.hmac_sha256(key bytea, message bytea)
RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    padded bytea := key;
    inner_key bytea;
    outer_key bytea;
BEGIN
    IF length(padded) > 64 THEN
        padded := sha256(padded);
    END IF;
    padded := padded || decode(repeat('00', 64 - length(padded)), 'hex');
    inner_key := padded;
    outer_key := padded;
    FOR i IN 0..63 LOOP
        inner_key := set_byte(inner_key, i, get_byte(padded, i) # 54);  -- 0x36
        outer_key := set_byte(outer_key, i, get_byte(padded, i) # 92);  -- 0x5c
    END LOOP;
    RETURN sha256(outer_key || sha256(inner_key || message));
END
$$;
REVOKE ALL ON FUNCTION sys.hmac_sha256(bytea, bytea) FROM PUBLIC;

-- 32 random bytes from the server's strong random source.
CREATE OR REPLACE FUNCTION sys.random_bytes()
RETURNS bytea
LANGUAGE sql VOLATILE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT decode(replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', ''), 'hex')
$$;
REVOKE ALL ON FUNCTION sys.random_bytes() FROM PUBLIC;

-- The role named as the server keeps it; ORA-01919 when there is none, ORA-01924 when the session
-- user is not a member (nobody else may try a password).
CREATE OR REPLACE FUNCTION sys.grantable_role(role text)
RETURNS text
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    name text := upper(btrim(coalesce(role, ''), E' \t\r\n\f\v'));
BEGIN
    IF name = '' OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = name) THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', name;
    END IF;
    IF NOT pg_catalog.pg_has_role(session_user, name, 'MEMBER') THEN
        RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', name
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN name;
END
$$;
REVOKE ALL ON FUNCTION sys.grantable_role(text) FROM PUBLIC;

-- The one-time challenge of SET ROLE role IDENTIFIED BY: "salt:nonce" in hex, or the empty text for
-- a role kept without a password. A new challenge replaces the session's previous one.
CREATE OR REPLACE FUNCTION tavro_ora.ora_role_challenge(role_name text)
RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    name text := sys.grantable_role(role_name);
    stored record;
    nonce bytea := sys.random_bytes();
BEGIN
    SELECT p.hash, p.salt INTO stored FROM sys.role_passwords p WHERE p.role = name;
    IF NOT FOUND OR stored.hash IS NULL THEN
        RETURN '';
    END IF;
    INSERT INTO sys.role_challenges (pid, role, nonce) VALUES (pg_backend_pid(), name, nonce)
        ON CONFLICT (pid, role) DO UPDATE SET nonce = excluded.nonce, created = excluded.created;
    RETURN coalesce(stored.salt, '') || ':' || encode(nonce, 'hex');
END
$$;

-- Enables the role for this session when the answer to the challenge holds (hex HMAC-SHA256 of the
-- challenge keyed with the password's PBKDF2 digest). The challenge is used once and lives one
-- minute. Errors as the server's SET ROLE raises them; nothing secret appears in one.
CREATE OR REPLACE FUNCTION tavro_ora.ora_enable_role(role_name text, answer text DEFAULT NULL)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    name text := sys.grantable_role(role_name);
    stored record;
    challenge bytea;
    expected bytea;
    given bytea;
    difference integer := 0;
    token bytea := sys.random_bytes();
BEGIN
    SELECT p.hash, p.salt INTO stored FROM sys.role_passwords p WHERE p.role = name;
    IF FOUND AND stored.hash IS NOT NULL THEN
        DELETE FROM sys.role_challenges c
         WHERE c.pid = pg_backend_pid() AND c.role = name
        RETURNING c.nonce INTO challenge;
        IF challenge IS NULL OR answer IS NULL OR answer !~ '^[0-9a-fA-F]{64}$' THEN
            RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', name
                USING ERRCODE = 'insufficient_privilege';
        END IF;
        expected := sys.hmac_sha256(decode(stored.hash, 'hex'), challenge);
        given := decode(answer, 'hex');
        FOR i IN 0..31 LOOP
            difference := difference | (get_byte(expected, i) # get_byte(given, i));
        END LOOP;
        IF difference <> 0 THEN
            RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', name
                USING ERRCODE = 'insufficient_privilege';
        END IF;
    END IF;
    -- Rows of sessions that have ended are dropped on the way.
    DELETE FROM sys.enabled_roles e
     WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = e.pid);
    DELETE FROM sys.role_challenges c
     WHERE c.created < clock_timestamp() - interval '1 minute'
        OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = c.pid);
    INSERT INTO sys.enabled_roles (pid, role, username, token)
    VALUES (pg_backend_pid(), name, session_user, sha256(convert_to(encode(token, 'hex'), 'UTF8')))
        ON CONFLICT (pid, role) DO UPDATE
       SET username = excluded.username, token = excluded.token, enabled_at = excluded.enabled_at;
    PERFORM set_config('tavro.role_token', encode(token, 'hex'), false);
    RETURN true;
END
$$;

-- The password travelled to the server in the older form of the check: it is gone.
DROP FUNCTION IF EXISTS tavro_ora.ora_set_role(text, text);

-- Whether this session enabled the application role with its password (the business triggers ask
-- before every write of a user of the module).
CREATE OR REPLACE FUNCTION tavro.tavro_role_enabled()
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM sys.enabled_roles e
                    WHERE e.pid = pg_backend_pid() AND e.role = 'TAVRO_USER'
                      AND e.username = session_user
                      AND e.token = sha256(convert_to(coalesce(current_setting('tavro.role_token', true), ''), 'UTF8')))
$$;

-- What the role grants: reading the business tables, and the module's own writes, nothing else.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'TAVRO_USER') THEN
        BEGIN
            CREATE ROLE "TAVRO_USER" NOLOGIN;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;
        END;
    END IF;
END
$$;
REVOKE ALL ON ALL TABLES IN SCHEMA tavro, tavro_fis, tavro_pcp, tavro_ven, tavro_pec, tavro_mat FROM "TAVRO_USER";
GRANT SELECT ON ALL TABLES IN SCHEMA tavro, tavro_fis, tavro_pcp, tavro_ven, tavro_pec, tavro_mat TO "TAVRO_USER";
GRANT UPDATE (peso_limite_lote, data_alteracao_peso, usuario_alteracao_peso, motivo_alteracao_peso)
    ON tavro_pcp.lote_separacao TO "TAVRO_USER";
GRANT UPDATE (amostra, amostra_automatica, data_separacao_amostra, user_separacao_amostra)
    ON tavro_pcp.pre_etiqueta TO "TAVRO_USER";

-- The users of the application hold no write of their own: an older database granted them the
-- writes of their rights on every business table.
DO $$
DECLARE
    grantee text;
BEGIN
    FOR grantee IN SELECT r.rolname FROM pg_catalog.pg_roles r
                    WHERE r.rolname IN (SELECT u.username FROM sys.dba_users u)
    LOOP
        EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON ALL TABLES IN SCHEMA '
                       'tavro, tavro_fis, tavro_pcp, tavro_ven, tavro_pec, tavro_mat FROM %I', grantee);
    END LOOP;
END
$$;
