-- Schema version 3: the pre-labels indexed by lot and production order (the lot list reads each
-- lot's production orders from it). Version 4: the weight-limit history keeps the lot's index alone
-- (a period's history reads the whole table, a few rows per lot at most).
--
-- Every statement here may run again: the script completes a new database after 01-07, and, with
-- 05-07, upgrades a database made by an older program (tavro-sql --upgrade), in one transaction.
-- It stamps the version, so it runs last.

CREATE INDEX IF NOT EXISTS idx_pre_etiqueta_lote_tabela ON tavro_pcp.pre_etiqueta (id_lote_separacao, id_tabela_pcp);

DROP INDEX IF EXISTS tavro_pcp.idx_lote_separacao_historico_data;

DELETE FROM sys.schema_version;
INSERT INTO sys.schema_version (version) VALUES (4);
