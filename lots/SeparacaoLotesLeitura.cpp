/*
 * Turns the text of a scan into a pre-label key, checks the scan against a product and finds the
 * lot a key belongs to. InterpretaLeitura judges only the shape of the text; the product half of a
 * full label is tested later by confere, which rebuilds the expected label with
 * EtiquetaPreEtiqueta and compares the two. BuscaLoteDaPreEtiqueta takes the key to the database.
 * The remaining two functions read and write one flag per user in the preferences file.
 */
#include "SeparacaoLotesLeitura.h"

#include "DBTables.h"
#include "SeparacaoLotesPreferencias.h"

#include <QSettings>

namespace tavro::lots {

namespace {

// Oracle's LPAD: padded on the left to `length`, or cut to its first `length` characters.
QString lpad(const QString& text, int length) {
    return text.size() >= length ? text.left(length) : QString(length - text.size(), u'0') + text;
}

// Compares with the plain characters 0 to 9, so digits of other scripts are refused, as is an
// empty text.
bool soDigitos(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Used both to build a label and to split one, so the two directions stay in step.
constexpr int kTamanhoProduto = 9;
constexpr int kTamanhoChave = 10;

// The pre-label's lot and its printable number, computed as the lot list computes it.
constexpr const char* kLoteDaPreEtiquetaSQL = R"(SELECT P.ID_LOTE_SEPARACAO,
       PR.CODIGO_PRODUTO,
       SUBSTR(TAVRO_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE(L.DATA_LOTE, PR.CODIGO_PRODUTO, L.SEQUENCIA_LOTE,
              (SELECT MAX(D.FORMATACAO_LOTE)
                 FROM TAVRO_PCP.PRE_ETIQUETA P2, TAVRO_PCP.ITEM_TABELA_PCP IT,
                      TAVRO_VEN.ORDEM_VENDA OV, TAVRO_PEC.DESTINO_ABATE D
                WHERE P2.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO
                  AND IT.ID_TABELA_PCP = P2.ID_TABELA_PCP
                  AND IT.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
                  AND OV.ID_ORDEM_VENDA = IT.ID_ORDEM_VENDA
                  AND D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE)), 1, 40) NUMERO_LOTE
  FROM TAVRO_PCP.PRE_ETIQUETA P, TAVRO_PCP.LOTE_SEPARACAO L, TAVRO_VEN.PRODUTO PR
 WHERE P.ID_PRE_ETIQUETA = :ID_PRE_ETIQUETA
   AND L.ID_LOTE_SEPARACAO(+) = P.ID_LOTE_SEPARACAO
   AND PR.SEQUENCIAL_PRODUTO(+) = L.SEQUENCIAL_PRODUTO)";

QString chaveMarcarAoLer(const QString& usuario) {
    return ChavePreferencia(usuario, QStringLiteral("MarcarAoLer"));
}

} // namespace

// Product 1234 with key 56789 gives 0000012340000056789. The fixed format with no decimals keeps a
// long key out of exponent notation.
QString EtiquetaPreEtiqueta(const QString& codigoProduto, double idPreEtiqueta) {
    return lpad(codigoProduto, kTamanhoProduto) + lpad(QString::number(idPreEtiqueta, 'f', 0), kTamanhoChave);
}

bool Leitura::confere(const QString& codigoProduto) const {
    return valida && (etiqueta.isEmpty() || etiqueta == EtiquetaPreEtiqueta(codigoProduto, ID_PRE_ETIQUETA));
}

Leitura InterpretaLeitura(const QString& lido) {
    const QString codigo = lido.trimmed();
    Leitura leitura;
    // The length decides the form: nineteen characters are read as a label, and a bare key, held
    // to fifteen, can't be mistaken for one.
    if (codigo.size() == kTamanhoProduto + kTamanhoChave) {
        const QString chave = codigo.right(kTamanhoChave);
        if (!soDigitos(chave))
            return leitura;
        leitura.etiqueta = codigo;
        leitura.ID_PRE_ETIQUETA = chave.toDouble();
        // A key of zero leaves the reading invalid, here and for a bare key.
        leitura.valida = leitura.ID_PRE_ETIQUETA > 0;
        return leitura;
    }
    // A bare key: digits only, as many as a key has (a number exact in a double).
    if (!soDigitos(codigo) || codigo.size() > 15)
        return leitura;
    leitura.ID_PRE_ETIQUETA = codigo.toDouble();
    leitura.valida = leitura.ID_PRE_ETIQUETA > 0;
    return leitura;
}

std::optional<LoteDaPreEtiqueta> BuscaLoteDaPreEtiqueta(double idPreEtiqueta) {
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL.SetText(QString::fromUtf8(kLoteDaPreEtiquetaSQL));
    query.ParamByName(QStringLiteral("ID_PRE_ETIQUETA")).SetAsFloat(idPreEtiqueta);
    query.Open();
    // The lot and product are outer-joined, so a pre-label in no lot still gives a row; no row
    // means the key itself is unknown.
    if (query.Eof())
        return std::nullopt;
    LoteDaPreEtiqueta lote;
    lote.ID_LOTE_SEPARACAO = query.FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsFloat();
    lote.NUMERO_LOTE = query.FieldByName(QStringLiteral("NUMERO_LOTE")).AsString();
    lote.CODIGO_PRODUTO = query.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
    query.Close();
    return lote;
}

bool LeMarcarAoLer(const QString& usuario) {
    QSettings settings(ArquivoPreferencias(), QSettings::IniFormat);
    return settings.value(chaveMarcarAoLer(usuario), false).toBool();
}

void GuardaMarcarAoLer(const QString& usuario, bool marcar) {
    QSettings settings(ArquivoPreferencias(), QSettings::IniFormat);
    settings.setValue(chaveMarcarAoLer(usuario), marcar);
    settings.sync();
}

} // namespace tavro::lots
