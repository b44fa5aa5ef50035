#pragma once
// The texts of the lot screens in Portuguese, Spanish and English: captions and hints of their own
// controls, the column captions of their grids and their messages (IDS_n). The inherited tool-bar
// buttons take their texts from the framework's tables.

#include "si_lang.h"

#include <QString>

namespace tavro::lots {

// Messages of the lot list.
inline constexpr const char* IDS_ORDEM_NAO_CADASTRADA = "IDS_0";
inline constexpr const char* IDS_PRODUTO_NAO_CADASTRADO = "IDS_1";
inline constexpr const char* IDS_PESO_LIMITE_MENOR = "IDS_2";
inline constexpr const char* IDS_TODOS = "IDS_3";
inline constexpr const char* IDS_INFORME_PESO_LIMITE = "IDS_4";
inline constexpr const char* IDS_PERIODO_INVERTIDO = "IDS_5";
// The grid footer's row count, "%1" the number of lots listed.
inline constexpr const char* IDS_CONTAGEM_LOTES = "IDS_6";
// Message of the lot detail.
inline constexpr const char* IDS_AMOSTRA_AUTOMATICA = "IDS_0";
// The tool tip of an automatic sample's locked mark.
inline constexpr const char* IDS_DICA_AMOSTRA_AUTOMATICA = "IDS_1";
// Another workstation changed the lot (or the pre-label) between its reading and the save.
inline constexpr const char* IDS_REGISTRO_ALTERADO = "IDS_2";
// Scans in "Leitura": "%1" the code read; "%2" the lot the pre-label belongs to.
inline constexpr const char* IDS_LEITURA_DESCONHECIDA = "IDS_3";
inline constexpr const char* IDS_LEITURA_OUTRO_LOTE = "IDS_4";
// "%1" the pre-label's key.
inline constexpr const char* IDS_LEITURA_ENCONTRADA = "IDS_5";
inline constexpr const char* IDS_LEITURA_MARCADA = "IDS_6";
inline constexpr const char* IDS_LEITURA_JA_AMOSTRA = "IDS_7";

// The string id under which a grid column's caption is kept.
QString ColumnCaptionId(const QString& columnName);

void TraduzSeparacaoLotes(i18n::TsiLang& table);
void TraduzSeparacaoLotesDetalhe(i18n::TsiLang& table);

// The caption without its accelerator mark ("&Altera" -> "Altera"), as accessible names carry it.
QString SemAcelerador(const QString& caption);

} // namespace tavro::lots
