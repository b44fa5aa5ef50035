#pragma once
// What a hand-held scanner types into the lot detail's "Leitura" field, and where it leads.
//
// The box label carries the pre-label's ETIQUETA: the product code left-padded with zeros to nine
// characters (longer codes cut to their first nine) followed by the pre-label key left-padded to ten
// (cut likewise), nineteen characters in all. A supervisor may also type the bare key. The detail
// finds the pre-label among the lot's own; a key it does not hold is looked up in the database to
// say which lot the box belongs to.
//
//     const Leitura lida = InterpretaLeitura(edtLeitura->text());
//     if (lida.valida && Q_PreEtiqueta->Locate("ID_PRE_ETIQUETA", lida.ID_PRE_ETIQUETA)
//         && lida.confere(codigoProdutoDoLote)) ...

#include <QString>

#include <optional>

namespace tavro::lots {

// The ETIQUETA of a pre-label: LPAD(product code, 9, '0') || LPAD(key, 10, '0'), as the reports print it.
QString EtiquetaPreEtiqueta(const QString& codigoProduto, double idPreEtiqueta);

struct Leitura {
    bool valida = false; // an ETIQUETA of nineteen characters with a numeric key, or a bare key
    double ID_PRE_ETIQUETA = 0;
    QString etiqueta; // the ETIQUETA read; empty for a bare key

    // Whether the code read is that pre-label's, its product's code given: a bare key always is; an
    // ETIQUETA when it is the one the pre-label's box carries.
    bool confere(const QString& codigoProduto) const;
};

// Reads what the scanner typed (blanks around it ignored).
Leitura InterpretaLeitura(const QString& lido);

// The lot a pre-label belongs to, as the reports print its number.
struct LoteDaPreEtiqueta {
    double ID_LOTE_SEPARACAO = 0; // 0 when the pre-label is in no lot
    QString NUMERO_LOTE;
    QString CODIGO_PRODUTO;
};

// Looks the pre-label up by its key on Data_Base; none when no pre-label has it.
std::optional<LoteDaPreEtiqueta> BuscaLoteDaPreEtiqueta(double idPreEtiqueta);

// "Marcar ao ler", kept per database user between sessions in the user's settings file
// (TAVRO_USER_SETTINGS, by default tavro/lotes-producao-usuario.ini in the user's configuration
// folder). Off until the user turns it on.
bool LeMarcarAoLer(const QString& usuario);
void GuardaMarcarAoLer(const QString& usuario, bool marcar);

} // namespace tavro::lots
