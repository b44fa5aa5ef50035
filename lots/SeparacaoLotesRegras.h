#pragma once
// The business rules of the lot screens that act on a row being posted: the weight-limit rule of a
// lot and the stamping of a pre-label's sample mark.

#include <QString>

#include <functional>

namespace tavro::data {
class TDataSet;
}

namespace tavro::lots {

// A weight rounded to three decimal places, halves to even, on the number's shortest decimal form
// (so 1.0005 rounds to 1.000 and 1.0015 to 1.002, as typed).
double ArredondaPeso(double peso);

// The weight-limit rule, run before a lot row is posted. The limit may not fall below the produced
// weight: `mensagem` is shown and the post ends in a silent abort. An unchanged limit (to the third
// decimal) posts the stored one back; a changed one is written rounded to the third decimal (halves
// to even, as compared) and stamped with the database user and the server's time.
// A lot without a limit yet takes its first limit under the same rule. A limit erased (an empty
// field) is refused with `mensagemVazio` and a silent abort.
void RegraPesoLimite(data::TDataSet& lote, const QString& mensagem, const QString& mensagemVazio);

// Whether the pre-label on the current row was drawn as a sample automatically.
bool AmostraAutomatica(const data::TDataSet& preEtiqueta);

// The stamping of a pre-label's sample mark, run before the row is posted: an empty mark is "N"; an
// automatic sample may not be unmarked (`mensagem`, the edit cancelled, silent abort); unmarking
// clears who and when, a mark by hand stamps the server's time and `usuario`; the footer count
// follows the mark.
void RegraAmostra(data::TDataSet& preEtiqueta, const QString& mensagem, const QString& usuario);

} // namespace tavro::lots
