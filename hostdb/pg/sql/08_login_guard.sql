-- The server's login guard (the library tavro_login_guard, loaded at the server's start) counts
-- the password failures of every login name and slows down further tries; these two functions show
-- its count and its log of failures to the administrator alone (tavro-sql --failed-logins).
--
-- A C function can only be declared by a superuser, and only for a library the server loads: on a
-- server without the guard, or for an administrator who is not a superuser, nothing is declared
-- here (a notice says why), and the script can run again once the guard is in place
-- (tavro-sql --upgrade).

DO $guard$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM regexp_split_to_table(current_setting('shared_preload_libraries'), '\s*,\s*') AS l(name)
                   WHERE trim(both '"' FROM trim(l.name)) = 'tavro_login_guard') THEN
        RAISE NOTICE 'the server does not load tavro_login_guard (shared_preload_libraries): logins are not slowed down';
        RETURN;
    END IF;
    IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
        RAISE NOTICE 'only a superuser declares the login guard''s functions: run tavro-sql --upgrade as one';
        RETURN;
    END IF;
    CREATE OR REPLACE FUNCTION sys.tavro_login_failures()
        RETURNS TABLE (username text, failed_at timestamptz, program text, workstation text,
                       failures_in_a_row bigint)
        AS 'tavro_login_guard', 'tavro_login_failures' LANGUAGE C STRICT VOLATILE;
    CREATE OR REPLACE FUNCTION sys.tavro_login_backoff()
        RETURNS TABLE (username text, failures bigint, last_failure timestamptz, wait_ms integer)
        AS 'tavro_login_guard', 'tavro_login_backoff' LANGUAGE C STRICT VOLATILE;
    REVOKE ALL ON FUNCTION sys.tavro_login_failures() FROM PUBLIC;
    REVOKE ALL ON FUNCTION sys.tavro_login_backoff() FROM PUBLIC;
END
$guard$;
