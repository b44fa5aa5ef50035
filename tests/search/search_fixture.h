#pragma once
// A host database with the lot fixture and a few products whose descriptions carry accents,
// quotes, percent signs, underscores and backslashes, attached as "Data_Base"; dialogs created per
// test and freed at its end.

#include "DBTables.h"
#include "host_fixture.h"
#include "ui_form.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tavro::test {

class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T> T* dialog() {
        T* form = ui::TForm::Create<T>(nullptr);
        forms_.push_back(form);
        return form;
    }

    // Makes the dialog the active window, so that its keyboard shortcuts (Enter, Esc, F3) work as
    // a user's keys do.
    static void activate(QWidget* window);

    // The values of one column of every row of an open dataset, as text, in its order; the dataset
    // is left on its first row.
    static QStringList column(data::TDataSet& dataSet, int index);

    HostFixture host;
    data::Connection connection;
    data::TDatabase database;

private:
    std::vector<ui::TForm*> forms_;
};

// The products of the fixture, "Código" and "Descrição", as the lot screen asks for them.
inline constexpr const char* kProdutos = "select pr.codigo_produto \"Código\", pr.descricao \"Descrição\" "
                                         "from tavro_ven.produto pr";
// The production orders, as the lot screen asks for them (without its date range and company).
inline constexpr const char* kOrdens =
    "select op.id_tabela_pcp \"Ordem Produção\", op.data_programacao "
    "\"Data Programação\", op.descricao \"Descrição\" from tavro_pcp.tabela_pcp op";

} // namespace tavro::test

// Readable failures for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
