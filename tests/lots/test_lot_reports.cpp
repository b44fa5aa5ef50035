// The pending-samples report of a lot as a person reads it (PDF text through pdftotext): the groups
// in their order, the header hidden for the samples not drawn at the order's closing, sums per group
// and in total, the draw positions, empty box and address columns, LPAD cutting long codes, the
// blank page of a lot without samples, and the preview it is shown in. Then the host program's
// export without the screen: its options and refusals, and its CSV against the database's rows.

#include "DBTables.h"
#include "U_Preview.h"
#include "U_SeparacaoLotesRelatorio.h"
#include "host_database.h"
#include "lot_fixture.h"
#include "report_engine.h"
#include "ui_form.h"
#include "ui_testing.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <variant>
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
    // With -layout the columns of one printed row stay on one text line, which lets the tests
    // compare a sample's row as a single string, and the last "-" sends the text to standard
    // output instead of to a file beside the PDF.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A tool that cannot start or takes more than 30 seconds gives one telling line instead of an
    // empty list, because an empty list is what the tests expect of a blank page and would pass as
    // one.
    if (!text.waitForFinished(30000))
        return {QStringLiteral("pdftotext did not finish")};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(u'\n')) {
        // simplified() also turns the form feed that pdftotext writes at a page's end into white
        // space, so a page without text adds no entry and the first line of a next page starts
        // with its own first word.
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}

// The count is taken from the "Pages:" line of pdfinfo, whose label is the six characters cut off
// by mid(6). When no such line comes, the result is -1, which no expected page count equals, so
// the calling test fails.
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
    // The search resumes after the last line found, so a repeated line needs a second occurrence.
    // A missing line leaves the start where it was and does not drag the later ones down: lines A,
    // B, C against expected A, X, C give 0, -1, 2.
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

// The rendered page as a person reads it: in every band, each text lies inside its box (nothing cut)
// and no two text boxes touch.
void expectLegible(const tavro::report::Page& page) {
    using tavro::report::TextOp;
    constexpr double kTolerance = 1.0; // layout units: 1/100 mm
    for (const tavro::report::PlacedBand& band : page.bands) {
        std::vector<const TextOp*> texts;
        // A text belongs to a band when its top edge lies in the band's height; its bottom is not
        // asked for here. The tolerance applies to the upper border only, so a box placed a
        // rounding error above its band still counts.
        for (const auto& op : page.ops)
            if (const auto* t = std::get_if<TextOp>(&op);
                t && t->rect.top() >= band.top - kTolerance && t->rect.top() < band.top + band.height)
                texts.push_back(t);
        for (size_t i = 0; i < texts.size(); ++i) {
            const TextOp& a = *texts[i];
            // The bounds are those of the drawn text, not of the box it was given, which is what
            // shows a value running over. An empty text has empty bounds and passes.
            const QRectF ink = a.textBounds();
            EXPECT_TRUE(ink.isEmpty() ||
                        a.rect.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance).contains(ink))
                << band.name.toStdString() << ": '" << a.lines.join('|').toStdString() << "' of "
                << a.elementName.toStdString() << " runs out of its box";
            // Starting at i + 1 compares each pair once and never a box with itself.
            // QRectF::intersects needs a common area, so two columns that merely share an edge
            // pass.
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(a.rect.intersects(texts[j]->rect))
                    << band.name.toStdString() << ": " << a.elementName.toStdString() << " '"
                    << a.lines.join('|').toStdString() << "' touches " << texts[j]->elementName.toStdString()
                    << " '" << texts[j]->lines.join('|').toStdString() << "'";
        }
    }
}

// No text box of the page touches a barcode, its quiet zones included.
void expectCodesClear(const tavro::report::Page& page) {
    // Each code is held against the texts of the whole page and not just those of its band, since
    // a symbol that is too tall would run into the line of the next sample.
    for (const tavro::report::BarcodeOp* code : page.barcodes()) {
        for (const auto& op : page.ops) {
            if (const auto* t = std::get_if<tavro::report::TextOp>(&op)) {
                EXPECT_FALSE(t->rect.intersects(code->rect))
                    << code->elementName.toStdString() << " " << code->text.toStdString() << " covers "
                    << t->elementName.toStdString() << " '" << t->lines.join('|').toStdString() << "'";
            }
        }
    }
}

// The PDF's pages as greyscale pictures at `dpi`, as pdftoppm renders them (a printer's raster).
std::vector<QImage> rasterise(const QString& pdf, int dpi, const QString& folder) {
    // The resolution is part of the file name, so the pictures of one PDF at 300 and at 150 dpi
    // can lie in the same folder. A second document rendered at the same resolution needs another
    // folder, or leftover pages of a longer one would be picked up too.
    const QString prefix = QDir(folder).filePath(QStringLiteral("pagina-%1").arg(dpi));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi),
                                              QStringLiteral("-gray"), QStringLiteral("-png"), pdf, prefix});
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        return {};
    // pdftoppm pads the page numbers of a document to one width, so the order by name is the order
    // of the pages. The callers rely on it when they join the codes read from page after page.
    QStringList files =
        QDir(folder).entryList({QStringLiteral("pagina-%1-*.png").arg(dpi)}, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString& f : files)
        pages.push_back(QImage(QDir(folder).filePath(f)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// The Code 128 symbols a scanner reads on a picture, top to bottom.
QStringList scanCodes(const QImage& picture) {
    using namespace zbar; // zbar.h declares its C interface in this namespace for C++
    // ZBAR_NONE addresses every symbology at once: all are switched off first, then Code 128 alone
    // is switched on. In the other order the general setting would undo the single one, and
    // nothing would be read.
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_CODE128, ZBAR_CFG_ENABLE, 1);
    // A hand-held scanner sweeps across the bars: rows only.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_X_DENSITY, 0); // no vertical scan lines
    QByteArray pixels;
    // The rows are copied one by one because QImage aligns each scan line to four bytes, while
    // zbar expects the rows without gaps. A picture 1241 pixels wide has lines of 1244 bytes;
    // passed as they are, each row would be shifted three pixels further.
    pixels.reserve(picture.width() * picture.height());
    for (int y = 0; y < picture.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width());
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(picture.width()),
                        static_cast<unsigned>(picture.height()));
    // With a null cleanup handler zbar neither copies nor frees the pixels, so the byte array must
    // stay alive and unchanged until the image is destroyed below.
    zbar_image_set_data(image, pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
    zbar_scan_image(scanner, image);
    std::vector<std::pair<int, QString>> found;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol;
         symbol = zbar_symbol_next(symbol)) {
        // A symbol is reported with the points where scan lines crossed it, in no order worth
        // relying on; the smallest y stands for its upper end. These heights are the sort key that
        // brings the codes into reading order.
        int top = std::numeric_limits<int>::max();
        for (unsigned i = 0; i < zbar_symbol_get_loc_size(symbol); ++i)
            top = std::min(top, zbar_symbol_get_loc_y(symbol, i));
        found.emplace_back(top, QString::fromLatin1(zbar_symbol_get_data(symbol)));
    }
    // The symbols and their text belong to zbar and go with the image, so this comes only after
    // the loop has copied each text into a QString.
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    std::sort(found.begin(), found.end());
    QStringList codes;
    for (const auto& [top, code] : found)
        codes << code;
    return codes;
}

// A printed text read back whole, whatever lines it was broken into.
QString whole(const QString& text) {
    // Both sides of a comparison must go through this, as blanks that belong to the value are
    // removed along with the line breaks: "30/11/2026 23:59:58" becomes "30/11/202623:59:58".
    QString t = text;
    return t.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Every test gets a database of its own with the lot data inserted, on the backend given as the
// parameter. Changes are written through the administrator's connection, while the report reads
// through the login attached to the name "Data_Base", the name by which the queries here find
// their connection.
class LotReports : public ::testing::TestWithParam<tavro::test::Backend> {
protected:
    void SetUp() override {
        // An exception while the database is being built becomes a fatal failure, upon which
        // GoogleTest skips the test's body. TearDown still runs then, so it may use only members
        // that exist from construction on and must not reach through host or login.
        try {
            host = tavro::test::HostDatabase::create(GetParam());
            tavro::test::insertLotFixture(host->admin());
            login = host->connect();
            database.DatabaseName = "Data_Base";
            login->attach(database);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override {
        // The handle is given back before the members are destroyed, since it comes from the
        // login, which must not be the first to go.
        database.DetachHandle();
        // TAVRO_KEEP_PDF=folder keeps the reports written, to look at them (pdftoppm).
        if (qEnvironmentVariableIsSet("TAVRO_KEEP_PDF"))
            for (const QString& f : QDir(dir.path()).entryList({"*.pdf"}))
                QFile::copy(dir.filePath(f),
                            qEnvironmentVariable("TAVRO_KEEP_PDF") + "/" + QString::number(++kept) + f);
    }

    void exec(const std::vector<std::string>& statements) {
        tavro::test::runBlock(host->admin(), statements);
    }

    // Twenty samples of lot 1000 not yet separated: pre-label i has the key key(i) and sequence
    // 100 + i, and was drawn at the production order's closing when closing(i).
    void insertSamples(int automatica, const std::function<qint64(int)>& key,
                       const std::function<bool(int)>& closing) {
        // Each sample counts one piece and a weight of 10, so a call adds 20 pieces and 200 in
        // weight to the lot's sums: the total of 27 pieces and 58,250 becomes 47 and 258,250. The
        // sequences 100 to 119 stay clear of 1, the number that marks the first draw.
        std::vector<std::string> samples;
        for (int i = 0; i < 20; ++i)
            samples.push_back(
                QStringLiteral(
                    "INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, "
                    "SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, DATA_CRIACAO, USUARIO_CRIACAO, PESO_LIQUIDO, "
                    "PECAS, AMOSTRA, AMOSTRA_AUTOMATICA, AMOSTRA_SETADA_ENC_OP, ULTIMA_ETIQUETA_LOTE) VALUES "
                    "(%1, 1000, 500, 10, %2, TO_DATE('15/12/2026 12:00', 'DD/MM/YYYY HH24:MI'), 'B', 10, 1, "
                    "'S', %3, %4, 0)")
                    .arg(key(i))
                    .arg(100 + i)
                    .arg(automatica)
                    .arg(closing(i) ? 1 : 0)
                    .toStdString());
        exec(samples);
    }

    // The lot's printable number, straight from the database's function with the lot's format.
    QString numeroLote(int lote) {
        // The lot's format is looked up through its pre-labels, their order items and the sale
        // order's destination; a lot without pre-labels therefore hands a null format to the
        // function. Tests compare against this result instead of a fixed text, so the number's
        // form may change in the database without touching them.
        TQuery q;
        q.DatabaseName = "Data_Base";
        q.SQL.SetText(
            QStringLiteral(
                "select substr(tavro_pcp.pkg_lote_separacao.etiqueta_lote(l.data_lote, pr.codigo_produto, "
                "l.sequencia_lote, (select max(d.formatacao_lote) from tavro_pcp.pre_etiqueta p, "
                "tavro_pcp.item_tabela_pcp it, tavro_ven.ordem_venda ov, tavro_pec.destino_abate d where "
                "p.id_lote_separacao = l.id_lote_separacao and it.id_tabela_pcp = p.id_tabela_pcp and "
                "it.sequencial_produto = l.sequencial_produto and ov.id_ordem_venda = it.id_ordem_venda "
                "and d.id_destino_abate = ov.id_destino_abate)), 1, 40) n from tavro_pcp.lote_separacao "
                "l, tavro_ven.produto pr where pr.sequencial_produto = l.sequencial_produto and "
                "l.id_lote_separacao = %1")
                .arg(lote));
        q.Open();
        return q.FieldByName("N").AsString();
    }

    QString pdfOf(TRelatorioPendencias& relatorio, const FiltroPendencias& filtro) {
        relatorio.AbreRelatorio(filtro);
        // The running number gives each report of a test its own file, so the cases of one test do
        // not overwrite each other. The check below is an EXPECT because the ASSERT macros return
        // without a value, which a function returning a string cannot do.
        const QString pdf = dir.filePath(QStringLiteral("pendencias-%1.pdf").arg(++pdfs));
        EXPECT_TRUE(relatorio.ExportaPDF(pdf));
        return pdf;
    }

    // Members are destroyed in reverse order: the database component first, then the login, then
    // the host database they both depend on. Keep the declarations in this order.
    std::unique_ptr<tavro::test::HostDatabase> host;
    std::unique_ptr<tavro::test::HostLogin> login;
    TDatabase database;
    QTemporaryDir dir;
    int pdfs = 0;
    // Static, so it goes on counting over all tests of the process: each test starts its files
    // again at pendencias-1.pdf, and QFile::copy does not overwrite an existing file, so without
    // the prefix only the first would be kept.
    static inline int kept = 0;
};

TEST_P(LotReports, PendingSamplesLayoutInThePdf) {
    // A lot of the long-coded product: LPAD keeps the first nine characters of the code and the
    // first ten of the pre-label key.
    exec(
        {R"SQL(INSERT INTO TAVRO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO,
  ID_ORDEM_VENDA) VALUES (4, 500, 12, 100))SQL",
         R"SQL(INSERT INTO TAVRO_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, DATA_LOTE,
  SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO)
  VALUES (1010, 1, 12, TO_DATE('15/12/2026', 'DD/MM/YYYY'), 9, 500, 1234.5, 1, 'I'))SQL",
         R"SQL(INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO,
  SEQUENCIA_ETIQUETA, DATA_CRIACAO, USUARIO_CRIACAO, PESO_LIQUIDO, PECAS, AMOSTRA, AMOSTRA_AUTOMATICA,
  AMOSTRA_SETADA_ENC_OP, ULTIMA_ETIQUETA_LOTE)
  VALUES (12345678901, 1010, 500, 12, 2, TO_DATE('15/12/2026 10:00:00', 'DD/MM/YYYY HH24:MI:SS'), 'BALANCA1',
  1234.5, 3, 'S', 1, 0, 0))SQL"});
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
    // The first column is the product code padded to nine digits followed by the pre-label key
    // padded to ten: 000100100 and 0000009001. The three samples cover the optional columns: 9001
    // has box, collection date and address, 9005 a box only, 9003 none of them.
    const QString s9001 = "0001001000000009001 10 20,500 CX-000123 Primeiro 15/12/2026 15:00:00 1 Câmara 01 "
                          "- Resfriados A-03-2 "
                          "Rua A - Prédio 3 - Nível 2";
    const QString s9005 = "0001001000000009005 8 18,000 CX-000999 Último";
    const QString s9003 = "0001001000000009003 9 19,750 Aleatório";
    const QString grupoOP = "Pré etiquetas sorteadas para amostragem no encerramento da O.P";
    // The sums follow from the rows: 10 + 8 pieces and 20,500 + 18,000 make 18 and 38,500 for the
    // first group; with 9 and 19,750 of the second the total is 27 and 58,250. For the long codes,
    // 1234567890123 is cut to 123456789 and the key 12345678901 to 1234567890, printed as
    // 1234567891234567890.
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
        // Each expected text must equal a whole line, so a column too many or a value in the wrong
        // place counts as missing, not just a lost value.
        const std::vector<int> at = inOrder(lines, c.lines);
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_GE(at[i], 0) << "missing or out of order: " << c.lines[static_cast<int>(i)].toStdString()
                                << "\n"
                                << lines.join('\n').toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(lines.join('\n').contains(a)) << a.toStdString();
        // Stops the test here because last() below must not be called on an empty list.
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

TEST_P(LotReports, EveryValueOfTheSheetIsLegible) {
    // The longest values the columns hold: each prints whole, clear of its neighbours, on the page
    // and in the PDF's pictures.
    exec({"UPDATE TAVRO_MAT.CAMARA SET CODIGO_CAMARA = '9999999999', DESCRICAO = 'Câmara de congelados 14 - "
          "túnel de resfriamento da desossa' WHERE ID_CAMARA = 5001",
          "UPDATE TAVRO_MAT.ENDERECO_ALMOXARIFADO SET BUSCA = 'CORREDOR-A-03-2-NV-9', DESCRICAO = 'Rua A - "
          "Prédio 3 - Nível 2 - Posição 44 junto à porta norte' WHERE ID_ENDERECO_ALMOXARIFADO = 6001",
          "UPDATE TAVRO_PCP.LOTE_ENTRADA SET NUMERO_CAIXA = 'CX-2026-000123-ABCDE' WHERE ID_LOTE_ENTRADA = "
          "8001",
          "UPDATE TAVRO_PCP.PRE_ETIQUETA SET PESO_LIQUIDO = 987654321.123, PECAS = 999999 WHERE "
          "ID_PRE_ETIQUETA "
          "IN (9001, 9003, 9005)",
          "UPDATE TAVRO_PCP.PRE_ETIQUETA SET DATA_COLETA_AMOSTRA = TO_DATE('30/11/2026 23:59:58', "
          "'DD/MM/YYYY HH24:MI:SS') WHERE ID_PRE_ETIQUETA = 9003"});
    TRelatorioPendencias relatorio;
    relatorio.AbreRelatorio({1000, "0", 0});
    // The engine lays out the same report in memory, which gives the boxes, bands and fonts that a
    // PDF no longer tells apart. ExportaPDF further down is checked separately for its text.
    ReportEngine engine(relatorio.ppRelatorio);
    ASSERT_EQ(engine.generate(), 1);
    const tavro::report::Page& page = engine.page(0);
    expectLegible(page);
    expectCodesClear(page);
    EXPECT_EQ(page.barcodes().size(), 4u) << "the lot's number and each sample's ETIQUETA";

    struct Value {
        const char* element;
        const char* text;
    } const values[] = {
        {"ppDBText2", "999999"},
        {"ppDBText3", "987.654.321,123"},
        {"ppDBText4", "CX-2026-000123-ABCDE"},
        {"ppDBText5", "Aleatório"},
        {"ppDBText6", "30/11/2026 23:59:58"},
        {"ppDBText7", "9999999999"},
        {"ppDBText8", "Câmara de congelados 14 - túnel de resfriamento da desossa"},
        {"ppDBText9", "CORREDOR-A-03-2-NV-9"},
        {"ppDBText10", "Rua A - Prédio 3 - Nível 2 - Posição 44 junto à porta norte"},
        {"ppDBCalc2", "1.975.308.642,246"},
        {"ppDBCalc4", "2.962.962.963,369"},
        {"ppDBCalc3", "2999997"},
    };
    for (const Value& v : values) {
        // One element prints once per sample, so the value has to be among its texts, not be the
        // only one. White space is dropped on both sides because a long description may be broken
        // into several lines within its column.
        QStringList printed;
        for (const QString& t : page.textsOf(QString::fromLatin1(v.element)))
            printed << whole(t);
        EXPECT_TRUE(printed.contains(whole(QString::fromUtf8(v.text))))
            << v.element << " prints "
            << page.textsOf(QString::fromLatin1(v.element)).join(" / ").toStdString();
    }
    // No text smaller than 6 points.
    for (const auto& op : page.ops) {
        if (const auto* t = std::get_if<tavro::report::TextOp>(&op)) {
            // Font sizes are in layout units of 1/100 mm: 6 points are 6 x 25.4 / 72 = 2.117 mm,
            // rounded to 212 units, and one unit is allowed for rounding, so 211 is the smallest
            // size that passes.
            EXPECT_GE(t->font.pixelSize(), std::lround(6 * 25.4 / 72.0 * 100) - 1)
                << t->elementName.toStdString();
        }
    }

    // The same page as pictures: the PDF renders and its text keeps the long values whole.
    const QString pdf = dir.filePath(QStringLiteral("legivel.pdf"));
    ASSERT_TRUE(relatorio.ExportaPDF(pdf));
    // In the -layout text a value wrapped within its column is mixed with the lines of its
    // neighbours, so only two short values are looked for here; the long descriptions were checked
    // on the page itself.
    const QString texto = whole(pdfLines(pdf).join(QString()));
    for (const char* v : {"987.654.321,123", "30/11/202623:59:58"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(v))) << v;
}

TEST_P(LotReports, GroupHeaderHiddenWithoutADescription) {
    TRelatorioPendencias relatorio;
    relatorio.AbreRelatorio({1000, "0", 0});
    ReportEngine engine(relatorio.ppRelatorio);
    ASSERT_EQ(engine.generate(), 1);
    // A band is reduced to its kind and the record it was printed for, with -1 for bands that
    // belong to no record. The defaulted comparison lets the whole page be compared as one list,
    // so an extra, missing or misplaced band fails.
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
    // Band heights are in 1/100 mm, hence the division: 0.217 inches are 5.512 mm. This shows that
    // the header hidden for the first group gets its full height back when the second group prints
    // it.
    for (const auto& band : engine.page(0).bands) {
        if (band.kind == BandKind::GroupHeader) {
            EXPECT_NEAR(band.height / 100.0, 0.217 * 25.4, 0.01) << "0.217 inches while it shows";
        }
    }
}

TEST_P(LotReports, AGroupIsKeptTogetherOnTheNextPage) {
    // 15 samples not drawn at the closing (each line with its code under it) nearly fill page 1; the
    // group of the 8 drawn at the closing would start there but moves whole to page 2.
    insertSamples(
        1, [](int i) { return 20000 + i; }, [](int i) { return i >= 13; });
    TRelatorioPendencias relatorio;
    const QString pdf = pdfOf(relatorio, {1000, "0", 0});
    EXPECT_EQ(pdfPages(pdf), 2);
    const QStringList lines = pdfLines(pdf);
    // This is the index of the first page's footer, its last line, so whatever has a higher index
    // stands on page 2. A regular expression has to match the entire entry in
    // QStringList::indexOf, which is why it begins with ".*".
    const int pagina2 = lines.indexOf(QRegularExpression(".*Pag\\.: 1"));
    const int grupoOP = lines.indexOf("Pré etiquetas sorteadas para amostragem no encerramento da O.P");
    ASSERT_GE(pagina2, 0);
    EXPECT_GT(grupoOP, pagina2) << "the group drawn at the closing starts page 2\n"
                                << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("Lotes de Produção - Amostras Pendentes").size(), 2) << "the header on every page";
    EXPECT_TRUE(lines.contains("TOTAL 47 258,250")) << lines.join('\n').toStdString();
}

TEST_P(LotReports, PrintedCodesScanToTheirPreLabels) {
    // 23 samples over two pages: on each page the lot's number, then every sample's ETIQUETA in the
    // order of its lines, each the code of its own pre-label.
    insertSamples(
        0, [](int i) { return 7340000 + 37 * i; }, [](int i) { return i % 3 == 0; });
    TRelatorioPendencias relatorio;
    relatorio.AbreRelatorio({1000, "0", 0});
    QStringList etiquetas;
    // The expected codes are collected from the report's own query in its own order. The last ten
    // characters of each must be the pre-label's key, which ties the code to its record before any
    // picture is read; keys of that length are exact in a double.
    for (relatorio.Q_Relatorio.First(); !relatorio.Q_Relatorio.Eof(); relatorio.Q_Relatorio.Next()) {
        const QString etiqueta = relatorio.Q_Relatorio.FieldByName("ETIQUETA").AsString();
        EXPECT_EQ(etiqueta.right(10).toLongLong(),
                  relatorio.Q_Relatorio.FieldByName("ID_PRE_ETIQUETA").AsFloat())
            << etiqueta.toStdString();
        etiquetas << etiqueta;
    }
    // The twenty inserted here and the lot's own three.
    ASSERT_EQ(etiquetas.size(), 23);
    const QString lote = numeroLote(1000);

    ReportEngine engine(relatorio.ppRelatorio);
    ASSERT_EQ(engine.generate(), 2);
    for (int i = 0; i < engine.pageCount(); ++i) {
        expectLegible(engine.page(i));
        expectCodesClear(engine.page(i));
    }
    const QString pdf = dir.filePath(QStringLiteral("codigos.pdf"));
    ASSERT_TRUE(relatorio.ExportaPDF(pdf));
    // The second pass at half the resolution asks more of the bars' width, since each bar has only
    // half as many pixels. Both must give the same complete list.
    for (const int dpi : {300, 150}) {
        SCOPED_TRACE(dpi);
        const std::vector<QImage> pages = rasterise(pdf, dpi, dir.path());
        ASSERT_EQ(pages.size(), 2u);
        QStringList lidas;
        for (const QImage& page : pages) {
            // scanCodes returns the codes from top to bottom, so the page header's number is the
            // first. It is taken off, and what remains of the pages, joined in order, must be
            // exactly the samples' list. The check below comes first because takeFirst() needs a
            // list that is not empty.
            QStringList codes = scanCodes(page);
            ASSERT_FALSE(codes.isEmpty());
            EXPECT_EQ(codes.takeFirst(), lote) << "the lot's number heads every page";
            lidas << codes;
        }
        EXPECT_EQ(lidas, etiquetas);
    }

    // Without the codes the sheet is as it was: one line per sample, no symbol.
    relatorio.ImprimeCodigos(false);
    ReportEngine semCodigos(relatorio.ppRelatorio);
    ASSERT_EQ(semCodigos.generate(), 1);
    EXPECT_TRUE(semCodigos.page(0).barcodes().empty());
    EXPECT_NEAR(relatorio.ppRelatorio.detail->height * 25.4, 3.704, 1e-9);
}

TEST_P(LotReports, LotWithoutMatchingSamplesGivesABlankPage) {
    // Each case reaches an empty result another way, and in each the page carries no text at all,
    // neither header nor footer nor a total of zero. An unknown lot is no error at this level; it
    // is the host program that refuses it.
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

TEST_P(LotReports, PendenciasShowsThePreviewAndReleasesIt) {
    auto* lista = tavro::ui::TForm::Create<tavro::ui::TForm>(nullptr);
    lista->setObjectName("F_SeparacaoLotes");
    bool shown = false;
    // The action is registered before the preview is opened, because ExibePendencias returns only
    // once the preview is closed, which the action itself does at its end. The flag shown proves
    // that the checks inside ran at all.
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
    // An action left over would be run on the next modal window, in this test or a later one.
    tavro::ui::testing::clearModalActions();
    login->attach(database);
    lista->Free();
}

TAVRO_ON_BOTH_BACKENDS(LotReports);

// ---------------------------------------------------------------- export without the screen

// The records of a CSV file: UTF-8 after a byte-order mark, ';' between fields, RFC 4180 quoting,
// CR LF after each record. A malformed file gives no records.
std::vector<QStringList> readCsv(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // The mark is required, not just tolerated: without it the result is empty and the callers'
    // size checks fail.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(bytes.mid(3));
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A small state machine over the characters: the bytes "a;""b""";c with CR LF give the one
    // record a;"b" and c. Inside quotes a separator or line break is plain text, and only a quote
    // has a meaning.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Looks one character ahead: a doubled quote stands for one quote in the value, so the
            // second is skipped, whereas a single one ends the quoted part.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == u';') {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records.push_back(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // An open quote, or text after the last CR LF, means that the file was cut short or badly
    // ended; the records read so far are dropped with it.
    if (quoted || !field.isEmpty() || !record.isEmpty())
        return {};
    return records;
}

// A number as the report or the grid prints it in pt_BR ("1.234,500").
double brazilianNumber(const QString& text) {
    QString plain = text;
    // The dots must go before the comma becomes one: "1.234,500" turns into "1234,500" and then
    // "1234.500", while the other order would lose the decimal point. Text that is no number gives
    // NaN, which equals nothing, so the comparison using it fails.
    plain.remove(u'.').replace(u',', u'.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? value : std::nan("");
}

// Adds to the database set-up of LotReports what is needed to run the host program as a separate
// process and to compare its files with rows read directly.
class HostExport : public LotReports {
protected:
    // The exit code starts at -1, which stands for a program that did not start or finish in time;
    // host() gives -2 for one that crashed. No case expects either, so both fail instead of
    // passing as a refusal.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Run host(const QStringList& args, const std::string& user = "OPERADOR") {
        QProcess p;
        p.setProgram(QStringLiteral(TAVRO_HOST_PROGRAM));
        // The connection and the login come first, then the options of the case, so a case lists
        // only what it tests. The program logs in by itself as the given user and shares no
        // connection with the test.
        p.setArguments(QStringList{"--db", QString::fromStdString(host_().location()), "--user",
                                   QString::fromStdString(user), "--password",
                                   QString::fromStdString(host_().password(user))} +
                       args);
        p.start();
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Rows straight from the database (the administrator's connection), every value as text.
    std::vector<QStringList> directRows(const char* sql) {
        std::vector<QStringList> rows;
        // Each row arrives as one text with '|' between the values and '~' for a null, which
        // becomes empty like the CSV's field. A value that itself holds '|' would be split, so the
        // queried data must not contain it.
        for (const std::string& row : tavro::test::rowsOf(host_().admin(), sql)) {
            QStringList values = QString::fromStdString(row).split(u'|');
            for (QString& v : values)
                if (v == QLatin1String("~"))
                    v.clear();
            rows.push_back(values);
        }
        return rows;
    }

    QString path(const QString& name) { return dir.filePath(name); }

    // The method host() of this class hides the inherited member of the same name, so the database
    // has to be reached with the qualified name.
    tavro::test::HostDatabase& host_() { return *LotReports::host; }
};

TEST_P(HostExport, OptionsAndRefusals) {
    // Lots dated today and yesterday (the server's clock), for the default dates.
    exec({R"SQL(INSERT INTO TAVRO_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO,
  DATA_LOTE, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO)
  VALUES (1020, 1, 10, TRUNC(SYSDATE), 20, 100, 1, 0, 'A'))SQL",
          R"SQL(INSERT INTO TAVRO_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO,
  DATA_LOTE, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO)
  VALUES (1021, 1, 10, TRUNC(SYSDATE) - 1, 21, 100, 1, 0, 'A'))SQL"});
    // The folder is never created, so writing must fail; the file that the refused cases otherwise
    // find in place cannot be set up here either.
    const QString nowhere = path("missing-folder/lotes.pdf");
    // Exit code 2 refuses the command line itself: bad values, options that do not go together, a
    // company not permitted. Code 1 refuses what turns out only with the data or the file: an
    // unknown order, product or lot, or a target that cannot be written. The accepted cases also
    // show that the file's ending and the situation letters may be in either case.
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        const char* message; // on standard error, for a refusal
        const char* user = "OPERADOR";
    } const cases[] = {
        {"pending samples as PDF", {"--export-pending", "1000", path("p.pdf")}, 0, ""},
        {"pending samples as CSV, order and product",
         {"--export-pending", "1000", path("p.csv"), "--order", "500", "--product", "100100"},
         0,
         ""},
        {"lots as PDF",
         {"--export-lots", path("l.pdf"), "--from", "14/12/2026", "--to", "16/12/2026"},
         0,
         ""},
        {"lots as CSV, every situation",
         {"--export-lots", path("l.CSV"), "--from", "14/12/2026", "--to", "16/12/2026", "--situations",
          "afi"},
         0,
         ""},
        {"lots with the screen's defaults", {"--export-lots", path("hoje.csv")}, 0, ""},
        {"a day that does not exist",
         {"--export-lots", path("x.pdf"), "--from", "31/02/2026"},
         2,
         "DD/MM/YYYY"},
        {"a date in another form", {"--export-lots", path("x.pdf"), "--to", "2026-12-15"}, 2, "DD/MM/YYYY"},
        {"an unknown situation",
         {"--export-lots", path("x.pdf"), "--situations", "AX"},
         2,
         "unknown situation 'X'"},
        {"an order that is no number", {"--export-lots", path("x.pdf"), "--order", "5a"}, 2, "whole number"},
        {"an unknown production order: the screen's message",
         {"--export-lots", path("x.pdf"), "--from", "14/12/2026", "--to", "16/12/2026", "--order", "999"},
         1,
         "Atenção! Ordem de Produção não cadastrada no Sistema para essa Empresa e Período!"},
        {"an unknown product: the screen's message",
         {"--export-lots", path("x.csv"), "--product", "999999"},
         1,
         "Atenção! Produto não cadastrado no Sistema!"},
        {"an unknown production order of the pending samples: the screen's message",
         {"--export-pending", "1000", path("x.csv"), "--order", "999"},
         1,
         "Atenção! Ordem de Produção não cadastrada no Sistema"},
        {"an unknown product of the pending samples: the screen's message",
         {"--export-pending", "1000", path("x.csv"), "--product", "999999"},
         1,
         "Atenção! Produto não cadastrado no Sistema!"},
        {"no situation at all",
         {"--export-lots", path("x.csv"), "--situations", ""},
         2,
         "at least one of A, F, I"},
        {"a lot that does not exist",
         {"--export-pending", "424242", path("x.pdf")},
         1,
         "lot 424242 does not exist"},
        {"a lot that is no number", {"--export-pending", "abc", path("x.pdf")}, 2, "not 'abc'"},
        {"a lot of a company the user may not see",
         {"--export-pending", "1003", path("x.pdf")},
         1,
         "belongs to company 2, which the user CONSULTA may not see",
         "CONSULTA"},
        {"a company the user may not see",
         {"--company", "3", "--export-lots", path("x.pdf")},
         2,
         "company 3 does not exist or is not permitted"},
        {"a file that cannot be written", {"--export-pending", "1000", nowhere}, 1, "cannot write"},
        {"a file of another kind", {"--export-lots", path("x.txt")}, 2, "must end in .pdf or .csv"},
        {"the pending samples without their file", {"--export-pending", "1000"}, 2, "LOT FILE"},
        {"a lot filter given to the pending samples",
         {"--export-pending", "1000", path("x.pdf"), "--situations", "A"},
         2,
         "--situations belongs to --export-lots"},
        {"both exports at once",
         {"--export-lots", path("x.pdf"), "--export-pending", "1000", path("y.pdf")},
         2,
         "not both"},
    };
    const QByteArray earlier = "the earlier file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool refused = c.exitCode != 0;
        QString target;
        // The target is recognised by its folder, and the last such argument wins: with both
        // exports given, it is the second file that is watched. The case without a file leaves it
        // empty.
        for (const QString& a : c.args)
            if (a.startsWith(dir.path()))
                target = a;
        // A refusal must not damage a file that is already there, so one is put in place before
        // the run. The QFile goes out of scope, and so is flushed and closed, before the program
        // starts.
        if (refused && !target.isEmpty() && target != nowhere) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        const Run run = host(c.args, c.user);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (refused) {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
            if (!target.isEmpty() && target != nowhere) {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), earlier) << "the earlier file is untouched";
                f.close();
                f.remove();
            } else {
                EXPECT_FALSE(QFile::exists(target));
            }
        } else {
            EXPECT_TRUE(QFileInfo(target).size() > 0) << run.err.toStdString();
        }
        // Names starting with a dot are listed only with QDir::Hidden. This runs after successes
        // and refusals alike.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression("^\\.")),
                  QStringList{})
            << "no temporary file is left behind";
    }

    // What the written files hold.
    EXPECT_EQ(pdfPages(path("p.pdf")), 1);
    EXPECT_TRUE(pdfLines(path("p.pdf")).contains("TOTAL 27 58,250"));
    const QStringList listagem = pdfLines(path("l.pdf"));
    ASSERT_FALSE(listagem.isEmpty());
    EXPECT_TRUE(listagem.filter("Listagem Lotes de Produção").size() == 1)
        << listagem.join('\n').toStdString();
    const auto p = readCsv(path("p.csv"));
    ASSERT_EQ(p.size(), 4u) << "the header and the three samples of order 500 and product 100100";
    const auto lotes = readCsv(path("l.CSV"));
    // No condition on the situation is needed in this count, because the export was asked for all
    // three.
    const auto doPeriodo = directRows(R"SQL(SELECT COUNT(*) FROM TAVRO_PCP.LOTE_SEPARACAO
 WHERE CODIGO_EMPRESA = 1 AND TRUNC(DATA_LOTE) BETWEEN TO_DATE('14/12/2026', 'DD/MM/YYYY')
   AND TO_DATE('16/12/2026', 'DD/MM/YYYY'))SQL");
    EXPECT_EQ(lotes.size(), 1 + doPeriodo[0][0].toULongLong())
        << "the header and every lot of company 1 in the period";
    const auto hoje = readCsv(path("hoje.csv"));
    // Without options the listing takes today's lots in the situations A and I, leaving out F; the
    // query states these defaults on its own, with the server's date.
    const auto deHoje =
        directRows(R"SQL(SELECT COUNT(*) FROM TAVRO_PCP.LOTE_SEPARACAO WHERE CODIGO_EMPRESA = 1
   AND DATA_LOTE = TRUNC(SYSDATE) AND SITUACAO IN ('A', 'I'))SQL");
    EXPECT_EQ(hoje.size(), 1 + deHoje[0][0].toULongLong()) << "the open and inconsistent lots dated today";
    // The third column holds the lot number. The two lots inserted above differ by one day, so the
    // one present and the other absent show that both ends of the default period are today.
    QStringList numeros;
    for (const QStringList& row : hoje)
        numeros << row.value(2);
    EXPECT_TRUE(numeros.contains(numeroLote(1020))) << numeros.join(' ').toStdString();
    EXPECT_FALSE(numeros.contains(numeroLote(1021))) << "yesterday's lot is not listed";
}

TEST_P(HostExport, TheListingPrintsWhatTheScreenShowsAndWhatItLists) {
    struct Case {
        const char* language;
        const char* title;
    } const cases[] = {{"1", "Listagem Lotes de Produção"},
                       {"2", "Listado Lotes de Producción"},
                       {"3", "Report Production Lots"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const QString pdf = path(QStringLiteral("lista-%1.pdf").arg(c.language));
        const Run run = host({"--language", c.language, "--export-lots", pdf, "--from", "14/12/2026", "--to",
                              "16/12/2026", "--situations", "AFI"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = pdfLines(pdf);
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.title))) << lines.join('\n').toStdString();
        // The other languages are checked by their title only; the labels looked for below are the
        // Portuguese ones.
        if (QLatin1String(c.language) != QLatin1String("1"))
            continue;
        // The lines stay separated by line breaks, which "." does not match, so each pattern with
        // ".*" below needs all its parts on the same printed line.
        const QString all = lines.join('\n');
        // What is listed, under the title: company, period, order, product, situations.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("Empresa: 1 - .*14/12/2026 - 16/12/2026.*Abertos.*Fechados.*"
                                              "Inconsistentes"))
                .match(all)
                .hasMatch())
            << all.toStdString();
        // The shown columns and the situation as a letter; no column of the grid's hidden flags.
        EXPECT_TRUE(all.contains(QStringLiteral("Sit."))) << all.toStdString();
        // The lot is found by its weight limit and its produced weight together. The pattern that
        // follows ends at the situation letter, so the value of a hidden column printed between
        // the counts and the letter would break the match.
        const int row1000 = lines.indexOf(QRegularExpression(QStringLiteral(".*1\\.000,000.*990,500.*")));
        ASSERT_GE(row1000, 0) << all.toStdString();
        // ... the two sample counts, then the situation: nothing between them.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("990,500 \\d+ \\d+ I$")).match(lines[row1000]).hasMatch())
            << lines[row1000].toStdString();
        // At the end: the number of lots and the sums of the two weights.
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("4 lotes.*3\\.200,000.*1\\.610,750"))))
            << all.toStdString();
        // Under each lot's line its number as a code to scan, read back from the printed page.
        QStringList expected;
        // These are the lots of company 1 in the period; 1003 is left out because it belongs to
        // company 2. Both lists are sorted before comparing, so this checks which codes are
        // printed and not their order.
        for (const int lote : {1000, 1001, 1002, 1004})
            expected << numeroLote(lote);
        QStringList read;
        for (const QImage& page : rasterise(pdf, 150, dir.path()))
            read << scanCodes(page);
        read.sort();
        expected.sort();
        EXPECT_EQ(read, expected);
    }
}

TEST_P(HostExport, CsvFieldsAreTheDatabaseRowsAsTheScreenShowsThem) {
    // A description that needs quoting.
    exec(
        {R"SQL(UPDATE TAVRO_VEN.PRODUTO SET DESCRICAO = 'Picanha; "Premium"' WHERE SEQUENCIAL_PRODUTO = 10)SQL"});
    ASSERT_EQ(host({"--export-lots", path("lotes.csv"), "--from", "14/12/2026", "--to", "16/12/2026",
                    "--situations", "AFI"})
                  .exitCode,
              0);
    ASSERT_EQ(host({"--export-pending", "1000", path("pendencias.csv")}).exitCode, 0);

    const auto lotes = readCsv(path("lotes.csv"));
    ASSERT_FALSE(lotes.empty());
    EXPECT_EQ(lotes[0], (QStringList{"Código Produto", "Descrição", "Número Lote", "Peso Limite",
                                     "Peso Produzido", "Total Amostra", "Amostra a Separar"}));
    // The expected rows are ordered by date and sequence, both descending, and compared by
    // position, so the order of the listing is tested along with its values.
    const auto esperados = directRows(R"SQL(
SELECT L.ID_LOTE_SEPARACAO, PR.CODIGO_PRODUTO, PR.DESCRICAO, L.PESO_LIMITE_LOTE, L.PESO_PRODUZIDO,
       L.TOTAL_AMOSTRAS,
       (SELECT COUNT(*) FROM TAVRO_PCP.PRE_ETIQUETA P WHERE P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO
           AND P.AMOSTRA = 'S')
  FROM TAVRO_PCP.LOTE_SEPARACAO L, TAVRO_VEN.PRODUTO PR
 WHERE PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND L.CODIGO_EMPRESA = 1
   AND TRUNC(L.DATA_LOTE) BETWEEN TO_DATE('14/12/2026', 'DD/MM/YYYY') AND TO_DATE('16/12/2026', 'DD/MM/YYYY')
 ORDER BY L.DATA_LOTE DESC, L.SEQUENCIA_LOTE DESC)SQL");
    ASSERT_EQ(lotes.size(), esperados.size() + 1);
    // Demands groups of three digits with dots and exactly three decimals: "1.234,500" passes,
    // "1234,5" does not. The form is tested apart from the value, which is compared as a number
    // because the database writes it differently.
    const QRegularExpression peso("^\\d{1,3}(\\.\\d{3})*,\\d{3}$");
    for (size_t i = 0; i < esperados.size(); ++i) {
        const QStringList& csv = lotes[i + 1];
        const QStringList& db = esperados[i];
        SCOPED_TRACE("lot " + db[0].toStdString());
        ASSERT_EQ(csv.size(), 7);
        EXPECT_EQ(csv[0], db[1]);
        EXPECT_EQ(csv[1], db[2]);
        EXPECT_EQ(csv[2], numeroLote(db[0].toInt())) << "the lot number";
        for (int col : {3, 4}) {
            EXPECT_TRUE(peso.match(csv[col]).hasMatch()) << csv[col].toStdString();
            EXPECT_DOUBLE_EQ(brazilianNumber(csv[col]), db[col].toDouble());
        }
        EXPECT_EQ(csv[5], db[5]);
        EXPECT_EQ(csv[6], db[6]);
    }

    const auto pendencias = readCsv(path("pendencias.csv"));
    ASSERT_FALSE(pendencias.empty());
    EXPECT_EQ(pendencias[0],
              (QStringList{"Grupo", "Pré Etiquetas", "Peças", "Peso", "Etiqueta Testeira", "Sorteio",
                           "Data Coleta", "Câmara", "Descrição", "Endereço", "Descrição"}));
    // The outer joins keep samples without a box or an address, whose columns then come as nulls.
    // NVL counts a missing closing flag as 0, which puts such samples into the first group, as on
    // the printed report.
    const auto amostras = directRows(R"SQL(
SELECT NVL(P.AMOSTRA_SETADA_ENC_OP, 0), PR.CODIGO_PRODUTO, P.ID_PRE_ETIQUETA, P.PECAS, P.PESO_LIQUIDO,
       LE.NUMERO_CAIXA, P.SEQUENCIA_ETIQUETA, P.ULTIMA_ETIQUETA_LOTE,
       TO_CHAR(P.DATA_COLETA_AMOSTRA, 'DD/MM/YYYY HH24:MI:SS'), C.CODIGO_CAMARA, C.DESCRICAO, E.BUSCA, E.DESCRICAO
  FROM TAVRO_PCP.PRE_ETIQUETA P, TAVRO_VEN.PRODUTO PR, TAVRO_PCP.PRODUCAO_AUTOMATICA PA,
       TAVRO_PCP.LOTE_ENTRADA LE, TAVRO_MAT.ENDERECO_ALMOXARIFADO E, TAVRO_MAT.CAMARA C
 WHERE PR.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND PA.ID_PRE_ETIQUETA(+) = P.ID_PRE_ETIQUETA
   AND LE.ID_LOTE_ENTRADA(+) = PA.ID_LOTE_ENTRADA
   AND E.ID_ENDERECO_ALMOXARIFADO(+) = LE.ID_ENDERECO_ALMOXARIFADO
   AND C.ID_CAMARA(+) = E.ID_CAMARA
   AND P.ID_LOTE_SEPARACAO = 1000 AND P.AMOSTRA = 'S'
 ORDER BY 1, P.SEQUENCIA_ETIQUETA)SQL");
    ASSERT_EQ(pendencias.size(), amostras.size() + 1);
    for (size_t i = 0; i < amostras.size(); ++i) {
        const QStringList& csv = pendencias[i + 1];
        const QStringList& db = amostras[i];
        SCOPED_TRACE("pre-label " + db[2].toStdString());
        ASSERT_EQ(csv.size(), 11);
        EXPECT_EQ(csv[0],
                  db[0] == "1" ? "Pré etiquetas sorteadas para amostragem no encerramento da O.P" : "");
        // The last argument makes rightJustified cut what is too long, keeping the first
        // characters just as LPAD does: 100100 becomes 000100100, and a code of 13 digits keeps
        // its first nine.
        EXPECT_EQ(csv[1], db[1].rightJustified(9, '0', true) + db[2].rightJustified(10, '0', true));
        EXPECT_EQ(csv[2], db[3]);
        EXPECT_DOUBLE_EQ(brazilianNumber(csv[3]), db[4].toDouble());
        EXPECT_EQ(csv[4], db[5]);
        // The sequence is asked first, so a sample that is both the first and the last of its lot
        // counts as "Primeiro".
        EXPECT_EQ(csv[5], db[6] == "1" ? "Primeiro" : db[7] == "1" ? "Último" : "Aleatório");
        EXPECT_EQ(csv[6], db[8]);
        EXPECT_EQ(csv[7], db[9]);
        EXPECT_EQ(csv[8], db[10]);
        EXPECT_EQ(csv[9], db[11]);
        EXPECT_EQ(csv[10], db[12]);
    }
    // The quoted description comes back whole.
    QFile raw(path("lotes.csv"));
    // The bytes are looked at directly because readCsv has already undone the quoting: the whole
    // field stands in quotes, with each inner quote doubled.
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("\"Picanha; \"\"Premium\"\"\""));
}

TAVRO_ON_BOTH_BACKENDS(HostExport);

} // namespace
