#include "U_SeparacaoLotes.h"

namespace tavro::lots {

TF_SeparacaoLotes* F_SeparacaoLotes = nullptr;

TF_SeparacaoLotes::TF_SeparacaoLotes(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_SeparacaoLotes"));
    setCaption(QStringLiteral("Lotes de Produção"));
    resize(900, 560);
}

} // namespace tavro::lots
