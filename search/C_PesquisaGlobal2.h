#pragma once
// TF_PesquisaGlobal2 (form F_PesquisaGlobal2, "Pesquisa "): the older twin of TF_PesquisaGlobal5.
// The same pick list without a first ordering, with the search button "&Pesquisar" in the search
// panel, Enter anywhere in the panel running the search, no automatic acceptance of a single hit
// and ROWID shown like any other column.

#include "pesquisa_palavra.h"

namespace tavro::search {

class TF_PesquisaGlobal2 : public TPesquisaPalavraBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(ui::FormOwner* owner = nullptr);

    // As TF_PesquisaGlobal5::Open without the first ordering; DefaultOperator 1 is "Contendo".
    data::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                       pgStyle Style);

    QToolButton* B_Pesquisa;

    void Pesquisar1Click();
    void B_PesquisaClick();
    void DBGrid1KeyDown(int& key, Qt::KeyboardModifiers shift);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace tavro::search
