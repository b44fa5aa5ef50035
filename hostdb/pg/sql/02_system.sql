-- The schemas of the host database and its system tables (schema sys, and the users of the
-- application in schema tavro). Logins are server roles: the server keeps their passwords; only the
-- application role's password (SET ROLE ... IDENTIFIED BY) is kept here, as a salted digest that
-- only the owner reads.

CREATE SCHEMA IF NOT EXISTS tavro;
CREATE SCHEMA IF NOT EXISTS tavro_fis;
CREATE SCHEMA IF NOT EXISTS tavro_pcp;
CREATE SCHEMA IF NOT EXISTS tavro_ven;
CREATE SCHEMA IF NOT EXISTS tavro_pec;
CREATE SCHEMA IF NOT EXISTS tavro_mat;
CREATE SCHEMA IF NOT EXISTS sys;

-- Every login finds the objects; what it may read or write is granted per table.
GRANT USAGE ON SCHEMA tavro, tavro_fis, tavro_pcp, tavro_ven, tavro_pec, tavro_mat, sys TO PUBLIC;

-- A text column's length rule: a value longer than the column's size is refused with the message
-- naming the column, as the server of the module's SQL words it.
CREATE OR REPLACE FUNCTION sys.value_too_large(owner text, table_name text, column_name text,
                                               value text, maximum integer)
    RETURNS boolean
    LANGUAGE plpgsql
    SET search_path = pg_catalog
AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = '22001',
        MESSAGE = format('ORA-12899: value too large for column "%s"."%s"."%s" (actual: %s, maximum: %s)',
                         owner, table_name, column_name, char_length(value), maximum);
END;
$$;

-- The logins of the application (one server role each).
CREATE TABLE sys.dba_users (
    username text NOT NULL CONSTRAINT pk_dba_users PRIMARY KEY,
    created  timestamp(0)
);
GRANT SELECT ON sys.dba_users TO PUBLIC;

-- The password-protected roles (SET ROLE role IDENTIFIED BY password): PBKDF2-HMAC-SHA256 digest and
-- salt in hex; a role without a hash is enabled by any member. Read only by the owner (the functions
-- of 08_access.sql run with the owner's rights).
CREATE TABLE sys.role_passwords (
    role text NOT NULL CONSTRAINT pk_role_passwords PRIMARY KEY,
    hash text,
    salt text
);
REVOKE ALL ON sys.role_passwords FROM PUBLIC;

CREATE VIEW sys.dba_roles AS SELECT role FROM sys.role_passwords;
GRANT SELECT ON sys.dba_roles TO PUBLIC;

-- The routine catalog: the packages and procedures of the module's SQL and the function that runs
-- each one (sql_name, schema-qualified).
CREATE TABLE sys.all_procedures (
    owner          text NOT NULL,
    object_name    text,
    procedure_name text NOT NULL,
    object_type    text NOT NULL CONSTRAINT ck_all_procedures_type CHECK (object_type IN ('FUNCTION', 'PROCEDURE')),
    sql_name       text NOT NULL CONSTRAINT uk_all_procedures_sql_name UNIQUE
);
GRANT SELECT ON sys.all_procedures TO PUBLIC;

INSERT INTO sys.all_procedures (owner, object_name, procedure_name, object_type, sql_name) VALUES
    ('TAVRO', 'PKG_TAVRO', 'GET_EMPRESA', 'FUNCTION', 'tavro.tavro_pkg_tavro_get_empresa'),
    ('TAVRO', 'PKG_TAVRO', 'SET_EMPRESA', 'PROCEDURE', 'tavro.tavro_pkg_tavro_set_empresa'),
    ('TAVRO', 'PKG_TAVRO', 'GET_NO_INSERT', 'FUNCTION', 'tavro.tavro_pkg_tavro_get_no_insert'),
    ('TAVRO', 'PKG_TAVRO', 'GET_NO_UPDATE', 'FUNCTION', 'tavro.tavro_pkg_tavro_get_no_update'),
    ('TAVRO', 'PKG_TAVRO', 'GET_NO_DELETE', 'FUNCTION', 'tavro.tavro_pkg_tavro_get_no_delete'),
    ('TAVRO', NULL, 'SET_NLS_PARAMETERS', 'PROCEDURE', 'tavro.tavro_set_nls_parameters'),
    ('TAVRO', 'PKG_ERRO', 'MENSAGEM_ERRO', 'FUNCTION', 'tavro.tavro_pkg_erro_mensagem_erro'),
    ('TAVRO_FIS', 'PKG_INCONSISTENCIA_CONTABIL', 'GRAVA_INCONSISTENCIA', 'PROCEDURE',
     'tavro_fis.tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia'),
    ('TAVRO_FIS', 'PKG_INCONSISTENCIA_CONTABIL', 'ZERA_INCONSISTENCIA', 'PROCEDURE',
     'tavro_fis.tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia'),
    ('TAVRO_PCP', 'PKG_LOTE_SEPARACAO', 'ETIQUETA_LOTE', 'FUNCTION',
     'tavro_pcp.tavro_pcp_pkg_lote_separacao_etiqueta_lote');

-- The users of the application: their rights (1 denies that kind of change) and companies.
CREATE TABLE tavro.usuario (
    usuario   text NOT NULL CONSTRAINT pk_usuario PRIMARY KEY,
    nome      text,
    no_insert numeric DEFAULT 0,
    no_update numeric DEFAULT 0,
    no_delete numeric DEFAULT 0,
    CONSTRAINT tam_usuario_usuario CHECK (CASE WHEN usuario IS NULL OR char_length(usuario) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO', 'USUARIO', 'USUARIO', usuario, 30) END),
    CONSTRAINT tam_usuario_nome CHECK (CASE WHEN nome IS NULL OR char_length(nome) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO', 'USUARIO', 'NOME', nome, 60) END)
);

CREATE TABLE tavro.usuario_empresa (
    usuario        text NOT NULL CONSTRAINT fk_usuario_empresa_usuario REFERENCES tavro.usuario (usuario) ON DELETE CASCADE,
    codigo_empresa numeric NOT NULL,
    CONSTRAINT pk_usuario_empresa PRIMARY KEY (usuario, codigo_empresa),
    CONSTRAINT tam_usuario_empresa_usuario CHECK (CASE WHEN usuario IS NULL OR char_length(usuario) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO', 'USUARIO_EMPRESA', 'USUARIO', usuario, 30) END)
);

-- The companies the session's user works for.
CREATE VIEW tavro.empresas_permitidas AS
    SELECT codigo_empresa FROM tavro.usuario_empresa WHERE usuario = upper(session_user::text);
