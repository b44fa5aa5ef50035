-- A number assigned to a DATE column is refused, as Oracle refuses it: the translation hands every
-- value it assigns to a DATE column to ora_implicit_date, and a number finds these.
--
-- The script may run again: it completes a new database after 01-07 and upgrades an older one.

CREATE OR REPLACE FUNCTION tavro_ora.ora_implicit_date(v numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RAISE EXCEPTION USING MESSAGE = 'ORA-00932: inconsistent datatypes: expected DATE got NUMBER',
                          ERRCODE = '42804';
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_implicit_date(v double precision) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN ora_implicit_date(v::numeric); END $fn$;
