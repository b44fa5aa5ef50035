-- Schema version 2: the weight-limit history and the lot rules, whatever client writes.
--
-- Every statement here may run again on a database that has them already: the script creates a
-- new database's objects after 01-06, and, with 05 and 06, upgrades a database made by an older
-- program (tavro-sql --upgrade), in one transaction.
--
-- The rules (on every session but the administrator's, who holds no row in tavro.usuario and
-- writes as the database's owner):
--   - a changed weight limit is never null, negative or below the produced weight (ORA-20101);
--   - an automatic sample stays marked and automatic (ORA-20102);
--   - lots and pre-labels are written only for the companies the user may work for (ORA-20103,
--     in tavro.tavro_require_right_trigger of 06);
--   - the stamps of a weight-limit change and of a sample mark are the session's user and the
--     server clock, set here when the stamped value changes and kept as they were otherwise.
-- Every change of a weight limit (the administrator's too) adds a row to the history with the
-- reason the client wrote in motivo_alteracao_peso; the reason is then cleared.

CREATE TABLE IF NOT EXISTS sys.schema_version (
    version integer NOT NULL
);
GRANT SELECT ON sys.schema_version TO PUBLIC;

ALTER TABLE tavro_pcp.lote_separacao ADD COLUMN IF NOT EXISTS motivo_alteracao_peso text;
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint WHERE conname = 'tam_lote_separacao_motivo_alteracao_peso') THEN
        ALTER TABLE tavro_pcp.lote_separacao ADD CONSTRAINT tam_lote_separacao_motivo_alteracao_peso
            CHECK (CASE WHEN motivo_alteracao_peso IS NULL OR char_length(motivo_alteracao_peso) <= 200 THEN true
                   ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO', 'MOTIVO_ALTERACAO_PESO',
                                            motivo_alteracao_peso, 200) END);
    END IF;
END
$$;

CREATE TABLE IF NOT EXISTS tavro_pcp.lote_separacao_historico (
    id_historico             numeric NOT NULL CONSTRAINT pk_lote_separacao_historico PRIMARY KEY,
    id_lote_separacao        numeric NOT NULL,
    peso_limite_anterior     numeric(12,3),
    peso_limite_novo         numeric(12,3),
    peso_produzido           numeric(12,3),
    usuario                  text NOT NULL,
    estacao                  text,
    data_alteracao           timestamp(0) NOT NULL,
    motivo                   text,
    CONSTRAINT tam_lote_separacao_historico_usuario CHECK (CASE WHEN usuario IS NULL OR char_length(usuario) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO_HISTORICO', 'USUARIO', usuario, 30) END),
    CONSTRAINT tam_lote_separacao_historico_estacao CHECK (CASE WHEN estacao IS NULL OR char_length(estacao) <= 64 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO_HISTORICO', 'ESTACAO', estacao, 64) END),
    CONSTRAINT tam_lote_separacao_historico_motivo CHECK (CASE WHEN motivo IS NULL OR char_length(motivo) <= 200 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO_HISTORICO', 'MOTIVO', motivo, 200) END)
);
CREATE SEQUENCE IF NOT EXISTS tavro_pcp.seq_lote_separacao_historico;
CREATE INDEX IF NOT EXISTS idx_lote_separacao_historico_lote
    ON tavro_pcp.lote_separacao_historico (id_lote_separacao, data_alteracao);

-- The module's users read the history (as the other lot tables); nobody but its owner writes it.
DO $$
DECLARE
    grantee text;
BEGIN
    FOR grantee IN SELECT r.rolname FROM pg_catalog.pg_roles r
                    WHERE r.rolname = 'TAVRO_USER'
                       OR r.rolname IN (SELECT u.username FROM sys.dba_users u)
    LOOP
        EXECUTE format('GRANT SELECT ON tavro_pcp.lote_separacao_historico TO %I', grantee);
        EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON tavro_pcp.lote_separacao_historico FROM %I',
                       grantee);
        -- A user of an older database was granted the tables it had then: the new column is
        -- covered by the table's grants already.
    END LOOP;
END
$$;
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON tavro_pcp.lote_separacao_historico FROM PUBLIC;

-- Whether the session is a user of the module (the rules apply) rather than the administrator.
CREATE OR REPLACE FUNCTION tavro.tavro_lot_rules_apply()
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$ SELECT EXISTS (SELECT 1 FROM tavro.usuario u WHERE u.usuario = upper(session_user::text)) $$;

-- ORA-20103 when the session's user may not work for the company (nothing for a null company or
-- the administrator).
CREATE OR REPLACE FUNCTION tavro.tavro_require_company(empresa numeric)
RETURNS numeric
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF empresa IS NOT NULL
       AND EXISTS (SELECT 1 FROM tavro.usuario u WHERE u.usuario = upper(session_user::text))
       AND NOT EXISTS (SELECT 1 FROM tavro.usuario_empresa e
                        WHERE e.usuario = upper(session_user::text) AND e.codigo_empresa = empresa) THEN
        RAISE EXCEPTION 'ORA-20103: Atenção! Usuário sem permissão para alterar registros desta empresa!'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN 0;
END
$$;

-- The workstation the session named (tavro.estacao, set by the data layer from the machine's name).
CREATE OR REPLACE FUNCTION tavro.tavro_estacao()
RETURNS text
LANGUAGE sql STABLE
AS $$ SELECT left(nullif(current_setting('tavro.estacao', true), ''), 64) $$;

-- The weight limit: the rule, the stamps, the history and the reason.
CREATE OR REPLACE FUNCTION tavro_pcp.trg_lote_separacao_peso()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    rules boolean := EXISTS (SELECT 1 FROM tavro.usuario u WHERE u.usuario = upper(session_user::text));
    changed boolean := round(NEW.peso_limite_lote, 3) IS DISTINCT FROM round(OLD.peso_limite_lote, 3);
BEGIN
    -- The reason is cleared below, before the column's own check would see it: its length is
    -- checked here, as the column would.
    IF char_length(NEW.motivo_alteracao_peso) > 200 THEN
        PERFORM sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO', 'MOTIVO_ALTERACAO_PESO',
                                    NEW.motivo_alteracao_peso, 200);
    END IF;
    IF changed THEN
        IF rules AND (NEW.peso_limite_lote IS NULL OR round(NEW.peso_limite_lote, 3) < 0
                      OR round(NEW.peso_limite_lote, 3) < round(NEW.peso_produzido, 3)) THEN
            RAISE EXCEPTION 'ORA-20101: Atenção! o Peso Limite não pode ser menor que o peso produzido!';
        END IF;
        INSERT INTO tavro_pcp.lote_separacao_historico
            (id_historico, id_lote_separacao, peso_limite_anterior, peso_limite_novo, peso_produzido,
             usuario, estacao, data_alteracao, motivo)
        VALUES (nextval('tavro_pcp.seq_lote_separacao_historico'), NEW.id_lote_separacao,
                OLD.peso_limite_lote, round(NEW.peso_limite_lote, 3), NEW.peso_produzido,
                upper(session_user::text), tavro.tavro_estacao(), tavro_ora.ora_sysdate(),
                NEW.motivo_alteracao_peso);
    END IF;
    IF rules THEN
        IF changed THEN
            NEW.usuario_alteracao_peso := upper(session_user::text);
            NEW.data_alteracao_peso := tavro_ora.ora_sysdate();
        ELSE
            NEW.usuario_alteracao_peso := OLD.usuario_alteracao_peso;
            NEW.data_alteracao_peso := OLD.data_alteracao_peso;
        END IF;
    END IF;
    NEW.motivo_alteracao_peso := NULL;
    RETURN NEW;
END
$$;

-- A sample: an automatic one stays marked and automatic; the mark's stamps. Nothing to look up when
-- the statement named the columns without changing them.
CREATE OR REPLACE FUNCTION tavro_pcp.trg_pre_etiqueta_amostra()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NEW.amostra IS NOT DISTINCT FROM OLD.amostra
       AND NEW.amostra_automatica IS NOT DISTINCT FROM OLD.amostra_automatica
       AND NEW.user_separacao_amostra IS NOT DISTINCT FROM OLD.user_separacao_amostra
       AND NEW.data_separacao_amostra IS NOT DISTINCT FROM OLD.data_separacao_amostra THEN
        RETURN NEW;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM tavro.usuario u WHERE u.usuario = upper(session_user::text)) THEN
        RETURN NEW;
    END IF;
    IF OLD.amostra_automatica = 1 AND OLD.amostra = 'S'
       AND (NEW.amostra IS DISTINCT FROM 'S' OR NEW.amostra_automatica IS DISTINCT FROM 1) THEN
        RAISE EXCEPTION 'ORA-20102: Atenção! Esta amostra foi gerada automaticamente, não é permitido desmarcar!';
    END IF;
    IF NEW.amostra IS NOT DISTINCT FROM OLD.amostra THEN
        NEW.user_separacao_amostra := OLD.user_separacao_amostra;
        NEW.data_separacao_amostra := OLD.data_separacao_amostra;
    ELSIF NEW.amostra = 'S' THEN
        NEW.user_separacao_amostra := upper(session_user::text);
        NEW.data_separacao_amostra := tavro_ora.ora_sysdate();
    ELSE
        NEW.user_separacao_amostra := NULL;
        NEW.data_separacao_amostra := NULL;
    END IF;
    RETURN NEW;
END
$$;

-- Triggers of one table fire in the order of their names: the right (_bu) and the accounts (_ctb)
-- before the rule (_peso).
CREATE OR REPLACE TRIGGER trg_lote_separacao_peso
    BEFORE UPDATE OF peso_limite_lote, usuario_alteracao_peso, data_alteracao_peso, motivo_alteracao_peso
    ON tavro_pcp.lote_separacao
    FOR EACH ROW
    EXECUTE FUNCTION tavro_pcp.trg_lote_separacao_peso();

CREATE OR REPLACE TRIGGER trg_pre_etiqueta_amostra
    BEFORE UPDATE OF amostra, amostra_automatica, user_separacao_amostra, data_separacao_amostra
    ON tavro_pcp.pre_etiqueta
    FOR EACH ROW
    EXECUTE FUNCTION tavro_pcp.trg_pre_etiqueta_amostra();
