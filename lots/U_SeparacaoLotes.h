#pragma once
// The production-lot screen, "Lotes de Produção".

#include "ui_form.h"

namespace tavro::lots {

class TF_SeparacaoLotes : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_SeparacaoLotes(ui::FormOwner* owner = nullptr);
};

extern TF_SeparacaoLotes* F_SeparacaoLotes;

} // namespace tavro::lots
