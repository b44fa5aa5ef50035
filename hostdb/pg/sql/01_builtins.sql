-- Oracle's built-in functions and rules on the server (schema tavro_ora), with the meaning the
-- SQLite host database gives them: '' is NULL, numbers and dates are written and read in the
-- session's formats (the tavro.* settings of the connection), errors carry Oracle's text.
-- Every connection searches tavro_ora, so the translated statements name these functions and the
-- table dual without a schema. The script may run again on the same database.

CREATE SCHEMA IF NOT EXISTS tavro_ora;

CREATE TABLE IF NOT EXISTS tavro_ora.dual (dummy varchar(1));
INSERT INTO tavro_ora.dual (dummy) SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM tavro_ora.dual);

-- ---- session settings ----------------------------------------------------------------------

CREATE OR REPLACE FUNCTION tavro_ora._ora_date_format() RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN coalesce(nullif(current_setting('tavro.nls_date_format', true), ''), 'DD/MM/YYYY'); END $fn$;

-- The decimal character, then the group separator (',' and '.' when unset).
CREATE OR REPLACE FUNCTION tavro_ora._ora_decimal_character() RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN coalesce(nullif(substr(current_setting('tavro.nls_numeric_characters', true), 1, 1), ''), ','); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora._ora_group_character() RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN coalesce(nullif(substr(current_setting('tavro.nls_numeric_characters', true), 2, 1), ''), '.'); END $fn$;

-- The server clock: the real local clock (the statement's instant, as Oracle's SYSDATE) or the
-- fixed instant, shifted by the offset; whole seconds.
CREATE OR REPLACE FUNCTION tavro_ora.ora_sysdate() RETURNS timestamp(0)
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    fixed text := nullif(current_setting('tavro.fixed_clock', true), '');
    offset_seconds text := nullif(current_setting('tavro.clock_offset_seconds', true), '');
    base timestamp;
BEGIN
    IF fixed IS NOT NULL THEN
        base := fixed::timestamp;
    ELSE
        base := statement_timestamp()::timestamp;
    END IF;
    base := date_trunc('second', base);
    IF offset_seconds IS NOT NULL AND offset_seconds <> '0' THEN
        base := base + make_interval(secs => offset_seconds::bigint);
    END IF;
    RETURN base;
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_user() RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN upper(session_user::text); END $fn$;

-- ---- letters --------------------------------------------------------------------------------

-- Upper and lower case of every letter, accented ones too, whatever the database's locale.
CREATE OR REPLACE FUNCTION tavro_ora._ora_upper_text(s text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN upper(translate(s, 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ', 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ')); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora._ora_lower_text(s text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN lower(translate(s, 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ', 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ')); END $fn$;

-- ---- numbers --------------------------------------------------------------------------------

-- A fraction keeps at most 15 significant digits, as the SQLite host database holds it (1/3 is
-- ,333333333333333); whole numbers keep every digit.
CREATE OR REPLACE FUNCTION tavro_ora._ora_significant(n numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    t text;
    point int;
    integer_part text;
BEGIN
    IF scale(n) = 0 OR n = 'NaN' THEN
        RETURN n;
    END IF;
    n := trim_scale(n);
    t := abs(n)::text;
    IF char_length(ltrim(replace(t, '.', ''), '0')) <= 15 THEN
        RETURN n;
    END IF;
    -- Round to 15 digits after the first significant one.
    point := strpos(t, '.');
    integer_part := left(t, point - 1);
    IF integer_part = '0' THEN
        RETURN trim_scale(round(n, 15 + char_length(substr(t, point + 1)) - char_length(ltrim(substr(t, point + 1), '0'))));
    END IF;
    RETURN trim_scale(round(n, 15 - char_length(integer_part)));
END
$fn$;

-- A number as Oracle writes it: no exponent, no leading zero before the decimal character (,5),
-- integers without decimals.
CREATE OR REPLACE FUNCTION tavro_ora._ora_number_text(n numeric, decimal_character text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    t text;
BEGIN
    IF n = 'NaN' THEN
        RETURN 'NaN';
    END IF;
    t := _ora_significant(n)::text;
    IF t = '0' THEN
        RETURN t;
    END IF;
    IF left(t, 2) = '0.' THEN
        t := substr(t, 2);
    ELSIF left(t, 3) = '-0.' THEN
        t := '-' || substr(t, 3);
    END IF;
    RETURN replace(t, '.', decimal_character);
END
$fn$;

-- Reads an optionally signed decimal number with the decimal character or '.', optional blanks
-- around it and an optional exponent (1,5  -.5  1E3); NULL when the text is no number.
CREATE OR REPLACE FUNCTION tavro_ora._ora_parse_number(t text, decimal_character text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    parts text[];
    exponent int := 0;
BEGIN
    -- The decimal character or '.'.
    parts := regexp_match(replace(t, decimal_character, '.'),
                          '^[ \t]*([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?[ \t]*$');
    IF parts IS NULL OR (parts[2] = '' AND coalesce(parts[3], '') = '') THEN
        RETURN NULL;
    END IF;
    IF parts[4] IS NOT NULL THEN
        IF length(ltrim(parts[4], '+-0')) > 4 THEN
            RETURN NULL;
        END IF;
        exponent := parts[4]::int;
        IF abs(exponent) > 300 THEN
            RETURN NULL;
        END IF;
    END IF;
    RETURN trim_scale((CASE WHEN parts[1] = '-' THEN '-' ELSE '' END || CASE WHEN parts[2] = '' THEN '0' ELSE parts[2] END
                       || '.' || coalesce(nullif(parts[3], ''), '0') || 'e' || exponent)::numeric);
END
$fn$;

-- A text as a number in the session's format; ORA-01722 when it is none.
CREATE OR REPLACE FUNCTION tavro_ora._ora_number(t text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    n numeric;
BEGIN
    IF t = '' THEN
        RETURN NULL;
    END IF;
    n := _ora_parse_number(t, _ora_decimal_character());
    IF n IS NULL THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-01722: invalid number', ERRCODE = '22P02';
    END IF;
    RETURN n;
END
$fn$;

-- TO_CHAR(number, mask) for the masks made of 9, 0, D, G, '.', ',' and a leading FM. A value too
-- large for the mask prints as '#' characters.
CREATE OR REPLACE FUNCTION tavro_ora._ora_number_mask(n numeric, mask text, decimal_character text,
                                                      group_character text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    fill boolean := false;
    m text := mask;
    decimal_at int := 0;
    c text;
    integer_model text;
    fraction_model text;
    v numeric;
    integer_digits text;
    fraction text;
    positions int := 0;
    first_zero int;
    remaining int;
    wrote_last_digit boolean := false;
    body text := '';
    digit_left boolean;
    negative boolean;
    keep int;
    lead_blanks int;
BEGIN
    IF upper(left(m, 2)) = 'FM' THEN
        fill := true;
        m := substr(m, 3);
    END IF;
    IF m = '' THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-01481: invalid number format model', ERRCODE = '22023';
    END IF;
    FOR i IN 1 .. char_length(m) LOOP
        c := upper(substr(m, i, 1));
        IF c IN ('D', '.') THEN
            IF decimal_at > 0 THEN
                RAISE EXCEPTION USING MESSAGE = 'ORA-01481: invalid number format model', ERRCODE = '22023';
            END IF;
            decimal_at := i;
        ELSIF c IN ('G', ',') THEN
            IF decimal_at > 0 THEN
                RAISE EXCEPTION USING MESSAGE = 'ORA-01481: invalid number format model', ERRCODE = '22023';
            END IF;
        ELSIF c NOT IN ('9', '0') THEN
            RAISE EXCEPTION USING MESSAGE = 'ORA-01481: invalid number format model', ERRCODE = '22023';
        END IF;
    END LOOP;
    IF decimal_at > 0 THEN
        integer_model := left(m, decimal_at - 1);
        fraction_model := substr(m, decimal_at + 1);
    ELSE
        integer_model := m;
        fraction_model := '';
    END IF;

    IF n = 'NaN' THEN
        RETURN repeat('#', char_length(m) + 1);
    END IF;
    v := round(_ora_significant(n), char_length(fraction_model));
    negative := v < 0;
    v := abs(v);
    integer_digits := trunc(v)::text;
    IF integer_digits = '0' THEN
        integer_digits := '';
    END IF;
    positions := char_length(integer_model) - char_length(replace(replace(integer_model, '9', ''), '0', ''));
    IF char_length(integer_digits) > positions THEN
        RETURN repeat('#', char_length(m) + 1);
    END IF;

    -- The integer part, right to left. Zeros are written from the leftmost '0' of the model on; a
    -- zero value still shows its last digit. A group separator shows only with a digit to its left.
    first_zero := strpos(integer_model, '0');
    remaining := char_length(integer_digits);
    FOR i IN REVERSE char_length(integer_model) .. 1 LOOP
        c := upper(substr(integer_model, i, 1));
        IF c IN ('9', '0') THEN
            IF remaining > 0 THEN
                body := substr(integer_digits, remaining, 1) || body;
                remaining := remaining - 1;
            ELSIF (first_zero > 0 AND i >= first_zero) OR (NOT wrote_last_digit AND v = 0 AND fraction_model = '') THEN
                body := '0' || body;
            ELSE
                body := ' ' || body;
            END IF;
            wrote_last_digit := true;
        ELSE
            digit_left := remaining > 0 OR (first_zero > 0 AND i > first_zero);
            body := CASE WHEN NOT digit_left THEN ' ' WHEN c = 'G' THEN group_character ELSE ',' END || body;
        END IF;
    END LOOP;

    IF decimal_at > 0 THEN
        body := body || CASE WHEN upper(substr(m, decimal_at, 1)) = 'D' THEN decimal_character ELSE '.' END;
        fraction := CASE WHEN strpos(v::text, '.') > 0 THEN substr(v::text, strpos(v::text, '.') + 1) ELSE '' END;
        fraction := rpad(fraction, char_length(fraction_model), '0');
        IF fill THEN
            -- FM drops the trailing zeros that stand on '9' positions.
            keep := char_length(fraction);
            WHILE keep > 0 AND substr(fraction, keep, 1) = '0' AND substr(fraction_model, keep, 1) = '9' LOOP
                keep := keep - 1;
            END LOOP;
            fraction := left(fraction, keep);
        END IF;
        body := body || fraction;
    END IF;

    lead_blanks := char_length(body) - char_length(ltrim(body, ' '));
    IF fill THEN
        RETURN CASE WHEN negative THEN '-' ELSE '' END || substr(body, lead_blanks + 1);
    END IF;
    RETURN repeat(' ', lead_blanks) || CASE WHEN negative THEN '-' ELSE ' ' END || substr(body, lead_blanks + 1);
END
$fn$;

-- ---- dates ----------------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION tavro_ora._ora_days_in_month(y int, m int) RETURNS int
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RETURN CASE WHEN m < 1 OR m > 12 THEN 0
                WHEN m = 2 THEN CASE WHEN (y % 4 = 0 AND y % 100 <> 0) OR y % 400 = 0 THEN 29 ELSE 28 END
                WHEN m IN (4, 6, 9, 11) THEN 30
                ELSE 31 END;
END
$fn$;

-- A valid 'YYYY-MM-DD HH:MM:SS' or 'YYYY-MM-DD' (the stored form of dates); NULL otherwise.
CREATE OR REPLACE FUNCTION tavro_ora._ora_iso(t text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    shape text;
    y int; mo int; d int; h int := 0; mi int := 0; s int := 0;
BEGIN
    IF char_length(t) NOT IN (10, 19) THEN
        RETURN NULL;
    END IF;
    shape := translate(t, '012345678', '999999999');
    IF shape NOT IN ('9999-99-99', '9999-99-99 99:99:99') THEN
        RETURN NULL;
    END IF;
    y := substr(t, 1, 4)::int; mo := substr(t, 6, 2)::int; d := substr(t, 9, 2)::int;
    IF char_length(t) = 19 THEN
        h := substr(t, 12, 2)::int; mi := substr(t, 15, 2)::int; s := substr(t, 18, 2)::int;
    END IF;
    IF y < 1 OR mo < 1 OR mo > 12 OR d < 1 OR d > _ora_days_in_month(y, mo) OR h > 23 OR mi > 59 OR s > 59 THEN
        RETURN NULL;
    END IF;
    RETURN make_timestamp(y, mo, d, h, mi, s);
END
$fn$;

-- The elements of an Oracle date mask: kinds (SEP, LIT, FM, YYYY, RRRR, YY, RR, MONTH, MON, MM,
-- MI, DDD, DD, DAY, DY, D, HH24, HH12, SS, AM) and their spelling in the mask (the text of a
-- separator or a quoted literal). kinds is NULL for a mask that is not recognized.
CREATE OR REPLACE FUNCTION tavro_ora._ora_mask_tokens(mask text, OUT kinds text[], OUT texts text[])
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    -- Longest spellings first, so that MONTH wins over MON and MM, HH24 over HH.
    spellings constant text[] := ARRAY['HH24', 'HH12', 'HH', 'YYYY', 'RRRR', 'YY', 'RR', 'MONTH', 'MON', 'MM',
                                       'MI', 'DDD', 'DD', 'DAY', 'DY', 'D', 'SS', 'AM', 'PM', 'FM'];
    element_kinds constant text[] := ARRAY['HH24', 'HH12', 'HH12', 'YYYY', 'RRRR', 'YY', 'RR', 'MONTH', 'MON', 'MM',
                                           'MI', 'DDD', 'DD', 'DAY', 'DY', 'D', 'SS', 'AM', 'AM', 'FM'];
    i int := 1;
    n int := char_length(mask);
    c text;
    rest text;
    closing int;
    matched boolean;
BEGIN
    kinds := '{}';
    texts := '{}';
    WHILE i <= n LOOP
        c := substr(mask, i, 1);
        IF c IN ('-', '/', ',', '.', ';', ':', ' ') THEN
            kinds := array_append(kinds, 'SEP');
            texts := array_append(texts, c);
            i := i + 1;
            CONTINUE;
        END IF;
        IF c = '"' THEN
            closing := strpos(substr(mask, i + 1), '"');
            IF closing = 0 THEN
                kinds := NULL;
                RETURN;
            END IF;
            kinds := array_append(kinds, 'LIT');
            texts := array_append(texts, substr(mask, i + 1, closing - 1));
            i := i + closing + 1;
            CONTINUE;
        END IF;
        rest := upper(substr(mask, i, 5));
        matched := false;
        FOR e IN 1 .. array_length(spellings, 1) LOOP
            IF left(rest, char_length(spellings[e])) = spellings[e] THEN
                kinds := array_append(kinds, element_kinds[e]);
                texts := array_append(texts, substr(mask, i, char_length(spellings[e])));
                i := i + char_length(spellings[e]);
                matched := true;
                EXIT;
            END IF;
        END LOOP;
        IF NOT matched THEN
            kinds := NULL;
            RETURN;
        END IF;
    END LOOP;
END
$fn$;

-- Writes a date with an Oracle date mask, Brazilian month and day names; FM toggles the padding.
-- ORA-01821 for a mask it does not know.
CREATE OR REPLACE FUNCTION tavro_ora._ora_format_date(v timestamp, mask text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    month_names constant text[] := ARRAY['Janeiro', 'Fevereiro', 'Março', 'Abril', 'Maio', 'Junho', 'Julho',
                                         'Agosto', 'Setembro', 'Outubro', 'Novembro', 'Dezembro'];
    month_abbreviations constant text[] := ARRAY['Jan', 'Fev', 'Mar', 'Abr', 'Mai', 'Jun', 'Jul', 'Ago', 'Set',
                                                 'Out', 'Nov', 'Dez'];
    day_names constant text[] := ARRAY['Domingo', 'Segunda-Feira', 'Terça-Feira', 'Quarta-Feira',
                                       'Quinta-Feira', 'Sexta-Feira', 'Sábado'];
    day_abbreviations constant text[] := ARRAY['Dom', 'Seg', 'Ter', 'Qua', 'Qui', 'Sex', 'Sáb'];
    kinds text[];
    texts text[];
    k text;
    spelled text;
    name text;
    out text := '';
    fill boolean := true;
    y int; mo int; d int; h int; mi int; s int; dow int;
BEGIN
    -- Masks of zero-padded numbers only print the same with the server's own function.
    IF mask ~ '^(YYYY|MM|DD|HH24|MI|SS|[-/,.;: ])+$' THEN
        RETURN to_char(v, mask);
    END IF;
    SELECT m.kinds, m.texts INTO kinds, texts FROM _ora_mask_tokens(mask) m;
    IF kinds IS NULL THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-01821: date format not recognized', ERRCODE = '22007';
    END IF;
    y := extract(year FROM v)::int;
    mo := extract(month FROM v)::int;
    d := extract(day FROM v)::int;
    h := extract(hour FROM v)::int;
    mi := extract(minute FROM v)::int;
    s := floor(extract(second FROM v))::int;
    dow := extract(dow FROM v)::int + 1;
    FOR t IN 1 .. coalesce(array_length(kinds, 1), 0) LOOP
        k := kinds[t];
        spelled := texts[t];
        name := NULL;
        CASE k
            WHEN 'SEP', 'LIT' THEN out := out || spelled;
            WHEN 'FM' THEN fill := NOT fill;
            WHEN 'YYYY', 'RRRR' THEN out := out || CASE WHEN fill THEN lpad(y::text, 4, '0') ELSE y::text END;
            WHEN 'YY', 'RR' THEN out := out || CASE WHEN fill THEN lpad((y % 100)::text, 2, '0') ELSE (y % 100)::text END;
            WHEN 'MM' THEN out := out || CASE WHEN fill THEN lpad(mo::text, 2, '0') ELSE mo::text END;
            WHEN 'DD' THEN out := out || CASE WHEN fill THEN lpad(d::text, 2, '0') ELSE d::text END;
            WHEN 'DDD' THEN
                out := out || CASE WHEN fill THEN lpad(extract(doy FROM v)::int::text, 3, '0')
                                   ELSE extract(doy FROM v)::int::text END;
            WHEN 'D' THEN out := out || dow::text;
            WHEN 'HH24' THEN out := out || CASE WHEN fill THEN lpad(h::text, 2, '0') ELSE h::text END;
            WHEN 'HH12' THEN
                out := out || CASE WHEN fill THEN lpad((CASE WHEN h % 12 = 0 THEN 12 ELSE h % 12 END)::text, 2, '0')
                                   ELSE (CASE WHEN h % 12 = 0 THEN 12 ELSE h % 12 END)::text END;
            WHEN 'MI' THEN out := out || CASE WHEN fill THEN lpad(mi::text, 2, '0') ELSE mi::text END;
            WHEN 'SS' THEN out := out || CASE WHEN fill THEN lpad(s::text, 2, '0') ELSE s::text END;
            WHEN 'MON' THEN name := month_abbreviations[mo];
            WHEN 'MONTH' THEN name := month_names[mo];
            WHEN 'DY' THEN name := day_abbreviations[dow];
            WHEN 'DAY' THEN name := day_names[dow];
            WHEN 'AM' THEN name := CASE WHEN h < 12 THEN 'AM' ELSE 'PM' END;
        END CASE;
        IF name IS NOT NULL THEN
            -- A name is spelled as its element: MON -> DEZ, Mon -> Dez, mon -> dez.
            IF substr(spelled, 1, 1) !~ '[A-Z]' THEN
                name := _ora_lower_text(name);
            ELSIF substr(spelled, 2, 1) ~ '[A-Z]' THEN
                name := _ora_upper_text(name);
            END IF;
            IF fill AND k = 'MONTH' THEN
                name := rpad(name, greatest(9, char_length(name)));
            ELSIF fill AND k = 'DAY' THEN
                name := rpad(name, greatest(13, char_length(name)));
            END IF;
            out := out || name;
        END IF;
    END LOOP;
    RETURN out;
END
$fn$;

-- Reads a text with an Oracle date mask. Separators in the mask match any run of punctuation or
-- blanks, numbers may have fewer digits than their element, elements missing at the end take
-- Oracle's defaults (current year and month, day 1, midnight). With strict, the day, month and
-- year elements must all be present (only the time of day may be missing). Gives the date, or
-- the Oracle message in error.
CREATE OR REPLACE FUNCTION tavro_ora._ora_parse_date(p_text text, p_mask text, p_strict boolean,
                                                     OUT value timestamp, OUT error text)
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    month_names constant text[] := ARRAY['JANEIRO', 'FEVEREIRO', 'MARÇO', 'ABRIL', 'MAIO', 'JUNHO', 'JULHO',
                                         'AGOSTO', 'SETEMBRO', 'OUTUBRO', 'NOVEMBRO', 'DEZEMBRO'];
    month_abbreviations constant text[] := ARRAY['JAN', 'FEV', 'MAR', 'ABR', 'MAI', 'JUN', 'JUL', 'AGO', 'SET',
                                                 'OUT', 'NOV', 'DEZ'];
    english_abbreviations constant text[] := ARRAY['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG',
                                                   'SEP', 'OCT', 'NOV', 'DEC'];
    day_names constant text[] := ARRAY['DOMINGO', 'SEGUNDA-FEIRA', 'TERÇA-FEIRA', 'QUARTA-FEIRA',
                                       'QUINTA-FEIRA', 'SEXTA-FEIRA', 'SÁBADO'];
    day_abbreviations constant text[] := ARRAY['DOM', 'SEG', 'TER', 'QUA', 'QUI', 'SEX', 'SÁB'];
    numeric_kinds constant text[] := ARRAY['YYYY', 'RRRR', 'YY', 'RR', 'MM', 'DD', 'DDD', 'D', 'HH24', 'HH12',
                                           'MI', 'SS'];
    time_kinds constant text[] := ARRAY['HH24', 'HH12', 'MI', 'SS', 'AM', 'SEP', 'LIT', 'FM'];
    separators constant text := '!"#$%&''()*+,-./:;<=>?@[\]^_`{|}~ ' || chr(9);
    kinds text[];
    texts text[];
    token_count int;
    n int := char_length(p_text);
    pos int := 1;
    k text;
    c text;
    width int;
    digits int;
    num int;
    word text;
    word_upper text;
    found int;
    now_value timestamp;
    v_year int; v_month int; v_day int; v_doy int; v_h24 int; v_h12 int; v_minute int; v_second int;
    v_hour int := 0;
    afternoon boolean;
    century int;
    current_yy int;
BEGIN
    SELECT m.kinds, m.texts INTO kinds, texts FROM _ora_mask_tokens(p_mask) m;
    IF kinds IS NULL THEN
        error := 'ORA-01821: date format not recognized';
        RETURN;
    END IF;
    token_count := coalesce(array_length(kinds, 1), 0);
    FOR t IN 1 .. token_count LOOP
        k := kinds[t];
        CONTINUE WHEN k = 'FM';
        WHILE pos <= n AND strpos(separators, substr(p_text, pos, 1)) > 0 LOOP
            pos := pos + 1;
        END LOOP;
        CONTINUE WHEN k = 'SEP';
        IF k = 'LIT' THEN
            IF upper(substr(p_text, pos, char_length(texts[t]))) <> upper(texts[t]) THEN
                error := 'ORA-01861: literal does not match format string';
                RETURN;
            END IF;
            pos := pos + char_length(texts[t]);
            CONTINUE;
        END IF;
        IF pos > n THEN
            -- The text ended early: the remaining elements take their defaults; a strict reading
            -- accepts that only for the time of day.
            IF p_strict THEN
                FOR rest IN t .. token_count LOOP
                    IF NOT kinds[rest] = ANY (time_kinds) THEN
                        error := 'ORA-01840: input value not long enough for date format';
                        RETURN;
                    END IF;
                END LOOP;
            END IF;
            EXIT;
        END IF;
        IF k = ANY (numeric_kinds) THEN
            width := CASE k WHEN 'YYYY' THEN 4 WHEN 'RRRR' THEN 4 WHEN 'DDD' THEN 3 WHEN 'D' THEN 1 ELSE 2 END;
            -- A four-digit year is accepted where two digits are expected.
            IF k IN ('YY', 'RR') AND (t = token_count OR NOT kinds[t + 1] = ANY (numeric_kinds)) THEN
                width := 4;
            END IF;
            digits := 0;
            num := 0;
            LOOP
                c := substr(p_text, pos, 1);
                EXIT WHEN digits >= width OR pos > n OR c < '0' OR c > '9';
                num := num * 10 + ascii(c) - 48;
                pos := pos + 1;
                digits := digits + 1;
            END LOOP;
            IF digits = 0 THEN
                error := 'ORA-01858: a non-numeric character was found where a numeric was expected';
                RETURN;
            END IF;
            CASE k
                WHEN 'YYYY', 'RRRR' THEN v_year := num;
                WHEN 'YY', 'RR' THEN
                    IF digits > 2 THEN
                        v_year := num;
                    ELSE
                        now_value := coalesce(now_value, ora_sysdate());
                        century := extract(year FROM now_value)::int / 100 * 100;
                        current_yy := extract(year FROM now_value)::int % 100;
                        IF k = 'YY' THEN
                            v_year := century + num;
                        ELSIF num < 50 AND current_yy >= 50 THEN
                            -- RR: the century that brings the year nearest to the current one.
                            v_year := century + 100 + num;
                        ELSIF num >= 50 AND current_yy < 50 THEN
                            v_year := century - 100 + num;
                        ELSE
                            v_year := century + num;
                        END IF;
                    END IF;
                WHEN 'MM' THEN v_month := num;
                WHEN 'DD' THEN v_day := num;
                WHEN 'DDD' THEN v_doy := num;
                WHEN 'D' THEN
                    IF num < 1 OR num > 7 THEN
                        error := 'ORA-01846: not a valid day of the week';
                        RETURN;
                    END IF;
                WHEN 'HH24' THEN v_h24 := num;
                WHEN 'HH12' THEN v_h12 := num;
                WHEN 'MI' THEN v_minute := num;
                WHEN 'SS' THEN v_second := num;
            END CASE;
            CONTINUE;
        END IF;

        IF k = 'AM' THEN
            word_upper := upper(substr(p_text, pos, 4));
            IF word_upper IN ('A.M.', 'P.M.') THEN
                afternoon := left(word_upper, 1) = 'P';
                pos := pos + 4;
            ELSIF left(word_upper, 2) IN ('AM', 'PM') THEN
                afternoon := left(word_upper, 1) = 'P';
                pos := pos + 2;
            ELSE
                error := 'ORA-01855: AM/A.M. or PM/P.M. required';
                RETURN;
            END IF;
            CONTINUE;
        END IF;

        word := (regexp_match(substr(p_text, pos), '^[A-Za-z\u0080-\U0010FFFF]*'))[1];
        word_upper := _ora_upper_text(word);
        IF k IN ('MON', 'MONTH') THEN
            found := NULL;
            FOR m IN 1 .. 12 LOOP
                IF word_upper IN (month_names[m], month_abbreviations[m], english_abbreviations[m]) THEN
                    found := m;
                    EXIT;
                END IF;
            END LOOP;
            IF found IS NULL THEN
                error := 'ORA-01843: not a valid month';
                RETURN;
            END IF;
            v_month := found;
            pos := pos + char_length(word);
        ELSIF k IN ('DY', 'DAY') THEN
            found := NULL;
            IF word <> '' THEN
                FOR d IN 1 .. 7 LOOP
                    IF word_upper = day_abbreviations[d] OR left(day_names[d], char_length(word_upper)) = word_upper THEN
                        found := d;
                        EXIT;
                    END IF;
                END LOOP;
            END IF;
            IF found IS NULL THEN
                error := 'ORA-01846: not a valid day of the week';
                RETURN;
            END IF;
            pos := pos + char_length(word);
            -- Segunda-Feira: the hyphenated rest belongs to the name.
            IF k = 'DAY' AND upper(substr(p_text, pos, 6)) = '-FEIRA' THEN
                pos := pos + 6;
            END IF;
        END IF;
    END LOOP;
    WHILE pos <= n AND substr(p_text, pos, 1) IN (' ', chr(9)) LOOP
        pos := pos + 1;
    END LOOP;
    IF pos <= n THEN
        error := 'ORA-01830: date format picture ends before converting entire input string';
        RETURN;
    END IF;

    IF v_year IS NULL OR (v_month IS NULL AND v_doy IS NULL) THEN
        now_value := coalesce(now_value, ora_sysdate());
        v_year := coalesce(v_year, extract(year FROM now_value)::int);
    END IF;
    IF v_year < 1 OR v_year > 9999 THEN
        error := 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
        RETURN;
    END IF;
    IF v_doy IS NOT NULL THEN
        IF v_doy < 1 OR v_doy > 337 + _ora_days_in_month(v_year, 2) THEN
            error := 'ORA-01848: day of year must be between 1 and 365 (366 for leap year)';
            RETURN;
        END IF;
        value := make_date(v_year, 1, 1) + (v_doy - 1);
        v_month := extract(month FROM value)::int;
        v_day := extract(day FROM value)::int;
    ELSE
        v_month := coalesce(v_month, extract(month FROM now_value)::int);
        IF v_month < 1 OR v_month > 12 THEN
            error := 'ORA-01843: not a valid month';
            RETURN;
        END IF;
        v_day := coalesce(v_day, 1);
        IF v_day < 1 OR v_day > _ora_days_in_month(v_year, v_month) THEN
            error := 'ORA-01847: day of month must be between 1 and last day of month';
            RETURN;
        END IF;
    END IF;
    IF v_h24 IS NOT NULL THEN
        IF v_h24 > 23 THEN
            error := 'ORA-01850: hour must be between 0 and 23';
            RETURN;
        END IF;
        v_hour := v_h24;
    ELSIF v_h12 IS NOT NULL THEN
        IF v_h12 < 1 OR v_h12 > 12 THEN
            error := 'ORA-01849: hour must be between 1 and 12';
            RETURN;
        END IF;
        v_hour := v_h12 % 12 + CASE WHEN coalesce(afternoon, false) THEN 12 ELSE 0 END;
    END IF;
    v_minute := coalesce(v_minute, 0);
    IF v_minute > 59 THEN
        error := 'ORA-01851: minutes must be between 0 and 59';
        RETURN;
    END IF;
    v_second := coalesce(v_second, 0);
    IF v_second > 59 THEN
        error := 'ORA-01852: seconds must be between 0 and 59';
        RETURN;
    END IF;
    value := make_timestamp(v_year, v_month, v_day, v_hour, v_minute, v_second);
END
$fn$;

-- The day/month/year texts of the usual masks ('DD/MM/YYYY', with 'HH24:MI' or 'HH24:MI:SS'),
-- written in full and valid, read directly; NULL for anything else (the mask reading decides).
CREATE OR REPLACE FUNCTION tavro_ora._ora_quick_date(t text, mask text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    shape text;
    y int; mo int; d int; h int := 0; mi int := 0; s int := 0;
BEGIN
    IF mask NOT IN ('DD/MM/YYYY', 'DD/MM/YYYY HH24:MI', 'DD/MM/YYYY HH24:MI:SS') OR char_length(t) NOT IN (10, 16, 19) THEN
        RETURN NULL;
    END IF;
    shape := translate(t, '012345678', '999999999');
    IF NOT (shape = '99/99/9999' OR (shape = '99/99/9999 99:99' AND mask <> 'DD/MM/YYYY')
            OR (shape = '99/99/9999 99:99:99' AND mask = 'DD/MM/YYYY HH24:MI:SS')) THEN
        RETURN NULL;
    END IF;
    d := substr(t, 1, 2)::int; mo := substr(t, 4, 2)::int; y := substr(t, 7, 4)::int;
    IF char_length(t) > 10 THEN
        h := substr(t, 12, 2)::int; mi := substr(t, 15, 2)::int;
        IF char_length(t) = 19 THEN
            s := substr(t, 18, 2)::int;
        END IF;
    END IF;
    IF y < 1 OR mo < 1 OR mo > 12 OR d < 1 OR d > _ora_days_in_month(y, mo) OR h > 23 OR mi > 59 OR s > 59 THEN
        RETURN NULL;
    END IF;
    RETURN make_timestamp(y, mo, d, h, mi, s);
END
$fn$;

-- Raises a date error with its Oracle text.
CREATE OR REPLACE FUNCTION tavro_ora._ora_date_error(message text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RAISE EXCEPTION USING MESSAGE = message,
        ERRCODE = CASE WHEN message LIKE 'ORA-01841%' THEN '22008' ELSE '22007' END;
END
$fn$;

-- A text as a date the way Oracle's implicit conversion reads it: ISO ('YYYY-MM-DD HH:MM:SS' or
-- 'YYYY-MM-DD') or the session's date format, optionally followed by the time of day. Raises the
-- Oracle error of the session-format reading; NULL for NULL or ''.
CREATE OR REPLACE FUNCTION tavro_ora._ora_date(t text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    parsed record;
    retry record;
    fmt text;
    v timestamp;
BEGIN
    IF t = '' THEN
        RETURN NULL;
    END IF;
    v := _ora_iso(t);
    IF v IS NOT NULL THEN
        RETURN v;
    END IF;
    fmt := coalesce(nullif(current_setting('tavro.nls_date_format', true), ''), 'DD/MM/YYYY');
    -- The session's format may be followed by the time of day.
    IF fmt = 'DD/MM/YYYY' THEN
        v := _ora_quick_date(t, 'DD/MM/YYYY HH24:MI:SS');
        IF v IS NOT NULL THEN
            RETURN v;
        END IF;
    END IF;
    parsed := _ora_parse_date(t, fmt, true);
    IF parsed.error IS NULL THEN
        RETURN parsed.value;
    END IF;
    IF parsed.error LIKE 'ORA-01830%' THEN
        retry := _ora_parse_date(t, fmt || ' HH24:MI:SS', true);
        IF retry.error IS NULL THEN
            RETURN retry.value;
        END IF;
    END IF;
    RETURN _ora_date_error(parsed.error);
END
$fn$;

-- A date plus a number of days (a fraction adds hours, minutes and seconds).
CREATE OR REPLACE FUNCTION tavro_ora._ora_shift(d timestamp, days numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    shifted timestamp;
BEGIN
    IF abs(days) > 4000000 THEN
        RETURN _ora_date_error('ORA-01841: (full) year must be between -4713 and +9999, and not be 0');
    END IF;
    shifted := d + make_interval(secs => round(days * 86400)::double precision);
    IF extract(year FROM shifted) < 1 OR extract(year FROM shifted) > 9999 OR shifted < '0001-01-01' THEN
        RETURN _ora_date_error('ORA-01841: (full) year must be between -4713 and +9999, and not be 0');
    END IF;
    RETURN shifted;
END
$fn$;

-- ---- texts of values ------------------------------------------------------------------------

-- A value as Oracle turns it into text implicitly (||, UPPER, SUBSTR ...): numbers with the
-- session's decimal character, dates in the session's date format, '' as NULL. A text in the
-- stored form of a date ('2026-12-15 00:00:00') is a date.
CREATE OR REPLACE FUNCTION tavro_ora.ora_text(v text) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    d timestamp;
BEGIN
    IF v = '' THEN
        RETURN NULL;
    END IF;
    IF char_length(v) = 19 THEN
        d := _ora_iso(v);
        IF d IS NOT NULL THEN
            RETURN _ora_format_date(d, _ora_date_format());
        END IF;
    END IF;
    RETURN v;
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_text(v numeric) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    IF scale(v) = 0 THEN
        RETURN v::text;
    END IF;
    RETURN _ora_number_text(v, coalesce(nullif(substr(current_setting('tavro.nls_numeric_characters', true), 1, 1), ''), ','));
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_text(v integer) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number_text(v::numeric, _ora_decimal_character()); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_text(v bigint) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number_text(v::numeric, _ora_decimal_character()); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_text(v double precision) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    IF v = 'Infinity' THEN
        RETURN '~';
    ELSIF v = '-Infinity' THEN
        RETURN '-~';
    END IF;
    RETURN _ora_number_text(v::numeric, _ora_decimal_character());
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_text(v timestamp) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    fmt text := coalesce(nullif(current_setting('tavro.nls_date_format', true), ''), 'DD/MM/YYYY');
BEGIN
    IF fmt = 'DD/MM/YYYY' THEN
        RETURN to_char(v, 'DD/MM/YYYY');
    END IF;
    RETURN _ora_format_date(v, fmt);
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_text(v bytea) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RETURN nullif(convert_from(v, 'UTF8'), '');
EXCEPTION WHEN character_not_in_repertoire OR untranslatable_character THEN
    RETURN nullif(encode(v, 'escape'), '');
END
$fn$;

-- NULL-safe ||: the parts come as ora_text(...); NULL parts are left out, '' gives NULL.
CREATE OR REPLACE FUNCTION tavro_ora.ora_concat(VARIADIC parts text[]) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN nullif(array_to_string(parts, ''), ''); END $fn$;

-- ---- addition, subtraction, division ----------------------------------------------------------

-- a + b: numbers, or a date plus days. A text in arithmetic is a number in the session's format.
CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a numeric, b numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN a + b; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a timestamp, b numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_shift(a, b); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a numeric, b timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_shift(b, a); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a timestamp, b timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RAISE EXCEPTION USING MESSAGE = 'ORA-00975: date + date not allowed', ERRCODE = '42804';
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a text, b numeric) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number(a) + b; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a numeric, b text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN a + _ora_number(b); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a text, b text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number(a) + _ora_number(b); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a timestamp, b text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_shift(a, _ora_number(b)); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add(a text, b timestamp) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_shift(b, _ora_number(a)); END $fn$;

-- a - b: numbers, a date minus days, or the days (with their fraction) between two dates.
CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a numeric, b numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN a - b; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a timestamp, b numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_shift(a, -b); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a timestamp, b timestamp) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN trim_scale(extract(epoch FROM a - b) / 86400); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a numeric, b timestamp) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RAISE EXCEPTION USING MESSAGE = 'ORA-00932: inconsistent datatypes: expected NUMBER got DATE', ERRCODE = '42804';
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a text, b numeric) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number(a) - b; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a numeric, b text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN a - _ora_number(b); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a text, b text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number(a) - _ora_number(b); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a timestamp, b text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_shift(a, -_ora_number(b)); END $fn$;

-- A text minus a date: the text in the stored form of a date is that date; anything else is a
-- number, which cannot lose a date.
CREATE OR REPLACE FUNCTION tavro_ora.ora_subtract(a text, b timestamp) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    d timestamp := _ora_iso(a);
BEGIN
    IF a = '' THEN
        RETURN NULL;
    END IF;
    IF d IS NULL THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-00932: inconsistent datatypes: expected NUMBER got DATE', ERRCODE = '42804';
    END IF;
    RETURN ora_subtract(d, b);
END
$fn$;

-- The divisor of a / b: Oracle refuses a zero divisor.
CREATE OR REPLACE FUNCTION tavro_ora.ora_divisor(b numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    IF b = 0 THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-01476: divisor is equal to zero', ERRCODE = '22012';
    END IF;
    RETURN b;
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_divisor(b text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN ora_divisor(_ora_number(b)); END $fn$;

-- ---- texts ------------------------------------------------------------------------------------
-- The text versions below; the versions for numbers and dates (their text in the session's
-- formats) are made after them.

-- Oracle truncates a fractional position or length towards zero.
CREATE OR REPLACE FUNCTION tavro_ora._ora_integer(n numeric) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN greatest(least(trunc(n), 1000000000000000), -1000000000000000)::bigint; END $fn$;

-- LPAD/RPAD: pad to n characters with the filler (blanks by default), or cut to n. A text value
-- holds at most 4000 characters.
CREATE OR REPLACE FUNCTION tavro_ora.ora_lpad(s text, n numeric, filler text DEFAULT ' ') RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RETURN CASE WHEN s = '' OR filler = '' OR n < 1 THEN NULL ELSE lpad(s, least(trunc(n), 4000)::int, filler) END;
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_rpad(s text, n numeric, filler text DEFAULT ' ') RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RETURN CASE WHEN s = '' OR filler = '' OR n < 1 THEN NULL ELSE rpad(s, least(trunc(n), 4000)::int, filler) END;
END
$fn$;

-- SUBSTR: position 0 is 1, a negative position counts from the end; a length below 1 gives NULL.
CREATE OR REPLACE FUNCTION tavro_ora.ora_substr(s text, start_at numeric) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    size bigint := char_length(s);
    p bigint := _ora_integer(start_at);
    start bigint := CASE WHEN p = 0 THEN 0 WHEN p > 0 THEN p - 1 ELSE size + p END;
BEGIN
    IF start < 0 OR start >= size THEN
        RETURN NULL;
    END IF;
    RETURN substr(s, (start + 1)::int);
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_substr(s text, start_at numeric, char_count numeric) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    size bigint := char_length(s);
    p bigint := _ora_integer(start_at);
    l bigint := _ora_integer(char_count);
    start bigint := CASE WHEN p = 0 THEN 0 WHEN p > 0 THEN p - 1 ELSE size + p END;
BEGIN
    IF l < 1 OR start < 0 OR start >= size THEN
        RETURN NULL;
    END IF;
    RETURN substr(s, (start + 1)::int, least(l, size - start)::int);
END
$fn$;

-- TRIM, LTRIM, RTRIM: the characters of the set (a blank by default) off either side.
CREATE OR REPLACE FUNCTION tavro_ora.ora_trim(s text, characters text DEFAULT ' ') RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN CASE WHEN characters = '' THEN NULL ELSE nullif(btrim(s, characters), '') END; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_ltrim(s text, characters text DEFAULT ' ') RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN CASE WHEN characters = '' THEN NULL ELSE nullif(ltrim(s, characters), '') END; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_rtrim(s text, characters text DEFAULT ' ') RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN CASE WHEN characters = '' THEN NULL ELSE nullif(rtrim(s, characters), '') END; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_upper(s text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN nullif(_ora_upper_text(s), ''); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_lower(s text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN nullif(_ora_lower_text(s), ''); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_length(s text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN nullif(char_length(s), 0); END $fn$;

-- INSTR(s, sub): the position of the first occurrence, 0 when there is none.
CREATE OR REPLACE FUNCTION tavro_ora.instr(s text, sub text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN CASE WHEN s = '' OR sub = '' THEN NULL ELSE strpos(s, sub) END; END $fn$;

-- The same functions for numbers and dates in the text positions: the value's text in the
-- session's formats (LPAD(codigo, 6, 0), SUBSTR(SYSDATE, 1, 2), UPPER(data) ...).
DO $gen$
DECLARE
    -- function, result, arguments of the text version, the positions that take any value
    signatures constant text[][] := ARRAY[
        ['ora_lpad', 'text', 'text,numeric', '1'],
        ['ora_lpad', 'text', 'text,numeric,text', '1,3'],
        ['ora_rpad', 'text', 'text,numeric', '1'],
        ['ora_rpad', 'text', 'text,numeric,text', '1,3'],
        ['ora_substr', 'text', 'text,numeric', '1'],
        ['ora_substr', 'text', 'text,numeric,numeric', '1'],
        ['ora_trim', 'text', 'text', '1'],
        ['ora_trim', 'text', 'text,text', '1,2'],
        ['ora_ltrim', 'text', 'text', '1'],
        ['ora_ltrim', 'text', 'text,text', '1,2'],
        ['ora_rtrim', 'text', 'text', '1'],
        ['ora_rtrim', 'text', 'text,text', '1,2'],
        ['ora_upper', 'text', 'text', '1'],
        ['ora_lower', 'text', 'text', '1'],
        ['ora_length', 'integer', 'text', '1'],
        ['instr', 'integer', 'text,text', '1,2']];
    value_types constant text[] := ARRAY['text', 'numeric', 'timestamp'];
    arguments text[];
    positions int[];
    combination int;
    combinations int;
    types text[];
    calls text[];
    choice int;
    all_text boolean;
BEGIN
    FOR s IN 1 .. array_length(signatures, 1) LOOP
        arguments := string_to_array(signatures[s][3], ',');
        positions := string_to_array(signatures[s][4], ',')::int[];
        combinations := power(3, array_length(positions, 1))::int;
        FOR combination IN 0 .. combinations - 1 LOOP
            types := arguments;
            calls := '{}';
            all_text := true;
            FOR a IN 1 .. array_length(arguments, 1) LOOP
                calls := array_append(calls, '$' || a);
            END LOOP;
            FOR p IN 1 .. array_length(positions, 1) LOOP
                choice := (combination / power(3, p - 1)::int) % 3 + 1;
                IF choice > 1 THEN
                    all_text := false;
                    types[positions[p]] := value_types[choice];
                    calls[positions[p]] := 'tavro_ora.ora_text($' || positions[p] || ')';
                END IF;
            END LOOP;
            CONTINUE WHEN all_text;
            EXECUTE format('CREATE OR REPLACE FUNCTION tavro_ora.%I(%s) RETURNS %s LANGUAGE plpgsql STABLE STRICT '
                           'SET search_path = pg_catalog, tavro_ora AS %L',
                           signatures[s][1], array_to_string(types, ', '), signatures[s][2],
                           format('BEGIN RETURN tavro_ora.%I(%s); END', signatures[s][1], array_to_string(calls, ', ')));
        END LOOP;
    END LOOP;
END
$gen$;

-- ---- TO_DATE, TO_CHAR, TO_NUMBER, TRUNC ---------------------------------------------------------

-- TO_DATE(text): ISO or the session's date format. TO_DATE(text, mask): the text read with the
-- mask; a stored date is first written in the session's format, as Oracle converts a DATE.
CREATE OR REPLACE FUNCTION tavro_ora.ora_to_date(t text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_date(t); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_date(t text, mask text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    parsed record;
    stored timestamp;
    retry record;
BEGIN
    IF t = '' OR mask = '' THEN
        RETURN NULL;
    END IF;
    stored := _ora_quick_date(t, mask);
    IF stored IS NOT NULL THEN
        RETURN stored;
    END IF;
    parsed := _ora_parse_date(t, mask, false);
    IF parsed.error IS NULL THEN
        RETURN parsed.value;
    END IF;
    stored := _ora_iso(t);
    IF stored IS NOT NULL THEN
        retry := _ora_parse_date(_ora_format_date(stored, _ora_date_format()), mask, false);
        IF retry.error IS NULL THEN
            RETURN retry.value;
        END IF;
    END IF;
    RETURN _ora_date_error(parsed.error);
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_date(t timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN t; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_date(t timestamp, mask text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN ora_to_date(to_char(t, 'YYYY-MM-DD HH24:MI:SS'), mask); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_date(t numeric) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN ora_to_date(ora_text(t)); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_date(t numeric, mask text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN ora_to_date(ora_text(t), mask); END $fn$;

-- TO_CHAR(date [, mask]) in the session's date format by default; TO_CHAR(number [, mask]).
CREATE OR REPLACE FUNCTION tavro_ora.ora_to_char(v timestamp) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN nullif(_ora_format_date(v, _ora_date_format()), ''); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_char(v timestamp, mask text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN CASE WHEN mask = '' THEN NULL ELSE nullif(_ora_format_date(v, mask), '') END; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_char(v numeric) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN ora_text(v); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_char(v numeric, mask text) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RETURN CASE WHEN mask = '' THEN NULL
                ELSE nullif(_ora_number_mask(v, mask, _ora_decimal_character(), _ora_group_character()), '') END;
END
$fn$;

-- TO_CHAR of a text: a stored date is a date; with a mask, a text in the session's date format is
-- a date and else a number.
CREATE OR REPLACE FUNCTION tavro_ora.ora_to_char(v text) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
BEGIN
    RETURN CASE WHEN v = '' THEN NULL
                WHEN _ora_iso(v) IS NOT NULL THEN ora_to_char(_ora_iso(v))
                ELSE v END;
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_char(v text, mask text) RETURNS text
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    d timestamp;
    n numeric;
BEGIN
    IF v = '' OR mask = '' THEN
        RETURN NULL;
    END IF;
    d := _ora_iso(v);
    IF d IS NULL THEN
        BEGIN
            d := _ora_date(v);
        EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow THEN
            d := NULL;
        END;
    END IF;
    IF d IS NOT NULL THEN
        RETURN ora_to_char(d, mask);
    END IF;
    n := _ora_parse_number(v, _ora_decimal_character());
    IF n IS NULL THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-01722: invalid number', ERRCODE = '22P02';
    END IF;
    RETURN ora_to_char(n, mask);
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_number(v text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number(v); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_to_number(v numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN v; END $fn$;

-- TRUNC(date [, unit]): 'DD' (the default), 'MM', 'YYYY', 'Q', 'HH24', 'MI' and their synonyms.
CREATE OR REPLACE FUNCTION tavro_ora.ora_trunc(v timestamp, unit text DEFAULT 'DD') RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    u text := upper(replace(unit, ' ', ''));
BEGIN
    IF u IN ('', 'DD', 'DDD', 'J') THEN
        RETURN date_trunc('day', v);
    ELSIF u IN ('MM', 'MON', 'MONTH', 'RM') THEN
        RETURN date_trunc('month', v);
    ELSIF u IN ('YYYY', 'YYY', 'YY', 'Y', 'YEAR', 'RRRR', 'RR', 'SYYYY') THEN
        RETURN date_trunc('year', v);
    ELSIF u = 'Q' THEN
        RETURN date_trunc('quarter', v);
    ELSIF u IN ('HH', 'HH24', 'HH12') THEN
        RETURN date_trunc('hour', v);
    ELSIF u = 'MI' THEN
        RETURN date_trunc('minute', v);
    END IF;
    RAISE EXCEPTION USING MESSAGE = 'ORA-01821: date format not recognized', ERRCODE = '22007';
END
$fn$;

-- TRUNC(n [, digits]): cuts the decimal digits (negative digits cut integer places).
CREATE OR REPLACE FUNCTION tavro_ora.ora_trunc(v numeric, digits numeric DEFAULT 0) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN trim_scale(trunc(v, greatest(least(_ora_integer(digits), 40), -40)::int)); END $fn$;

-- TRUNC of a text: the date it names (ISO or the session's date format).
CREATE OR REPLACE FUNCTION tavro_ora.ora_trunc(v text, unit text DEFAULT 'DD') RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    d timestamp;
BEGIN
    IF v = '' OR unit = '' THEN
        RETURN NULL;
    END IF;
    BEGIN
        d := _ora_date(v);
    EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-01722: invalid number', ERRCODE = '22P02';
    END;
    RETURN ora_trunc(d, unit);
END
$fn$;

-- Implicit conversion of a value assigned to a column: a text in the session's formats becomes a
-- date or a number.
CREATE OR REPLACE FUNCTION tavro_ora.ora_implicit_date(v text) RETURNS timestamp
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_date(v); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_implicit_date(v timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN v; END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_implicit_number(v text) RETURNS numeric
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN _ora_number(v); END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_implicit_number(v numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ BEGIN RETURN v; END $fn$;

-- ---- MOD, NVL2, GREATEST, LEAST --------------------------------------------------------------

-- MOD as Oracle: the remainder takes the sign of the dividend; a zero divisor gives the dividend.
CREATE OR REPLACE FUNCTION tavro_ora.ora_mod(m numeric, n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT CASE WHEN n = 0 THEN m ELSE mod(m, n) END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_mod(m text, n numeric) RETURNS numeric
LANGUAGE sql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT ora_mod(_ora_number(m), n) $fn$;

-- NVL2(x, a, b): a when x is not NULL, else b; x of any of the host's types (an untyped NULL is a
-- text).
CREATE OR REPLACE FUNCTION tavro_ora.ora_nvl2(x text, a anycompatible, b anycompatible) RETURNS anycompatible
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT CASE WHEN x IS NOT NULL THEN a ELSE b END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_nvl2(x numeric, a anycompatible, b anycompatible) RETURNS anycompatible
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT CASE WHEN x IS NOT NULL THEN a ELSE b END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_nvl2(x timestamp, a anycompatible, b anycompatible)
RETURNS anycompatible
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT CASE WHEN x IS NOT NULL THEN a ELSE b END $fn$;

-- GREATEST and LEAST as Oracle: NULL when any argument is NULL (PostgreSQL's own skip NULLs).
CREATE OR REPLACE FUNCTION tavro_ora.ora_greatest(VARIADIC v anycompatiblearray) RETURNS anycompatible
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT CASE WHEN array_position(v, NULL) IS NULL THEN (SELECT max(x) FROM unnest(v) x) END $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_least(VARIADIC v anycompatiblearray) RETURNS anycompatible
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT CASE WHEN array_position(v, NULL) IS NULL THEN (SELECT min(x) FROM unnest(v) x) END $fn$;

-- ---- ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN ---------------------------------------------------

-- ADD_MONTHS(d, n): the same day n months on (the whole part of n), the month's last day when d is
-- the last day of its month or the day does not exist there; the time of day kept.
CREATE OR REPLACE FUNCTION tavro_ora.ora_add_months(d timestamp, n numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
DECLARE
    y int := extract(year FROM d)::int;
    m int := extract(month FROM d)::int;
    dd int := extract(day FROM d)::int;
    target numeric := y * 12 + (m - 1) + trunc(n);
    ty int;
    tm int;
    last int;
BEGIN
    IF target < 12 OR target >= 120000 THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0',
                              ERRCODE = '22008';
    END IF;
    ty := floor(target / 12)::int;
    tm := (target - ty * 12)::int + 1;
    last := _ora_days_in_month(ty, tm);
    RETURN make_timestamp(ty, tm, CASE WHEN dd = _ora_days_in_month(y, m) THEN last ELSE least(dd, last) END, 0, 0, 0)
           + (d - date_trunc('day', d));
END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_add_months(d text, n numeric) RETURNS timestamp
LANGUAGE sql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT ora_add_months(_ora_date(d), n) $fn$;

-- LAST_DAY(d): the last day of d's month, at d's time of day.
CREATE OR REPLACE FUNCTION tavro_ora.ora_last_day(d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT date_trunc('month', d) + interval '1 month' - interval '1 day' + (d - date_trunc('day', d)) $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_last_day(d text) RETURNS timestamp
LANGUAGE sql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT ora_last_day(_ora_date(d)) $fn$;

-- MONTHS_BETWEEN(a, b): whole months when both fall on the same day of the month or both on the
-- last day of theirs; else the difference of the days and times counted in months of 31 days.
CREATE OR REPLACE FUNCTION tavro_ora.ora_months_between(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$
SELECT (extract(year FROM a) * 12 + extract(month FROM a)) - (extract(year FROM b) * 12 + extract(month FROM b))
       + CASE WHEN extract(day FROM a) = extract(day FROM b)
                   OR (ora_last_day(date_trunc('day', a)) = date_trunc('day', a)
                       AND ora_last_day(date_trunc('day', b)) = date_trunc('day', b)) THEN 0
              ELSE (extract(epoch FROM (a - date_trunc('month', a))) - extract(epoch FROM (b - date_trunc('month', b))))
                   / (31 * 86400) END
$fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_months_between(a text, b text) RETURNS numeric
LANGUAGE sql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT ora_months_between(_ora_date(a), _ora_date(b)) $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_months_between(a timestamp, b text) RETURNS numeric
LANGUAGE sql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT ora_months_between(a, _ora_date(b)) $fn$;

CREATE OR REPLACE FUNCTION tavro_ora.ora_months_between(a text, b timestamp) RETURNS numeric
LANGUAGE sql STABLE STRICT SET search_path = pg_catalog, tavro_ora
AS $fn$ SELECT ora_months_between(_ora_date(a), b) $fn$;

-- ---- rights -----------------------------------------------------------------------------------

GRANT USAGE ON SCHEMA tavro_ora TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA tavro_ora TO PUBLIC;
GRANT SELECT ON tavro_ora.dual TO PUBLIC;
