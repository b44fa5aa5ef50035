-- The business triggers. Lots and pre-labels are written only by users holding the right for the
-- kind of change (tavro.usuario NO_INSERT / NO_UPDATE / NO_DELETE of the session user); an update
-- that changes no value (numbers are already kept at their column's scale) needs none. A closed lot
-- was already posted to the accounts: when its company posts online, changing its weight limit is
-- rejected by the accounting integration, which records why.
--
-- Triggers of one table fire in the order of their names: the right is checked (_bu) before the
-- accounts (_ctb). A bulk load by the administrator (who holds every right) may set the two insert
-- triggers (_bi) aside inside its own transaction with ALTER TABLE ... DISABLE TRIGGER.

-- The right for the trigger's own kind of change (TG_OP), and the companies the user may work for
-- (ORA-20103, as tavro.tavro_require_company of 07 words it): a lot's own, a pre-label's production
-- table's and lot's, before and after the change. Written out here rather than called per company,
-- and only for a user of the module (the administrator, without a row in tavro.usuario, holds every
-- company): a sample click pays for one look-up of the user and one of the companies.
CREATE OR REPLACE FUNCTION tavro.tavro_require_right_trigger()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    companies numeric[];
    module_user boolean := EXISTS (SELECT 1 FROM tavro.usuario u WHERE u.usuario = upper(session_user::text));
BEGIN
    -- A user of the module writes only in a session that enabled the application role with its
    -- password (tavro.tavro_role_enabled of 08), whatever role or grant the write came through.
    IF module_user AND NOT tavro.tavro_role_enabled() THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = 'insufficient_privilege';
    END IF;
    PERFORM tavro.tavro_require_right(TG_OP);
    IF TG_TABLE_NAME IN ('lote_separacao', 'pre_etiqueta') AND module_user THEN
        IF TG_TABLE_NAME = 'lote_separacao' THEN
            IF TG_OP <> 'INSERT' THEN
                companies := array_append(companies, OLD.codigo_empresa);
            END IF;
            IF TG_OP <> 'DELETE' THEN
                companies := array_append(companies, NEW.codigo_empresa);
            END IF;
        ELSE
            IF TG_OP <> 'INSERT' THEN
                companies := companies
                    || ARRAY[(SELECT t.codigo_empresa FROM tavro_pcp.tabela_pcp t
                               WHERE t.id_tabela_pcp = OLD.id_tabela_pcp),
                             (SELECT l.codigo_empresa FROM tavro_pcp.lote_separacao l
                               WHERE l.id_lote_separacao = OLD.id_lote_separacao)];
            END IF;
            IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND (NEW.id_tabela_pcp IS DISTINCT FROM OLD.id_tabela_pcp
                                                         OR NEW.id_lote_separacao IS DISTINCT FROM OLD.id_lote_separacao)) THEN
                companies := companies
                    || ARRAY[(SELECT t.codigo_empresa FROM tavro_pcp.tabela_pcp t
                               WHERE t.id_tabela_pcp = NEW.id_tabela_pcp),
                             (SELECT l.codigo_empresa FROM tavro_pcp.lote_separacao l
                               WHERE l.id_lote_separacao = NEW.id_lote_separacao)];
            END IF;
        END IF;
        IF EXISTS (SELECT 1 FROM unnest(companies) AS c(empresa)
                    WHERE c.empresa IS NOT NULL
                      AND NOT EXISTS (SELECT 1 FROM tavro.usuario_empresa e
                                       WHERE e.usuario = upper(session_user::text)
                                         AND e.codigo_empresa = c.empresa)) THEN
            RAISE EXCEPTION 'ORA-20103: Atenção! Usuário sem permissão para alterar registros desta empresa!'
                USING ERRCODE = 'insufficient_privilege';
        END IF;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END
$$;

-- A new weight limit on a closed lot (the trigger's WHEN) of a company with online accounting.
CREATE OR REPLACE FUNCTION tavro_pcp.trg_lote_separacao_ctb()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM tavro_fis.empresa e
                WHERE e.codigo_empresa = NEW.codigo_empresa AND e.contabilizacao_online = 1) THEN
        PERFORM tavro.tavro_require_right('UPDATE');
        PERFORM tavro_fis.tavro_fis_ctb_online_lote(NEW.id_lote_separacao, NEW.codigo_empresa,
                                                    OLD.peso_limite_lote, NEW.peso_limite_lote);
    END IF;
    RETURN NEW;
END
$$;

CREATE OR REPLACE TRIGGER trg_lote_separacao_bu
    BEFORE UPDATE ON tavro_pcp.lote_separacao
    FOR EACH ROW WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION tavro.tavro_require_right_trigger();

CREATE OR REPLACE TRIGGER trg_lote_separacao_bd
    BEFORE DELETE ON tavro_pcp.lote_separacao
    FOR EACH ROW
    EXECUTE FUNCTION tavro.tavro_require_right_trigger();

CREATE OR REPLACE TRIGGER trg_lote_separacao_ctb
    BEFORE UPDATE OF peso_limite_lote ON tavro_pcp.lote_separacao
    FOR EACH ROW
    WHEN (OLD.situacao = 'F'
          AND round(NEW.peso_limite_lote, 3) IS DISTINCT FROM round(OLD.peso_limite_lote, 3))
    EXECUTE FUNCTION tavro_pcp.trg_lote_separacao_ctb();

CREATE OR REPLACE TRIGGER trg_pre_etiqueta_bu
    BEFORE UPDATE ON tavro_pcp.pre_etiqueta
    FOR EACH ROW WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION tavro.tavro_require_right_trigger();

CREATE OR REPLACE TRIGGER trg_pre_etiqueta_bd
    BEFORE DELETE ON tavro_pcp.pre_etiqueta
    FOR EACH ROW
    EXECUTE FUNCTION tavro.tavro_require_right_trigger();

-- The same rule for new lots and pre-labels.
CREATE OR REPLACE TRIGGER trg_lote_separacao_bi
    BEFORE INSERT ON tavro_pcp.lote_separacao
    FOR EACH ROW
    EXECUTE FUNCTION tavro.tavro_require_right_trigger();

CREATE OR REPLACE TRIGGER trg_pre_etiqueta_bi
    BEFORE INSERT ON tavro_pcp.pre_etiqueta
    FOR EACH ROW
    EXECUTE FUNCTION tavro.tavro_require_right_trigger();
