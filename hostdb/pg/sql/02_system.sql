-- The schemas of the host database and its system tables (schema sys).
CREATE SCHEMA IF NOT EXISTS tavro;
CREATE SCHEMA IF NOT EXISTS tavro_fis;
CREATE SCHEMA IF NOT EXISTS tavro_pcp;
CREATE SCHEMA IF NOT EXISTS tavro_ven;
CREATE SCHEMA IF NOT EXISTS tavro_pec;
CREATE SCHEMA IF NOT EXISTS tavro_mat;
CREATE SCHEMA IF NOT EXISTS sys;
