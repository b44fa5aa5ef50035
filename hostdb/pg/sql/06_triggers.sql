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
-- (tavro.tavro_require_company, 07): a lot's own, a pre-label's production table's and lot's.
CREATE OR REPLACE FUNCTION tavro.tavro_require_right_trigger()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM tavro.tavro_require_right(TG_OP);
    IF TG_TABLE_NAME = 'lote_separacao' THEN
        IF TG_OP <> 'INSERT' THEN
            PERFORM tavro.tavro_require_company(OLD.codigo_empresa);
        END IF;
        IF TG_OP <> 'DELETE' THEN
            PERFORM tavro.tavro_require_company(NEW.codigo_empresa);
        END IF;
    ELSIF TG_TABLE_NAME = 'pre_etiqueta' THEN
        IF TG_OP <> 'INSERT' THEN
            PERFORM tavro.tavro_require_company(
                (SELECT t.codigo_empresa FROM tavro_pcp.tabela_pcp t WHERE t.id_tabela_pcp = OLD.id_tabela_pcp));
            PERFORM tavro.tavro_require_company(
                (SELECT l.codigo_empresa FROM tavro_pcp.lote_separacao l
                  WHERE l.id_lote_separacao = OLD.id_lote_separacao));
        END IF;
        IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND (NEW.id_tabela_pcp IS DISTINCT FROM OLD.id_tabela_pcp
                                                     OR NEW.id_lote_separacao IS DISTINCT FROM OLD.id_lote_separacao)) THEN
            PERFORM tavro.tavro_require_company(
                (SELECT t.codigo_empresa FROM tavro_pcp.tabela_pcp t WHERE t.id_tabela_pcp = NEW.id_tabela_pcp));
            PERFORM tavro.tavro_require_company(
                (SELECT l.codigo_empresa FROM tavro_pcp.lote_separacao l
                  WHERE l.id_lote_separacao = NEW.id_lote_separacao));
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
