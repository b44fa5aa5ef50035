-- The business tables of the host database: companies, products, slaughter destinations, sales and
-- production orders, production lots with their pre-labels, automatic production with its entry
-- lots (boxes), cold chambers and storage addresses.
--
-- Conventions: names unquoted (lower case); NUMBER -> numeric, NUMBER(p,s) -> numeric(p,s) (the
-- server rounds to the scale and refuses a value beyond the precision); dates timestamp(0) (wall
-- clock, no zone); texts are text with a length rule per column (tam_<table>_<column>, the size of
-- the column's VARCHAR2(n) or CHAR(n)) that refuses a value too long with the message naming the
-- column (sys.value_too_large); BLOB -> bytea. Keys and references carry the names (pk_, uk_, fk_)
-- that the constraint errors report.

CREATE TABLE tavro_fis.empresa (
    codigo_empresa           numeric NOT NULL CONSTRAINT pk_empresa PRIMARY KEY,
    razao_social             text NOT NULL,
    nome_fantasia            text,
    cnpj                     text,
    inscricao_estadual       text,
    endereco                 text,
    bairro                   text,
    cidade                   text,
    uf                       text,
    cep                      text,
    telefone                 text,
    numero_sif               numeric(6),
    logotipo                 bytea,
    contabilizacao_online    numeric(1) DEFAULT 0 NOT NULL,
    ativo                    text DEFAULT 'S',
    CONSTRAINT tam_empresa_razao_social CHECK (CASE WHEN razao_social IS NULL OR char_length(razao_social) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'RAZAO_SOCIAL', razao_social, 60) END),
    CONSTRAINT tam_empresa_nome_fantasia CHECK (CASE WHEN nome_fantasia IS NULL OR char_length(nome_fantasia) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'NOME_FANTASIA', nome_fantasia, 60) END),
    CONSTRAINT tam_empresa_cnpj CHECK (CASE WHEN cnpj IS NULL OR char_length(cnpj) <= 18 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'CNPJ', cnpj, 18) END),
    CONSTRAINT tam_empresa_inscricao_estadual CHECK (CASE WHEN inscricao_estadual IS NULL OR char_length(inscricao_estadual) <= 20 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'INSCRICAO_ESTADUAL', inscricao_estadual, 20) END),
    CONSTRAINT tam_empresa_endereco CHECK (CASE WHEN endereco IS NULL OR char_length(endereco) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'ENDERECO', endereco, 60) END),
    CONSTRAINT tam_empresa_bairro CHECK (CASE WHEN bairro IS NULL OR char_length(bairro) <= 40 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'BAIRRO', bairro, 40) END),
    CONSTRAINT tam_empresa_cidade CHECK (CASE WHEN cidade IS NULL OR char_length(cidade) <= 40 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'CIDADE', cidade, 40) END),
    CONSTRAINT tam_empresa_uf CHECK (CASE WHEN uf IS NULL OR char_length(uf) <= 2 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'UF', uf, 2) END),
    CONSTRAINT tam_empresa_cep CHECK (CASE WHEN cep IS NULL OR char_length(cep) <= 9 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'CEP', cep, 9) END),
    CONSTRAINT tam_empresa_telefone CHECK (CASE WHEN telefone IS NULL OR char_length(telefone) <= 20 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'TELEFONE', telefone, 20) END),
    CONSTRAINT tam_empresa_ativo CHECK (CASE WHEN ativo IS NULL OR char_length(ativo) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_FIS', 'EMPRESA', 'ATIVO', ativo, 1) END)
);

CREATE TABLE tavro_ven.produto (
    sequencial_produto       numeric NOT NULL CONSTRAINT pk_produto PRIMARY KEY,
    codigo_produto           text NOT NULL CONSTRAINT uk_produto_codigo_produto UNIQUE,
    descricao                text NOT NULL,
    descricao_reduzida       text,
    unidade                  text DEFAULT 'KG',
    especie                  text,
    ncm                      text,
    peso_padrao_caixa        numeric(12,3),
    utiliza_pre_pesagem      numeric(1) DEFAULT 0 NOT NULL,
    ativo                    text DEFAULT 'S',
    CONSTRAINT tam_produto_codigo_produto CHECK (CASE WHEN codigo_produto IS NULL OR char_length(codigo_produto) <= 20 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'PRODUTO', 'CODIGO_PRODUTO', codigo_produto, 20) END),
    CONSTRAINT tam_produto_descricao CHECK (CASE WHEN descricao IS NULL OR char_length(descricao) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'PRODUTO', 'DESCRICAO', descricao, 60) END),
    CONSTRAINT tam_produto_descricao_reduzida CHECK (CASE WHEN descricao_reduzida IS NULL OR char_length(descricao_reduzida) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'PRODUTO', 'DESCRICAO_REDUZIDA', descricao_reduzida, 30) END),
    CONSTRAINT tam_produto_unidade CHECK (CASE WHEN unidade IS NULL OR char_length(unidade) <= 3 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'PRODUTO', 'UNIDADE', unidade, 3) END),
    CONSTRAINT tam_produto_especie CHECK (CASE WHEN especie IS NULL OR char_length(especie) <= 20 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'PRODUTO', 'ESPECIE', especie, 20) END),
    CONSTRAINT tam_produto_ncm CHECK (CASE WHEN ncm IS NULL OR char_length(ncm) <= 10 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'PRODUTO', 'NCM', ncm, 10) END),
    CONSTRAINT tam_produto_ativo CHECK (CASE WHEN ativo IS NULL OR char_length(ativo) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'PRODUTO', 'ATIVO', ativo, 1) END)
);

CREATE TABLE tavro_pec.destino_abate (
    id_destino_abate         numeric NOT NULL CONSTRAINT pk_destino_abate PRIMARY KEY,
    descricao                text NOT NULL,
    sigla                    text,
    utiliza_coleta_lote      numeric(1) DEFAULT 0 NOT NULL,
    coleta_primeira_caixa_lote numeric(1) DEFAULT 0 NOT NULL,
    coleta_aleatoria_caixa_lote numeric(1) DEFAULT 0 NOT NULL,
    coleta_ultima_caixa_lote numeric(1) DEFAULT 0 NOT NULL,
    qtde_caixa_coleta_lote   numeric(4) DEFAULT 0 NOT NULL,
    formatacao_lote          numeric(1) DEFAULT 1 NOT NULL,
    ativo                    text DEFAULT 'S',
    CONSTRAINT tam_destino_abate_descricao CHECK (CASE WHEN descricao IS NULL OR char_length(descricao) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_PEC', 'DESTINO_ABATE', 'DESCRICAO', descricao, 60) END),
    CONSTRAINT tam_destino_abate_sigla CHECK (CASE WHEN sigla IS NULL OR char_length(sigla) <= 10 THEN true
        ELSE sys.value_too_large('TAVRO_PEC', 'DESTINO_ABATE', 'SIGLA', sigla, 10) END),
    CONSTRAINT tam_destino_abate_ativo CHECK (CASE WHEN ativo IS NULL OR char_length(ativo) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_PEC', 'DESTINO_ABATE', 'ATIVO', ativo, 1) END)
);

CREATE TABLE tavro_ven.ordem_venda (
    id_ordem_venda           numeric NOT NULL CONSTRAINT pk_ordem_venda PRIMARY KEY,
    codigo_empresa           numeric NOT NULL CONSTRAINT fk_ordem_venda_codigo_empresa
        REFERENCES tavro_fis.empresa (codigo_empresa),
    id_destino_abate         numeric CONSTRAINT fk_ordem_venda_id_destino_abate
        REFERENCES tavro_pec.destino_abate (id_destino_abate),
    numero_pedido            numeric(10),
    data_emissao             timestamp(0),
    data_entrega             timestamp(0),
    cliente                  text,
    cidade_destino           text,
    pais_destino             text,
    situacao                 text DEFAULT 'A',
    observacao               text,
    CONSTRAINT tam_ordem_venda_cliente CHECK (CASE WHEN cliente IS NULL OR char_length(cliente) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'ORDEM_VENDA', 'CLIENTE', cliente, 60) END),
    CONSTRAINT tam_ordem_venda_cidade_destino CHECK (CASE WHEN cidade_destino IS NULL OR char_length(cidade_destino) <= 40 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'ORDEM_VENDA', 'CIDADE_DESTINO', cidade_destino, 40) END),
    CONSTRAINT tam_ordem_venda_pais_destino CHECK (CASE WHEN pais_destino IS NULL OR char_length(pais_destino) <= 40 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'ORDEM_VENDA', 'PAIS_DESTINO', pais_destino, 40) END),
    CONSTRAINT tam_ordem_venda_situacao CHECK (CASE WHEN situacao IS NULL OR char_length(situacao) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'ORDEM_VENDA', 'SITUACAO', situacao, 1) END),
    CONSTRAINT tam_ordem_venda_observacao CHECK (CASE WHEN observacao IS NULL OR char_length(observacao) <= 200 THEN true
        ELSE sys.value_too_large('TAVRO_VEN', 'ORDEM_VENDA', 'OBSERVACAO', observacao, 200) END)
);

CREATE TABLE tavro_pcp.tabela_pcp (
    id_tabela_pcp            numeric NOT NULL CONSTRAINT pk_tabela_pcp PRIMARY KEY,
    codigo_empresa           numeric NOT NULL CONSTRAINT fk_tabela_pcp_codigo_empresa
        REFERENCES tavro_fis.empresa (codigo_empresa),
    data_programacao         timestamp(0) NOT NULL,
    descricao                text,
    situacao                 text DEFAULT 'A',
    turno                    numeric(1),
    data_criacao             timestamp(0),
    usuario_criacao          text,
    data_encerramento        timestamp(0),
    usuario_encerramento     text,
    CONSTRAINT tam_tabela_pcp_descricao CHECK (CASE WHEN descricao IS NULL OR char_length(descricao) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'TABELA_PCP', 'DESCRICAO', descricao, 60) END),
    CONSTRAINT tam_tabela_pcp_situacao CHECK (CASE WHEN situacao IS NULL OR char_length(situacao) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'TABELA_PCP', 'SITUACAO', situacao, 1) END),
    CONSTRAINT tam_tabela_pcp_usuario_criacao CHECK (CASE WHEN usuario_criacao IS NULL OR char_length(usuario_criacao) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'TABELA_PCP', 'USUARIO_CRIACAO', usuario_criacao, 30) END),
    CONSTRAINT tam_tabela_pcp_usuario_encerramento CHECK (CASE WHEN usuario_encerramento IS NULL OR char_length(usuario_encerramento) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'TABELA_PCP', 'USUARIO_ENCERRAMENTO', usuario_encerramento, 30) END)
);

CREATE TABLE tavro_pcp.item_tabela_pcp (
    id_item_tabela_pcp       numeric NOT NULL CONSTRAINT pk_item_tabela_pcp PRIMARY KEY,
    id_tabela_pcp            numeric NOT NULL CONSTRAINT fk_item_tabela_pcp_id_tabela_pcp
        REFERENCES tavro_pcp.tabela_pcp (id_tabela_pcp),
    sequencial_produto       numeric NOT NULL CONSTRAINT fk_item_tabela_pcp_sequencial_produto
        REFERENCES tavro_ven.produto (sequencial_produto),
    id_ordem_venda           numeric CONSTRAINT fk_item_tabela_pcp_id_ordem_venda
        REFERENCES tavro_ven.ordem_venda (id_ordem_venda),
    quantidade               numeric(12,3),
    quantidade_caixas        numeric(8),
    quantidade_produzida     numeric(12,3) DEFAULT 0,
    observacao               text,
    CONSTRAINT tam_item_tabela_pcp_observacao CHECK (CASE WHEN observacao IS NULL OR char_length(observacao) <= 200 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'ITEM_TABELA_PCP', 'OBSERVACAO', observacao, 200) END)
);

CREATE TABLE tavro_mat.camara (
    id_camara                numeric NOT NULL CONSTRAINT pk_camara PRIMARY KEY,
    codigo_empresa           numeric CONSTRAINT fk_camara_codigo_empresa
        REFERENCES tavro_fis.empresa (codigo_empresa),
    codigo_camara            text,
    descricao                text,
    temperatura_minima       numeric(5,1),
    temperatura_maxima       numeric(5,1),
    ativo                    text DEFAULT 'S',
    CONSTRAINT tam_camara_codigo_camara CHECK (CASE WHEN codigo_camara IS NULL OR char_length(codigo_camara) <= 10 THEN true
        ELSE sys.value_too_large('TAVRO_MAT', 'CAMARA', 'CODIGO_CAMARA', codigo_camara, 10) END),
    CONSTRAINT tam_camara_descricao CHECK (CASE WHEN descricao IS NULL OR char_length(descricao) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_MAT', 'CAMARA', 'DESCRICAO', descricao, 60) END),
    CONSTRAINT tam_camara_ativo CHECK (CASE WHEN ativo IS NULL OR char_length(ativo) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_MAT', 'CAMARA', 'ATIVO', ativo, 1) END)
);

CREATE TABLE tavro_mat.endereco_almoxarifado (
    id_endereco_almoxarifado numeric NOT NULL CONSTRAINT pk_endereco_almoxarifado PRIMARY KEY,
    id_camara                numeric NOT NULL CONSTRAINT fk_endereco_almoxarifado_id_camara
        REFERENCES tavro_mat.camara (id_camara),
    busca                    text,
    descricao                text,
    capacidade_caixas        numeric(8),
    ativo                    text DEFAULT 'S',
    CONSTRAINT tam_endereco_almoxarifado_busca CHECK (CASE WHEN busca IS NULL OR char_length(busca) <= 20 THEN true
        ELSE sys.value_too_large('TAVRO_MAT', 'ENDERECO_ALMOXARIFADO', 'BUSCA', busca, 20) END),
    CONSTRAINT tam_endereco_almoxarifado_descricao CHECK (CASE WHEN descricao IS NULL OR char_length(descricao) <= 60 THEN true
        ELSE sys.value_too_large('TAVRO_MAT', 'ENDERECO_ALMOXARIFADO', 'DESCRICAO', descricao, 60) END),
    CONSTRAINT tam_endereco_almoxarifado_ativo CHECK (CASE WHEN ativo IS NULL OR char_length(ativo) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_MAT', 'ENDERECO_ALMOXARIFADO', 'ATIVO', ativo, 1) END)
);

CREATE TABLE tavro_pcp.lote_separacao (
    id_lote_separacao        numeric NOT NULL CONSTRAINT pk_lote_separacao PRIMARY KEY,
    codigo_empresa           numeric NOT NULL CONSTRAINT fk_lote_separacao_codigo_empresa
        REFERENCES tavro_fis.empresa (codigo_empresa),
    sequencial_produto       numeric NOT NULL CONSTRAINT fk_lote_separacao_sequencial_produto
        REFERENCES tavro_ven.produto (sequencial_produto),
    data_lote                timestamp(0) NOT NULL,
    sequencia_lote           numeric(6) NOT NULL,
    peso_limite_lote         numeric(12,3),
    peso_produzido           numeric(12,3) DEFAULT 0 NOT NULL,
    total_amostras           numeric(6) DEFAULT 0 NOT NULL,
    situacao                 text DEFAULT 'A' NOT NULL,
    data_criacao             timestamp(0),
    usuario_criacao          text,
    data_fechamento          timestamp(0),
    usuario_alteracao_peso   text,
    data_alteracao_peso      timestamp(0),
    CONSTRAINT tam_lote_separacao_situacao CHECK (CASE WHEN situacao IS NULL OR char_length(situacao) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO', 'SITUACAO', situacao, 1) END),
    CONSTRAINT tam_lote_separacao_usuario_criacao CHECK (CASE WHEN usuario_criacao IS NULL OR char_length(usuario_criacao) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO', 'USUARIO_CRIACAO', usuario_criacao, 30) END),
    CONSTRAINT tam_lote_separacao_usuario_alteracao_peso CHECK (CASE WHEN usuario_alteracao_peso IS NULL OR char_length(usuario_alteracao_peso) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_SEPARACAO', 'USUARIO_ALTERACAO_PESO', usuario_alteracao_peso, 30) END)
);

CREATE TABLE tavro_pcp.pre_etiqueta (
    id_pre_etiqueta          numeric NOT NULL CONSTRAINT pk_pre_etiqueta PRIMARY KEY,
    id_lote_separacao        numeric CONSTRAINT fk_pre_etiqueta_id_lote_separacao
        REFERENCES tavro_pcp.lote_separacao (id_lote_separacao),
    id_tabela_pcp            numeric NOT NULL CONSTRAINT fk_pre_etiqueta_id_tabela_pcp
        REFERENCES tavro_pcp.tabela_pcp (id_tabela_pcp),
    sequencial_produto       numeric NOT NULL CONSTRAINT fk_pre_etiqueta_sequencial_produto
        REFERENCES tavro_ven.produto (sequencial_produto),
    sequencia_etiqueta       numeric(6),
    data_criacao             timestamp(0),
    usuario_criacao          text,
    numero_balanca           numeric(3),
    peso_bruto               numeric(12,3),
    tara                     numeric(12,3),
    peso_liquido             numeric(12,3),
    pecas                    numeric(6),
    amostra                  text DEFAULT 'N',
    amostra_automatica       numeric(1),
    data_separacao_amostra   timestamp(0),
    user_separacao_amostra   text,
    data_coleta_amostra      timestamp(0),
    amostra_setada_enc_op    numeric(1),
    ultima_etiqueta_lote     numeric(1),
    CONSTRAINT tam_pre_etiqueta_usuario_criacao CHECK (CASE WHEN usuario_criacao IS NULL OR char_length(usuario_criacao) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'PRE_ETIQUETA', 'USUARIO_CRIACAO', usuario_criacao, 30) END),
    CONSTRAINT tam_pre_etiqueta_amostra CHECK (CASE WHEN amostra IS NULL OR char_length(amostra) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'PRE_ETIQUETA', 'AMOSTRA', amostra, 1) END),
    CONSTRAINT tam_pre_etiqueta_user_separacao_amostra CHECK (CASE WHEN user_separacao_amostra IS NULL OR char_length(user_separacao_amostra) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'PRE_ETIQUETA', 'USER_SEPARACAO_AMOSTRA', user_separacao_amostra, 30) END)
);

CREATE TABLE tavro_pcp.lote_entrada (
    id_lote_entrada          numeric NOT NULL CONSTRAINT pk_lote_entrada PRIMARY KEY,
    codigo_empresa           numeric CONSTRAINT fk_lote_entrada_codigo_empresa
        REFERENCES tavro_fis.empresa (codigo_empresa),
    sequencial_produto       numeric CONSTRAINT fk_lote_entrada_sequencial_produto
        REFERENCES tavro_ven.produto (sequencial_produto),
    numero_caixa             text,
    id_endereco_almoxarifado numeric CONSTRAINT fk_lote_entrada_id_endereco_almoxarifado
        REFERENCES tavro_mat.endereco_almoxarifado (id_endereco_almoxarifado),
    data_entrada             timestamp(0),
    peso_liquido             numeric(12,3),
    situacao                 text DEFAULT 'E',
    CONSTRAINT tam_lote_entrada_numero_caixa CHECK (CASE WHEN numero_caixa IS NULL OR char_length(numero_caixa) <= 20 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_ENTRADA', 'NUMERO_CAIXA', numero_caixa, 20) END),
    CONSTRAINT tam_lote_entrada_situacao CHECK (CASE WHEN situacao IS NULL OR char_length(situacao) <= 1 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'LOTE_ENTRADA', 'SITUACAO', situacao, 1) END)
);

CREATE TABLE tavro_pcp.producao_automatica (
    id_producao_automatica   numeric NOT NULL CONSTRAINT pk_producao_automatica PRIMARY KEY,
    id_pre_etiqueta          numeric NOT NULL CONSTRAINT fk_producao_automatica_id_pre_etiqueta
        REFERENCES tavro_pcp.pre_etiqueta (id_pre_etiqueta),
    id_lote_entrada          numeric CONSTRAINT fk_producao_automatica_id_lote_entrada
        REFERENCES tavro_pcp.lote_entrada (id_lote_entrada),
    data_producao            timestamp(0),
    linha_producao           numeric(3),
    usuario                  text,
    CONSTRAINT tam_producao_automatica_usuario CHECK (CASE WHEN usuario IS NULL OR char_length(usuario) <= 30 THEN true
        ELSE sys.value_too_large('TAVRO_PCP', 'PRODUCAO_AUTOMATICA', 'USUARIO', usuario, 30) END)
);

-- Indexes for the lot list (lots of a company and period; sample counts and lot formats from the
-- pre-labels; the production-order filter), the pre-label list of a lot with its boxes, the
-- pending-samples report and the production-order search.
CREATE INDEX idx_lote_separacao_emp_data ON tavro_pcp.lote_separacao (codigo_empresa, data_lote);
CREATE INDEX idx_lote_separacao_produto ON tavro_pcp.lote_separacao (sequencial_produto);
CREATE INDEX idx_pre_etiqueta_lote_seq ON tavro_pcp.pre_etiqueta (id_lote_separacao, sequencia_etiqueta);
CREATE INDEX idx_pre_etiqueta_tabela_lote ON tavro_pcp.pre_etiqueta (id_tabela_pcp, id_lote_separacao);
CREATE INDEX idx_pre_etiqueta_lote_amostra ON tavro_pcp.pre_etiqueta (id_lote_separacao, amostra);
CREATE INDEX idx_producao_automatica_etiqueta ON tavro_pcp.producao_automatica (id_pre_etiqueta);
CREATE INDEX idx_item_tabela_pcp_tabela_produto ON tavro_pcp.item_tabela_pcp (id_tabela_pcp, sequencial_produto);
CREATE INDEX idx_item_tabela_pcp_ordem_venda ON tavro_pcp.item_tabela_pcp (id_ordem_venda);
CREATE INDEX idx_tabela_pcp_emp_data ON tavro_pcp.tabela_pcp (codigo_empresa, data_programacao);
CREATE INDEX idx_ordem_venda_emp_data ON tavro_ven.ordem_venda (codigo_empresa, data_emissao);
CREATE INDEX idx_endereco_almoxarifado_camara ON tavro_mat.endereco_almoxarifado (id_camara);
CREATE INDEX IF NOT EXISTS idx_pre_etiqueta_lote_tabela ON tavro_pcp.pre_etiqueta (id_lote_separacao, id_tabela_pcp);

-- The application role and what it grants: 08_access.sql.
