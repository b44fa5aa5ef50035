-- The stored packages and procedures of the host database as PL/pgSQL functions, each in its
-- owner's schema under the name the routine catalog gives it (<owner>.<owner>_<package>_<routine>);
-- procedures return void. Session state lives in the connection's tavro.* settings:
-- tavro.current_company, tavro.nls_date_format, tavro.nls_numeric_characters, tavro.nls_language.
--
--   TAVRO.PKG_TAVRO                      current company, the user's rights
--   TAVRO.SET_NLS_PARAMETERS             the connection's language and formats
--   TAVRO.PKG_ERRO                       the user's wording of an error
--   TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL the accounting inconsistencies waiting to be recorded
--   TAVRO_PCP.PKG_LOTE_SEPARACAO         the printable lot number
-- and the two functions the business triggers call: tavro.tavro_require_right and
-- tavro_fis.tavro_fis_ctb_online_lote.

CREATE SCHEMA IF NOT EXISTS tavro;
CREATE SCHEMA IF NOT EXISTS tavro_fis;
CREATE SCHEMA IF NOT EXISTS tavro_pcp;

-- ---- TAVRO.PKG_TAVRO ------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION tavro.tavro_pkg_tavro_get_empresa()
RETURNS numeric
LANGUAGE sql STABLE
AS $$ SELECT nullif(current_setting('tavro.current_company', true), '')::numeric $$;

CREATE OR REPLACE FUNCTION tavro.tavro_pkg_tavro_set_empresa(empresa numeric)
RETURNS void
LANGUAGE sql VOLATILE
AS $$ SELECT set_config('tavro.current_company', coalesce(trim_scale(empresa)::text, ''), false) $$;

-- The user's denial of a right: 1 denied, 0 allowed, NULL for a user without a row in tavro.usuario.
CREATE OR REPLACE FUNCTION tavro.tavro_right_denied(kind text)
RETURNS numeric
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    rights record;
BEGIN
    SELECT u.no_insert, u.no_update, u.no_delete INTO rights
      FROM tavro.usuario u
     WHERE u.usuario = upper(session_user::text);
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    RETURN CASE WHEN CASE kind WHEN 'INSERT' THEN rights.no_insert
                               WHEN 'UPDATE' THEN rights.no_update
                               WHEN 'DELETE' THEN rights.no_delete END = 1
                THEN 1 ELSE 0 END;
END
$$;

CREATE OR REPLACE FUNCTION tavro.tavro_pkg_tavro_get_no_insert()
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT tavro.tavro_right_denied('INSERT') $$;
CREATE OR REPLACE FUNCTION tavro.tavro_pkg_tavro_get_no_update()
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT tavro.tavro_right_denied('UPDATE') $$;
CREATE OR REPLACE FUNCTION tavro.tavro_pkg_tavro_get_no_delete()
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT tavro.tavro_right_denied('DELETE') $$;

-- The business triggers' check: ORA-01031 when the session user is denied the kind of change
-- (INSERT, UPDATE or DELETE). SYS and users without a row in tavro.usuario hold every right.
CREATE OR REPLACE FUNCTION tavro.tavro_require_right(kind text)
RETURNS numeric
LANGUAGE plpgsql STABLE
AS $$
BEGIN
    IF kind IS NULL OR kind NOT IN ('INSERT', 'UPDATE', 'DELETE') THEN
        RAISE EXCEPTION 'tavro_require_right: the kind of right is INSERT, UPDATE or DELETE';
    END IF;
    IF upper(session_user::text) <> 'SYS' AND coalesce(tavro.tavro_right_denied(kind), 0) = 1 THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN 0;
END
$$;

-- ---- TAVRO.SET_NLS_PARAMETERS ---------------------------------------------------------------

CREATE OR REPLACE FUNCTION tavro.tavro_set_nls_parameters()
RETURNS void
LANGUAGE sql VOLATILE
AS $$
    SELECT set_config('tavro.nls_date_format', 'DD/MM/YYYY', false),
           set_config('tavro.nls_numeric_characters', ',.', false),
           set_config('tavro.nls_language', 'BRAZILIAN PORTUGUESE', false)
$$;

-- ---- TAVRO.PKG_ERRO -------------------------------------------------------------------------

-- The user's sentence for a raw error text where the kind of error is known, the raw text otherwise.
-- The kinds are tried in order; any of a kind's texts found in the raw message gives its sentence.
-- The texts are the Oracle ones the data layer hands over, the embedded database's own and the
-- server's own (for a message that reaches us untranslated).
CREATE OR REPLACE FUNCTION tavro.tavro_pkg_erro_mensagem_erro(raw text)
RETURNS text
LANGUAGE plpgsql IMMUTABLE
AS $$
DECLARE
    kind record;
    column_name text;
    at integer;
    rest text;
BEGIN
    IF raw IS NULL OR raw = '' THEN
        RETURN NULL;
    END IF;
    -- An error of the database's own rules ("ORA-20nnn: text") is already worded for the user: its
    -- text, up to the end of its line.
    rest := substring(raw FROM 'ORA-20[0-9]{3}: ([^\n]*)');
    IF rest IS NOT NULL THEN
        RETURN rest;
    END IF;
    FOR kind IN
        SELECT v.texts, v.sentence, v.names_column
          FROM (VALUES
            (1, ARRAY['ORA-00001', 'UNIQUE constraint failed',
                      'duplicate key value violates unique constraint'],
             'Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma '
             'identificação.', false),
            (2, ARRAY['ORA-02292', 'update or delete on table'],
             'Registro em uso: existem outros registros que dependem dele, por isso não pode ser excluído '
             'nem alterado.', false),
            (3, ARRAY['ORA-02291', 'insert or update on table'],
             'Referência não encontrada: o registro informado não está cadastrado.', false),
            (4, ARRAY['FOREIGN KEY constraint failed', 'violates foreign key constraint'],
             'Registro em uso ou referência não encontrada: o registro está vinculado a outros registros '
             'ou faz referência a um registro que não está cadastrado.', false),
            (5, ARRAY['ORA-01400', 'ORA-01407', 'NOT NULL constraint failed', 'violates not-null constraint'],
             'Campo obrigatório não informado', true),
            (6, ARRAY['database is locked', 'database table is locked', 'ORA-00054',
                      'canceling statement due to lock timeout', 'could not obtain lock on',
                      'deadlock detected'],
             'Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente.', false),
            (7, ARRAY['ORA-12899', 'value too long for type'],
             'Texto maior que o permitido para o campo. Informe um texto menor', true),
            (8, ARRAY['CHECK constraint failed: TAM_', 'ORA-01438', 'violates check constraint "tam_',
                      'numeric field overflow'],
             'Valor maior que o permitido para o campo. Informe um valor menor.', false),
            (9, ARRAY['ORA-01476', 'division by zero'],
             'Divisão por zero: o cálculo tem um divisor igual a zero.', false),
            (10, ARRAY['ORA-01031', 'ORA-01979', 'permission denied'],
             'Usuário sem permissão para executar esta operação.', false),
            (11, ARRAY['ORA-01017', 'password authentication failed'],
             'Acesso negado: usuário ou senha inválidos.', false)
          ) AS v(position, texts, sentence, names_column)
         ORDER BY v.position
    LOOP
        CONTINUE WHEN NOT EXISTS (SELECT 1 FROM unnest(kind.texts) t WHERE strpos(raw, t) > 0);
        IF NOT kind.names_column THEN
            RETURN kind.sentence;
        END IF;
        -- The column named by the message: the last name in 'T.C', in ("S"."T"."C"), in
        -- "S"."T"."C" (actual: ...), or the server's null value in column "c" (in upper case, as
        -- Oracle names columns).
        column_name := NULL;
        at := strpos(raw, '" (actual:');
        IF at > 0 THEN
            column_name := substring(left(raw, at - 1) FROM '"([^"]*)$');
        END IF;
        IF column_name IS NULL AND strpos(raw, 'NOT NULL constraint failed: ') > 0 THEN
            rest := substr(raw, strpos(raw, 'NOT NULL constraint failed: ') + 28);
            rest := substring(rest FROM '^[^ \n,]*');
            column_name := substring(rest FROM '([^.]*)$');
        END IF;
        IF column_name IS NULL AND strpos(raw, 'null value in column "') > 0 THEN
            column_name := upper(substring(raw FROM 'null value in column "([^"]*)"'));
        END IF;
        IF column_name IS NULL AND strpos(raw, '")') > 0 THEN
            -- the last '")' and the quote before it
            rest := left(raw, length(raw) - strpos(reverse(raw), ')"') - 1);
            column_name := substring(rest FROM '"([^"]*)$');
        END IF;
        RETURN kind.sentence || CASE WHEN coalesce(column_name, '') = '' THEN '.' ELSE ': ' || column_name || '.' END;
    END LOOP;
    RETURN raw;
END
$$;

-- ---- TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL and the accounting integration --------------------
--
-- An inconsistency found by the accounting integration waits in the session (as a package variable
-- would) until GRAVA_INCONSISTENCIA records it in pg_temp.inconsistencia_contabilizacao or
-- ZERA_INCONSISTENCIA drops it. It must outlive the rollback of the statement that found it: the
-- integration rejects that statement, and the error translator records the inconsistency afterwards.
-- Settings and tables are transactional on this server, so the pending list is kept in the only
-- per-connection state that a rollback leaves alone: session-level advisory locks, taken in shared
-- mode (they never block anyone). Each pending inconsistency is one text cut into 4-byte pieces;
-- a piece is the lock (key1, key2) with key1 = tag 0x7AC (12 bits) | item (12 bits) | piece (8
-- bits) and key2 = the 4 bytes. The locks go with the connection.

CREATE OR REPLACE FUNCTION tavro_fis.ctb_pending_items()
RETURNS TABLE (item integer, payload text)
LANGUAGE sql VOLATILE
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT p.item,
           convert_from(rtrim(string_agg(int4send(p.data), ''::bytea ORDER BY p.piece), '\x00'::bytea), 'UTF8')
      FROM (SELECT ((l.classid::bigint >> 8) & 4095)::integer AS item,
                   (l.classid::bigint & 255)::integer AS piece,
                   (l.objid::bigint - CASE WHEN l.objid::bigint >= 2147483648 THEN 4294967296 ELSE 0 END)::integer AS data
              FROM pg_catalog.pg_locks l
             WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid() AND l.objsubid = 2
               AND l.mode = 'ShareLock' AND l.granted
               AND (l.classid::bigint >> 20) = 1964) p  -- 1964 = 0x7AC
     GROUP BY p.item
$$;

-- Releases every lock of the pending items given (all of them when NULL).
CREATE OR REPLACE FUNCTION tavro_fis.ctb_pending_release(items integer[])
RETURNS void
LANGUAGE plpgsql VOLATILE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM pg_advisory_unlock_shared(l.classid::bigint::integer,
                (l.objid::bigint - CASE WHEN l.objid::bigint >= 2147483648 THEN 4294967296 ELSE 0 END)::integer)
       FROM pg_catalog.pg_locks l
      WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid() AND l.objsubid = 2
        AND l.mode = 'ShareLock' AND l.granted
        AND (l.classid::bigint >> 20) = 1964
        AND (items IS NULL OR ((l.classid::bigint >> 8) & 4095)::integer = ANY (items));
END
$$;

-- Queues one pending inconsistency (its text at most 1020 bytes). False when the session already
-- holds 64 of them: each one takes about a dozen entries of the server's shared lock table, which
-- every connection of the cluster shares, so the list stays short (the error translator records it
-- right after the rejected statement).
CREATE OR REPLACE FUNCTION tavro_fis.ctb_pending_add(payload text)
RETURNS boolean
LANGUAGE plpgsql VOLATILE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    bytes bytea := convert_to(payload, 'UTF8');
    next_item integer;
    pieces integer;
    key1 integer;
    taken boolean;
BEGIN
    IF length(bytes) > 1020 THEN
        bytes := substr(bytes, 1, 1020);
    END IF;
    pieces := (length(bytes) + 3) / 4;
    bytes := bytes || decode(repeat('00', pieces * 4 - length(bytes)), 'hex');
    SELECT coalesce(max(i.item) + 1, 0) INTO next_item FROM tavro_fis.ctb_pending_items() i;
    WHILE next_item <= 63 LOOP
        taken := true;
        FOR piece IN 0..pieces - 1 LOOP
            key1 := (1964 << 20) | (next_item << 8) | piece;
            IF NOT pg_try_advisory_lock_shared(key1, (get_byte(bytes, piece * 4) << 24)
                                                     | (get_byte(bytes, piece * 4 + 1) << 16)
                                                     | (get_byte(bytes, piece * 4 + 2) << 8)
                                                     | get_byte(bytes, piece * 4 + 3)) THEN
                -- someone else holds one of the pieces exclusively: try the next item
                PERFORM tavro_fis.ctb_pending_release(ARRAY[next_item]);
                taken := false;
                EXIT;
            END IF;
        END LOOP;
        IF taken THEN
            RETURN true;
        END IF;
        next_item := next_item + 1;
    END LOOP;
    RETURN false;
END
$$;

CREATE OR REPLACE FUNCTION tavro_fis.tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia()
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
DECLARE
    pending record;
    f text[];
    recorded integer[] := '{}';
BEGIN
    FOR pending IN SELECT i.item, i.payload FROM tavro_fis.ctb_pending_items() i ORDER BY i.item LOOP
        -- company, instant (ISO), lot, old limit, new limit
        f := string_to_array(pending.payload, chr(31));
        INSERT INTO pg_temp.inconsistencia_contabilizacao
               (codigo_empresa, data, chave, especie, documento, descricao_erro)
        VALUES (f[1]::numeric, f[2]::timestamp, f[3], 'LOTE PRODUÇÃO', f[3],
                'O peso limite do lote ' || f[3] || ' não pode ser alterado de ' || f[4] || ' para '
                || f[5] || ' kg: o lote está fechado e sua produção já foi contabilizada pela '
                'contabilização online.');
        recorded := recorded || pending.item;
    END LOOP;
    -- Recorded ones leave the pending list once all of them are in the table.
    IF cardinality(recorded) > 0 THEN
        PERFORM tavro_fis.ctb_pending_release(recorded);
    END IF;
END
$$;

CREATE OR REPLACE FUNCTION tavro_fis.tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia()
RETURNS void
LANGUAGE sql VOLATILE
AS $$ SELECT tavro_fis.ctb_pending_release(NULL) $$;

-- Called by the business trigger when the weight limit of a closed lot of a company with online
-- accounting changes: the production was already posted, so the change is rejected and the reason
-- waits in the session for the error translator to record and list it.
CREATE OR REPLACE FUNCTION tavro_fis.tavro_fis_ctb_online_lote(lote numeric, empresa numeric,
                                                              limite_antigo numeric, limite_novo numeric)
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
BEGIN
    PERFORM tavro_fis.ctb_pending_add(concat_ws(chr(31),
        coalesce(trim_scale(empresa), 0)::text,
        to_char(tavro_ora.ora_sysdate(), 'YYYY-MM-DD HH24:MI:SS'),
        coalesce(tavro_ora.ora_text(lote), ''),
        coalesce(tavro_ora.ora_text(limite_antigo), 'vazio'),
        coalesce(tavro_ora.ora_text(limite_novo), 'vazio')));
    RAISE EXCEPTION 'ORA-20901: CTB_ONLINE: operação rejeitada pela contabilização online; '
                    'há inconsistências contábeis pendentes.';
END
$$;

-- ---- TAVRO_PCP.PKG_LOTE_SEPARACAO -----------------------------------------------------------

-- Lot-number formats (the lot's destination chooses one):
--   1, and any other or no format:  'L' + YYMMDD + '-' + product + '-' + sequence (4 digits at least)
--                                    e.g. 15/12/2026, product 1234, sequence 7 -> 'L261215-1234-0007'
--   2:                              YYYY + day of the year (3 digits) + product + sequence (3 digits
--                                    at least)                       -> '20263491234007'
--   3:                              product + '/' + DDMMYY + '/' + sequence -> '1234/151226/7'
-- Sequences are never cut, so two lots of one day and product never share a number.
CREATE OR REPLACE FUNCTION tavro_pcp.tavro_pcp_pkg_lote_separacao_etiqueta_lote(
    data_lote timestamp, codigo_produto text, sequencia_lote numeric, formatacao_lote numeric)
RETURNS text
LANGUAGE plpgsql STABLE
AS $$
DECLARE
    product text := nullif(codigo_produto, '');
    sequence numeric := coalesce(trunc(sequencia_lote), 0);
    format numeric := coalesce(trunc(formatacao_lote), 1);
BEGIN
    IF data_lote IS NULL OR product IS NULL THEN
        RETURN NULL;
    END IF;
    -- A lot sequence has at most 9 digits and a format is a small code: anything beyond is an overflow.
    IF abs(sequence) >= 1e9 OR abs(format) >= 1e9 THEN
        RAISE EXCEPTION 'ORA-01426: numeric overflow';
    END IF;
    RETURN CASE format
        WHEN 2 THEN to_char(data_lote, 'YYYYDDD') || product
                    || CASE WHEN sequence < 0 THEN '-' ELSE '' END
                    || lpad(abs(sequence)::text, greatest(3, length(abs(sequence)::text)), '0')
        WHEN 3 THEN product || '/' || to_char(data_lote, 'DDMMYY') || '/' || sequence::text
        ELSE 'L' || to_char(data_lote, 'YYMMDD') || '-' || product || '-'
                    || CASE WHEN sequence < 0 THEN '-' ELSE '' END
                    || lpad(abs(sequence)::text, greatest(4, length(abs(sequence)::text)), '0')
    END;
END
$$;
