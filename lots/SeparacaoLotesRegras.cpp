/*
 * Rules run on a row about to be posted: they correct or stamp its fields, or show a message and
 * abort the post. RegraPesoLimite takes its weights through ArredondaPeso, so comparing and
 * storing agree to the third decimal. RegraAmostra asks AmostraAutomatica whether a mark may be
 * removed, then brings the fields that depend on the mark into line with it.
 */
#include "SeparacaoLotesRegras.h"

#include "TDataSet.h"
#include "U_TAVRO.h"
#include "ui_application.h"
#include "ui_dialogs.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tavro::lots {

// Works on decimal text, since a typed half such as 1.0005 is seldom exact in binary. A value that
// is not finite, or has at most three decimals, comes back unchanged.
double ArredondaPeso(double peso) {
    if (!std::isfinite(peso))
        return peso;
    // Room for any finite double in fixed notation: the largest has 309 digits, and the tiniest
    // stay under 330 characters.
    char buffer[400];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, peso, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const auto point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 <= 3)
        return peso;
    // The digits up to the third decimal, and what follows them.
    std::string digits = text.substr(0, point) + text.substr(point + 1, 3);
    const std::string rest = text.substr(point + 4);
    // Tells an exact half from more than half: 2.0005 stays 2.000, while 2.00051 becomes 2.001.
    const bool beyondHalf = rest.find_first_not_of('0', 1) != std::string::npos;
    const bool roundUp = rest[0] > '5' || (rest[0] == '5' && (beyondHalf || (digits.back() - '0') % 2 == 1));
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        // Carries through trailing nines: 9.9996 has the digits 9999, which turn to 0000 and gain
        // a leading 1, giving 10.000.
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[static_cast<size_t>(i)];
    }
    digits.insert(digits.size() - 3, ".");
    // from_chars reads '.' whatever the C library's locale (strtod would follow the workstation's).
    double rounded = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), rounded);
    return negative ? -rounded : rounded;
}

namespace {

void informa(const QString& mensagem) {
    ui::MessageDlg(mensagem, ui::mtInformation, {ui::mbOK});
}

} // namespace

void RegraPesoLimite(data::TDataSet& lote, const QString& mensagem, const QString& mensagemVazio) {
    data::TField& limite = lote.FieldByName(QStringLiteral("PESO_LIMITE_LOTE"));
    const QVariant antigo = limite.OldValue();
    // An invalid value stands for an empty limit, so validity is compared before any number is.
    const QVariant novo = limite.Value();
    // A lot without a limit yet takes its first one under the same rule. What is written is what was
    // compared: a limit equal to the old one to the third decimal writes the old one back (nothing
    // changes, nothing is stamped), a changed one is written rounded as it was compared.
    if (antigo.isValid() == novo.isValid() &&
        (!novo.isValid() || ArredondaPeso(novo.toDouble()) == ArredondaPeso(antigo.toDouble()))) {
        // With 100.25 stored and 100.2504 typed, both round to 100.25 and the stored value goes
        // back.
        if (novo.isValid() && novo.toDouble() != antigo.toDouble())
            limite.SetAsFloat(antigo.toDouble());
        return;
    }
    if (!novo.isValid()) {
        informa(mensagemVazio);
        ui::Abort();
    }
    const double novoLimite = ArredondaPeso(novo.toDouble());
    const double produzido = ArredondaPeso(lote.FieldByName(QStringLiteral("PESO_PRODUZIDO")).AsFloat());
    // Equality passes: 99.9996 produced counts as 100.000, so a limit of 100 is accepted.
    if (novoLimite < produzido) {
        informa(mensagem);
        ui::Abort();
    }
    if (novoLimite != novo.toDouble())
        limite.SetAsFloat(novoLimite);
    // Reached only by a changed, accepted limit, so a refused or unchanged one leaves these stamps
    // alone.
    lote.FieldByName(QStringLiteral("USUARIO_ALTERACAO_PESO")).SetAsString(session::UsuarioBanco());
    lote.FieldByName(QStringLiteral("DATA_ALTERACAO_PESO")).SetAsDateTime(session::DataServidor());
}

bool AmostraAutomatica(const data::TDataSet& preEtiqueta) {
    const data::TField& automatica = preEtiqueta.FieldByName(QStringLiteral("AMOSTRA_AUTOMATICA"));
    return !automatica.IsNull() && automatica.AsFloat() == 1.0;
}

void RegraAmostra(data::TDataSet& preEtiqueta, const QString& mensagem, const QString& usuario) {
    data::TField& amostra = preEtiqueta.FieldByName(QStringLiteral("AMOSTRA"));
    if (amostra.AsString().isEmpty())
        amostra.SetAsString(QStringLiteral("N"));
    // Whatever is not exactly S is handled as unmarked.
    if (amostra.AsString() != QLatin1String("S")) {
        if (AmostraAutomatica(preEtiqueta)) {
            informa(mensagem);
            amostra.SetAsString(QStringLiteral("S"));
            // Must come before the abort, which leaves the function.
            preEtiqueta.Cancel();
            ui::Abort();
        }
        preEtiqueta.FieldByName(QStringLiteral("DATA_SEPARACAO_AMOSTRA")).Clear();
        preEtiqueta.FieldByName(QStringLiteral("USER_SEPARACAO_AMOSTRA")).Clear();
    } else {
        // Once posted as S the row no longer counts as automatic, so a later unmarking gets past
        // the test above.
        preEtiqueta.FieldByName(QStringLiteral("AMOSTRA_AUTOMATICA")).SetAsFloat(0);
        preEtiqueta.FieldByName(QStringLiteral("DATA_SEPARACAO_AMOSTRA"))
            .SetAsDateTime(session::DataServidor());
        preEtiqueta.FieldByName(QStringLiteral("USER_SEPARACAO_AMOSTRA")).SetAsString(usuario);
    }
    // Set last, from the mark as settled above, with the same 1 or 0 that the pre-label query
    // computes.
    preEtiqueta.FieldByName(QStringLiteral("SELECIONADO_AMOSTRA"))
        .SetAsFloat(amostra.AsString() == QLatin1String("S") ? 1 : 0);
}

} // namespace tavro::lots
