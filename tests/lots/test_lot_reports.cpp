// The pending-samples report of a lot as a person reads it (PDF text through pdftotext): the groups
// in their order, the header hidden for the samples not drawn at the order's closing, sums per group
// and in total, the draw positions, empty box and address columns, LPAD cutting long codes, the
// blank page of a lot without samples, and the preview it is shown in.

#include "DBTables.h"
#include "U_Preview.h"
#include "U_SeparacaoLotesRelatorio.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "report_engine.h"
#include "sqlite_db.h"
#include "ui_form.h"
#include "ui_testing.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tavro::data;
using tavro::lots::FiltroPendencias;
using tavro::lots::TRelatorioPendencias;
using tavro::report::BandKind;
using tavro::report::ReportEngine;

namespace {

// The text of a PDF, one entry per non-empty line, runs of spaces made one.
QStringList pdfLines(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return {QStringLiteral("pdftotext did not finish")};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(u'\n')) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}

int pdfPages(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Where each expected line is found, in order; -1 for a line missing or out of order.
std::vector<int> inOrder(const QStringList& lines, const QStringList& expected) {
    std::vector<int> at;
    int from = 0;
    for (const QString& e : expected) {
        int found = -1;
        for (int i = from; i < lines.size(); ++i)
            if (lines[i] == e) {
                found = i;
                break;
            }
        at.push_back(found);
        if (found >= 0)
            from = found + 1;
    }
    return at;
}

class LotReports : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database.DatabaseName = "Data_Base";
        database.AttachHandle(connection.handle());
    }
    void TearDown() override {
        database.DetachHandle();
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            for (const QString& f : QDir(dir.path()).entryList({"*.pdf"}))
                QFile::copy(dir.filePath(f),
                            qEnvironmentVariable("KEEP_PDF") + "/" + QString::number(++kept) + f);
    }

    void exec(const char* sql) { Connection::borrow(host.admin()).exec(sql); }

    QString numeroLote(int lote) {
        TQuery q;
        q.DatabaseName = "Data_Base";
        q.SQL.SetText(
            QStringLiteral("select substr(tavro_pcp.pkg_lote_separacao.etiqueta_lote(l.data_lote, "
                           "pr.codigo_produto, l.sequencia_lote, 1), 1, 40) n from "
                           "tavro_pcp.lote_separacao l, tavro_ven.produto pr where "
                           "pr.sequencial_produto = l.sequencial_produto and l.id_lote_separacao = %1")
                .arg(lote));
        q.Open();
        return q.FieldByName("N").AsString();
    }

    QString pdfOf(TRelatorioPendencias& relatorio, const FiltroPendencias& filtro) {
        relatorio.AbreRelatorio(filtro);
        const QString pdf = dir.filePath(QStringLiteral("pendencias-%1.pdf").arg(++pdfs));
        EXPECT_TRUE(relatorio.ExportaPDF(pdf));
        return pdf;
    }

    tavro::test::HostFixture host;
    Connection connection;
    TDatabase database;
    QTemporaryDir dir;
    int pdfs = 0;
    static inline int kept = 0;
};

TEST_F(LotReports, PendingSamplesLayoutInThePdf) {
    // A lot of the long-coded product: LPAD keeps the first nine characters of the code and the
    // first ten of the pre-label key.
    exec(R"SQL(
INSERT INTO "TAVRO_PCP.ITEM_TABELA_PCP" (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, ID_ORDEM_VENDA)
  VALUES (4, 500, 12, 100);
INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, DATA_LOTE,
  SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO)
  VALUES (1010, 1, 12, '2026-12-15 00:00:00', 9, 500, 1234.5, 1, 'I');
INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO,
  SEQUENCIA_ETIQUETA, DATA_CRIACAO, USUARIO_CRIACAO, PESO_LIQUIDO, PECAS, AMOSTRA, AMOSTRA_AUTOMATICA,
  AMOSTRA_SETADA_ENC_OP, ULTIMA_ETIQUETA_LOTE)
  VALUES (12345678901, 1010, 500, 12, 2, '2026-12-15 10:00:00', 'BALANCA1', 1234.5, 3, 'S', 1, 0, 0);
)SQL");
    const QString lote1000 = numeroLote(1000);
    const QStringList cabecalho1000 = {
        "Lotes de Produção - Amostras Pendentes",
        "Empresa: 1 - Frigorífico Modelo Ltda",
        "Lote: " + lote1000,
        "O.P.: 500 - OP Picanha Dezembro",
        "Produto: 100100 - Picanha Bovina Resfriada",
        "Amostra",
        "Pré Etiquetas Peças Peso Etiqueta Testeira Sorteio Data Coleta Câmara Descrição Endereço Descrição",
    };
    const QString s9001 = "0001001000000009001 10 20,500 CX-000123 Primeiro 15/12/2026 15:00:00 1 Câmara 01 "
                          "- Resfriados A-03-2 "
                          "Rua A - Prédio 3 - Nível 2";
    const QString s9005 = "0001001000000009005 8 18,000 CX-000999 Último";
    const QString s9003 = "0001001000000009003 9 19,750 Aleatório";
    const QString grupoOP = "Pré etiquetas sorteadas para amostragem no encerramento da O.P";
    struct Case {
        const char* what;
        FiltroPendencias filtro;
        QStringList lines; // in this order, each a whole line of the page
        QStringList absent;
    } const cases[] = {
        {"every sample of the lot: the other samples first without a header, then those drawn at the "
         "order's closing under theirs, each group with its sums, then the grand total",
         {1000, "0", 0},
         cabecalho1000 +
             QStringList{s9001, s9005, "18 38,500", grupoOP, s9003, "9 19,750", "TOTAL 27 58,250"},
         {"0001001000000009002", "0001001000000009004"}},
        {"the order and product filters of the list narrow the lot's samples",
         {1000, "100100", 500},
         cabecalho1000 + QStringList{s9001, s9005, grupoOP, s9003, "TOTAL 27 58,250"},
         {}},
        {"a blank product filter counts as every product",
         {1000, "  ", 0},
         {s9001, s9005, s9003, "TOTAL 27 58,250"},
         {}},
        {"long codes cut by LPAD; a group of one sample without a closing draw",
         {1010, "0", 0},
         {"Lote: " + numeroLote(1010), "Produto: 1234567890123 - Produto de código longo",
          "1234567891234567890 3 1.234,500 Aleatório", "3 1.234,500", "TOTAL 3 1.234,500"},
         {grupoOP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRelatorioPendencias relatorio;
        const QString pdf = pdfOf(relatorio, c.filtro);
        const QStringList lines = pdfLines(pdf);
        const std::vector<int> at = inOrder(lines, c.lines);
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_GE(at[i], 0) << "missing or out of order: " << c.lines[static_cast<int>(i)].toStdString()
                                << "\n"
                                << lines.join('\n').toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(lines.join('\n').contains(a)) << a.toStdString();
        ASSERT_FALSE(lines.isEmpty());
        // The footer: system name, user, date of printing and page number.
        EXPECT_TRUE(QRegularExpression(
                        "^BRINTOVA - Software Usuário: ?OPERADOR Emissão: ?\\d\\d/\\d\\d/\\d{4} Pag\\.: 1$")
                        .match(lines.last())
                        .hasMatch())
            << lines.last().toStdString();
        EXPECT_EQ(pdfPages(pdf), 1);
    }
}

TEST_F(LotReports, GroupHeaderHiddenWithoutADescription) {
    TRelatorioPendencias relatorio;
    relatorio.AbreRelatorio({1000, "0", 0});
    ReportEngine engine(relatorio.ppRelatorio);
    ASSERT_EQ(engine.generate(), 1);
    struct Placed {
        BandKind kind;
        qint64 row;
        bool operator==(const Placed&) const = default;
    };
    std::vector<Placed> placed;
    for (const auto& band : engine.page(0).bands)
        placed.push_back({band.kind, band.row});
    // The first group (not drawn at the closing) prints no header; the second prints its own.
    EXPECT_EQ(placed, (std::vector<Placed>{{BandKind::PageHeader, -1},
                                           {BandKind::Detail, 0},
                                           {BandKind::Detail, 1},
                                           {BandKind::GroupFooter, 1},
                                           {BandKind::GroupHeader, 2},
                                           {BandKind::Detail, 2},
                                           {BandKind::GroupFooter, 2},
                                           {BandKind::Summary, -1},
                                           {BandKind::PageFooter, -1}}));
    for (const auto& band : engine.page(0).bands) {
        if (band.kind == BandKind::GroupHeader) {
            EXPECT_NEAR(band.height / 100.0, 0.217 * 25.4, 0.01) << "0.217 inches while it shows";
        }
    }
}

TEST_F(LotReports, AGroupIsKeptTogetherOnTheNextPage) {
    // 54 samples not drawn at the closing nearly fill page 1; the group of the 9 drawn at the closing
    // would start there but moves whole to page 2.
    QString sql =
        R"SQL(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP,
  SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, DATA_CRIACAO, USUARIO_CRIACAO, PESO_LIQUIDO, PECAS, AMOSTRA,
  AMOSTRA_AUTOMATICA, AMOSTRA_SETADA_ENC_OP, ULTIMA_ETIQUETA_LOTE) VALUES )SQL";
    for (int i = 0; i < 60; ++i)
        sql += QStringLiteral("%1(%2, 1000, 500, 10, %3, '2026-12-15 12:00:00', 'B', 10, 1, 'S', 1, %4, 0)")
                   .arg(i ? "," : "")
                   .arg(20000 + i)
                   .arg(100 + i)
                   .arg(i < 52 ? 0 : 1);
    exec(sql.toUtf8().constData());
    TRelatorioPendencias relatorio;
    const QString pdf = pdfOf(relatorio, {1000, "0", 0});
    EXPECT_EQ(pdfPages(pdf), 2);
    const QStringList lines = pdfLines(pdf);
    const int pagina2 = lines.indexOf(QRegularExpression(".*Pag\\.: 1"));
    const int grupoOP = lines.indexOf("Pré etiquetas sorteadas para amostragem no encerramento da O.P");
    ASSERT_GE(pagina2, 0);
    EXPECT_GT(grupoOP, pagina2) << "the group drawn at the closing starts page 2\n"
                                << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("Lotes de Produção - Amostras Pendentes").size(), 2) << "the header on every page";
    EXPECT_TRUE(lines.contains("TOTAL 87 658,250")) << lines.join('\n').toStdString();
}

TEST_F(LotReports, LotWithoutMatchingSamplesGivesABlankPage) {
    struct Case {
        const char* what;
        FiltroPendencias filtro;
    } const cases[] = {
        {"a lot without samples", {1001, "0", 0}},
        {"another production order", {1000, "0", 501}},
        {"another product", {1000, "100200", 0}},
        {"no such lot", {424242, "0", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRelatorioPendencias relatorio;
        const QString pdf = pdfOf(relatorio, c.filtro);
        EXPECT_EQ(pdfPages(pdf), 1);
        EXPECT_EQ(pdfLines(pdf), QStringList{});
    }
}

TEST_F(LotReports, PendenciasShowsThePreviewAndReleasesIt) {
    auto* lista = tavro::ui::TForm::Create<tavro::ui::TForm>(nullptr);
    lista->setObjectName("F_SeparacaoLotes");
    bool shown = false;
    tavro::ui::testing::whileModal<tavro::framework::TF_Preview>([&](tavro::framework::TF_Preview* preview) {
        ASSERT_NE(preview, nullptr);
        QApplication::processEvents();
        shown = true;
        EXPECT_EQ(preview->Owner(), lista);
        EXPECT_EQ(preview->ppViewer1->pageCount(), 1);
        EXPECT_TRUE(preview->ppViewer1->engine()->page(0).texts().contains("TOTAL"));
        preview->Close();
    });
    tavro::lots::ExibePendencias(lista, {1000, "0", 0});
    EXPECT_TRUE(shown);
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<tavro::framework::TF_Preview*>(w), nullptr) << "the preview is released";
    // The components live on the list form and are reused.
    auto* relatorio = lista->findChild<TRelatorioPendencias*>("RelatorioPendencias");
    ASSERT_NE(relatorio, nullptr);
    EXPECT_EQ(&tavro::lots::RelatorioPendencias(lista), relatorio);
    EXPECT_EQ(relatorio->findChild<TQuery*>("Q_Relatorio"), &relatorio->Q_Relatorio);
    EXPECT_EQ(relatorio->Q_Relatorio.ParamByName("ID_LOTE_SEPARACAO").AsFloat(), 1000);

    // A database error while opening the query: no preview is shown, the error reaches the caller.
    database.DetachHandle();
    tavro::ui::testing::whileModal([](QWidget* w) { w->close(); });
    EXPECT_ANY_THROW(tavro::lots::ExibePendencias(lista, {1000, "0", 0}));
    EXPECT_EQ(tavro::ui::testing::pendingModalActions(), 1u) << "no preview was shown";
    tavro::ui::testing::clearModalActions();
    database.AttachHandle(connection.handle());
    lista->Free();
}

} // namespace
