// The shared database routines and the data module, on a real host connection attached to the
// module's database component.

#include "TField.h"
#include "TQuery.h"
#include "TUpdateSQL.h"
#include "U_Datamodule_Library.h"
#include "U_TAVRO.h"
#include "format_settings.h"
#include "grid_localizer.h"
#include "host_fixture.h"
#include "lot_fixture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tavro::data::Variant;
using tavro::data::VarType;
using namespace tavro::session;

namespace {

// Fixture for routines that take no connection argument: they reach the session through the
// module's Database1, so SetUp attaches the connection's handle there. The rows come from the
// host's admin handle, apart from the session under test.
class Routines : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        module.Database1.AttachHandle(connection.handle());
    }
    // Runs before the members are destroyed, so Database1 has let go of the handle by the time the
    // connection that supplied it goes away.
    void TearDown() override { module.Database1.DetachHandle(); }

    std::string scalar(const std::string& sql) {
        tavro::data::Statement statement(connection.handle(), sql);
        if (!statement.step())
            return "<none>";
        auto value = statement.column(0);
        if (std::holds_alternative<std::monostate>(value))
            return "<null>";
        if (auto* i = std::get_if<std::int64_t>(&value))
            return std::to_string(*i);
        if (auto* d = std::get_if<double>(&value))
            return std::to_string(*d);
        return std::get<std::string>(value);
    }

    // Members are destroyed in reverse order: module, then connection, then host. Keep this order,
    // since each one relies on those above it.
    tavro::test::HostFixture host;
    tavro::data::Connection connection;
    TDataModule_Library module;
};

TEST_F(Routines, ServerClockCompanyAndUser) {
    // The fixed clock makes the next comparison exact; with a running clock the expected time
    // could not be written down.
    tavro::hostdb::setServerClockFixed(connection.handle(), "2026-12-15 10:20:30");
    EXPECT_EQ(DataServidor(), tavro::data::wallClock(QDate(2026, 12, 15), QTime(10, 20, 30)));

    Variant none = EmpresaAtual();
    // The type is checked besides the value, because a null variant would not do: callers get a
    // real integer 0.
    EXPECT_EQ(none.type(), VarType::Integer);
    EXPECT_EQ(none.toInt(), 0) << "a session without a current company reads as 0";
    module.SetEmpresa(2);
    EXPECT_EQ(EmpresaAtual().toInt(), 2);

    EXPECT_EQ(UsuarioBanco(), QStringLiteral("OPERADOR"));
}

TEST_F(Routines, CompanyNameInCapitalsKeepsAccentedLetters) {
    // Only the unaccented letters are raised; í stays small, as ã does in the next name. Texts
    // compared with this result need the same mix.
    EXPECT_EQ(NomeEmpresa(1), QStringLiteral("FRIGORíFICO MODELO LTDA"));
    EXPECT_EQ(NomeEmpresa(2), QStringLiteral("ABATEDOURO SãO JOãO S/A"));
    // An unknown code gives empty text, unlike codes of 0 and below, which give "<Todas>".
    EXPECT_EQ(NomeEmpresa(99), QString());
    // No statement runs for "all companies": it works even without a connection.
    module.Database1.DetachHandle();
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    // TearDown detaches again, so the handle is put back first.
    module.Database1.AttachHandle(connection.handle());
}

TEST_F(Routines, CompanyLogo) {
    // LogotipoEmpresa takes no company code. It answers for the session's current company, which
    // must therefore be the one whose logo is stored below.
    module.SetEmpresa(1);
    EXPECT_EQ(LogotipoEmpresa(), nullptr) << "no logo stored";

    tavro::test::storeCompanyLogo(host.admin(), 1, 40, 20);
    auto image = LogotipoEmpresa();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(40, 20));

    tavro::data::Connection::borrow(host.admin())
        .exec("UPDATE \"TAVRO_FIS.EMPRESA\" SET LOGOTIPO = x'00010203' WHERE CODIGO_EMPRESA = 1");
    // The column now holds four bytes that form no picture, so a non-empty column can still give
    // nullptr and callers must check for it.
    EXPECT_EQ(LogotipoEmpresa(), nullptr) << "an unreadable picture gives none";
}

TEST_F(Routines, LookUpBindsTheKeyAndGivesNullWhenNothingMatches) {
    // The arguments are table, wanted column, key column, extra condition and key. An empty
    // condition leaves the key as the only test.
    Variant found = BuscaValor("tavro_pcp.tabela_pcp", "descricao", "id_tabela_pcp", "", Variant(500));
    EXPECT_EQ(found.toString(), QStringLiteral("OP Picanha Dezembro"));
    Variant inPeriod = BuscaValor(
        "tavro_pcp.tabela_pcp", "descricao", "id_tabela_pcp",
        "codigo_empresa = 1 and data_programacao between '11/12/2026' and '15/12/2026'", Variant(501));
    // The extra condition narrows the key match instead of replacing it: row 501 has to satisfy
    // both, and the result is null, not an error. The dates in the condition are written day
    // first.
    EXPECT_TRUE(inPeriod.isNull()) << "outside the period";
    Variant product = BuscaValor("tavro_ven.produto", "descricao", "codigo_produto", "", Variant("100200"));
    EXPECT_EQ(product.toString(), QStringLiteral("Contra Filé"));
    // The key goes as text in the module's formats and is read back as the key column's type.
    EXPECT_EQ(
        BuscaValor("tavro_pcp.lote_separacao", "id_lote_separacao", "peso_produzido", "", Variant(120.25))
            .toInt(),
        1002);
    // Finds lot 1002 again, this time by date, so the decimal and the date conversion are both
    // checked against one row.
    EXPECT_EQ(BuscaValor("tavro_pcp.lote_separacao", "id_lote_separacao", "data_lote", "",
                         Variant(tavro::data::wallClock(QDate(2026, 12, 14))))
                  .toInt(),
              1002);
    // A typed text is bound, never pasted: a quote cannot change the statement.
    Variant injected =
        BuscaValor("tavro_ven.produto", "descricao", "codigo_produto", "", Variant("x' or '1'='1"));
    // Pasted between quotes, the text would read codigo_produto = 'x' or '1'='1' and match every
    // product. Bound, it is one odd code that no product has.
    EXPECT_TRUE(injected.isNull());
}

TEST_F(Routines, InListKindsGoToTheirColumns) {
    // Clears key 7 first, so the rows counted below are this test's own.
    ApagaClausulaIn(7);
    InsereClausulaIn(7, Variant::integer(VarType::Smallint, 12));
    InsereClausulaIn(7, Variant(1.5));
    InsereClausulaIn(7, Variant(QDateTime(QDate(2026, 12, 15), QTime(14, 30))));
    // Midnight is the edge case: the stored text must still carry 00:00:00, in the same form as
    // the date with 14:30 above.
    InsereClausulaIn(7, Variant(QDateTime(QDate(2026, 12, 16), QTime(0, 0))));
    InsereClausulaIn(7, Variant(QStringLiteral("Ação")));
    InsereClausulaIn(7, Variant::string8(QStringLiteral("A")));
    // Each row's value is taken from whichever of the three columns is filled, and the rows are
    // joined with a bar, so one text covers all six inserts.
    EXPECT_EQ(scalar("SELECT group_concat(coalesce(NUMERO, DATA, CARACTER), '|') FROM \"TAVRO.CLAUSULA_IN\" "
                     "WHERE CHAVE = 7"),
              "12|1.5|2026-12-15 14:30:00|2026-12-16 00:00:00|Ação|A");

    // A boolean, a 64-bit integer, a null and an empty variant are all refused, although the
    // Smallint 12 above was accepted: the variant's type decides, not whether the value looks like
    // a number.
    for (const Variant& bad :
         {Variant(true), Variant(static_cast<long long>(5)), Variant::null(), Variant()}) {
        try {
            InsereClausulaIn(7, bad);
            // ADD_FAILURE lets the loop go on to the remaining kinds, where FAIL would leave the
            // test.
            ADD_FAILURE() << "accepted a " << Variant::typeName(bad.type()).toStdString();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
        }
    }
    // Still the six accepted rows: a refused value must not leave a half-filled row behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM \"TAVRO.CLAUSULA_IN\" WHERE CHAVE = 7"), "6");
    ApagaClausulaIn(7);
    // Counts without a key, so it also shows that no insert landed under another one.
    EXPECT_EQ(scalar("SELECT count(*) FROM \"TAVRO.CLAUSULA_IN\""), "0");
}

TEST_F(Routines, SessionParametersAreReadInOrderAndConsumed) {
    EXPECT_EQ(LeParametrosSessao(), QString()) << "no rows: empty text";
    tavro::data::Connection::borrow(connection.handle())
        .exec("INSERT INTO \"TAVRO.TAVRO_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES "
              "('*BDE*USER NAME', 'OPERADOR', 2), ('*BDE*LANGUAGE', '3', 1), ('*BDE*PASSWORD', NULL, 3), "
              "('HOST*BDE*', 'fica', 0)");
    // The lines follow N_VALUE (1, 2, 3), not the order of insertion. The leading *BDE* is cut
    // from each name, and a NULL value leaves nothing after the equals sign.
    EXPECT_EQ(LeParametrosSessao(), QStringLiteral("LANGUAGE=3\nUSER NAME=OPERADOR\nPASSWORD=\n"));
    // The rows that were read are gone. HOST*BDE* stays because it has the mark at its end, not at
    // its start.
    EXPECT_EQ(scalar("SELECT group_concat(NAME) FROM \"TAVRO.TAVRO_SESSION\""), "HOST*BDE*");
}

TEST_F(Routines, DataSetAlteradoFollowsTheRecordState) {
    EXPECT_FALSE(DataSetAlterado(nullptr));
    // As a browse form holds its query: cached updates through an update object.
    tavro::data::TUpdateSQL update;
    // Holds a remark and no statement. Nothing is written through it here, as the edit ends in
    // Cancel. The object is declared before the query that points to it, so it outlives that
    // query.
    update.ModifySQL.SetText(QStringLiteral("/* inserido para permitir alterar */"));
    tavro::data::TQuery query;
    // The same name the module gives its Database1, which ties the query to the attached session.
    query.DatabaseName = QStringLiteral("Data_Base");
    query.CachedUpdates = true;
    query.UpdateObject = &update;
    query.SQL.SetText(QStringLiteral("select id_lote_separacao, peso_limite_lote, situacao from "
                                     "tavro_pcp.lote_separacao where id_lote_separacao = 1000"));
    EXPECT_FALSE(DataSetAlterado(&query)) << "closed";
    query.Open();
    EXPECT_FALSE(DataSetAlterado(&query)) << "browsing";
    query.Edit();
    query.FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).SetAsFloat(1000);
    query.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("I"));
    // Being in edit state is not enough, nor is assigning a field: the new values are compared
    // with the old ones, and lot 1000 already holds 1000 and I.
    EXPECT_FALSE(DataSetAlterado(&query)) << "the same values typed again";
    query.FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).SetAsFloat(1000.5);
    EXPECT_TRUE(DataSetAlterado(&query));
    query.Cancel();

    tavro::data::TQuery empty;
    empty.DatabaseName = QStringLiteral("Data_Base");
    // The condition is never true, so the query opens with no row to compare.
    empty.SQL.SetText(QStringLiteral("select id_lote_separacao from tavro_pcp.lote_separacao where 1 = 0"));
    empty.Open();
    EXPECT_FALSE(DataSetAlterado(&empty)) << "no current record";
}

TEST_F(Routines, IIfChoosesByTheVariantRules) {
    EXPECT_EQ(IIf(Variant(true), Variant(1), Variant(2)).toInt(), 1);
    EXPECT_EQ(IIf(Variant(0), Variant(1), Variant(2)).toInt(), 2);
    // The condition may be text as well: "True" counts as true, just as the number 0 above counts
    // as false.
    EXPECT_EQ(IIf(Variant(QStringLiteral("True")), Variant("a"), Variant("b")).toString(),
              QStringLiteral("a"));
}

// --- the data module ---

TEST(DataModule, PresetParametersAndTranslationFile) {
    QTemporaryDir folder;
    // Set before a module is built, because the localizer's state is already decided when the
    // constructor returns.
    tavro::i18n::setProgramFolderOverride(folder.path());
    {
        TDataModule_Library without;
        EXPECT_FALSE(without.cxLocalizer.Active()) << "no translation file: built-in texts";
        EXPECT_EQ(without.Database1.DatabaseName, QStringLiteral("Data_Base"));
        EXPECT_EQ(without.Database1.DriverName, QStringLiteral("ORACLE"));
        EXPECT_EQ(without.Database1.ParamValue(QStringLiteral("SQLPASSTHRU MODE")),
                  QStringLiteral("SHARED AUTOCOMMIT"));
        EXPECT_EQ(without.Database1.ParamValue(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
        EXPECT_EQ(without.siLangDispatcher_Main.ActiveLanguage(), 1);
    }
    QFile file(folder.filePath(QStringLiteral("traducaodevexpress.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Languages]\n0=English\n1=Portuguese\n[English]\nNoDataToDisplay=No data\n[Portuguese]\n"
               "NoDataToDisplay=Sem dados\n");
    // Closing writes out the buffered text, so the module built next reads a complete file.
    file.close();
    {
        TDataModule_Library with;
        EXPECT_TRUE(with.cxLocalizer.Active());
        // Index 1 is Portuguese in the [Languages] list above, and agrees with the dispatcher's
        // active language 1.
        EXPECT_EQ(with.cxLocalizer.LanguageIndex(), 1);
    }
    // The temporary folder is deleted when the test ends, so the override must not go on naming
    // it.
    tavro::i18n::setProgramFolderOverride(QString());
}

// Here the module opens its own connection from login parameters instead of taking a handle, so
// the statements that belong to connecting do run.
class ConnectingByItself : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        // The factory is static and outlives the test, so the lambda captures nothing: path, user
        // and password all arrive in the login parameters.
        tavro::data::TDatabase::SetConnectionFactory([](const tavro::data::LoginParams& login) {
            return tavro::hostdb::open(login.serverName.toStdString(),
                                       {login.userName.toStdString(), login.password.toStdString()});
        });
        // The role password comes from the environment and has to be there before Database1 opens.
        qputenv("TAVRO_ROLE_PASSWORD", QByteArray::fromStdString(host.rolePassword()));
    }
    void TearDown() override { qunsetenv("TAVRO_ROLE_PASSWORD"); }

    // Connects with a fresh module and gives the company the session ends up with. A null line is
    // left out of the parameters, while an empty value such as "DEFAULT COMPANY=" is passed on, so
    // the two cases stay distinct. The company is read before Close, while the session still
    // exists.
    int companyAfterConnectingWith(const QString& defaultCompanyLine) {
        TDataModule_Library module;
        QStringList params = {QStringLiteral("SERVER NAME=") + QString::fromStdString(host.path()),
                              QStringLiteral("USER NAME=OPERADOR"),
                              QStringLiteral("PASSWORD=") +
                                  QString::fromStdString(host.password("OPERADOR"))};
        if (!defaultCompanyLine.isNull())
            params << defaultCompanyLine;
        module.Database1.SetParams(params);
        module.Database1.Open();
        int company = EmpresaAtual().toInt();
        module.Database1.Close();
        return company;
    }

    tavro::test::HostFixture host;
};

TEST_F(ConnectingByItself, RunsRoleLanguageAndCompanyStatements) {
    // Company 2 differs from the fallback 1, so this case shows that the parameter is really used.
    EXPECT_EQ(companyAfterConnectingWith(QStringLiteral("DEFAULT COMPANY=2")), 2);
    EXPECT_EQ(companyAfterConnectingWith(QString()), 1) << "absent";
    EXPECT_EQ(companyAfterConnectingWith(QStringLiteral("DEFAULT COMPANY=")), 1) << "empty";
    EXPECT_EQ(companyAfterConnectingWith(QStringLiteral("DEFAULT COMPANY=dois")), 1) << "not a number";
}

TEST_F(ConnectingByItself, AWrongRolePasswordStopsTheConnection) {
    // Replaces the right password from SetUp. The login itself stays valid, so the failure can
    // only come from the role.
    qputenv("TAVRO_ROLE_PASSWORD", "NOTTHEROLEPASSWORD");
    TDataModule_Library module;
    module.Database1.SetParams(
        {QStringLiteral("SERVER NAME=") + QString::fromStdString(host.path()),
         QStringLiteral("USER NAME=OPERADOR"),
         QStringLiteral("PASSWORD=") + QString::fromStdString(host.password("OPERADOR"))});
    try {
        module.Database1.Open();
        FAIL() << "connected with a wrong role password";
    } catch (const tavro::data::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-01979"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("NOTTHEROLEPASSWORD"), std::string::npos)
            << "the password is not shown";
    }
}

TEST_F(Routines, AttachingAHandleRunsNoConnectStatements) {
    // The host prepared no company; attaching must not set one.
    EXPECT_EQ(EmpresaAtual().toInt(), 0);
}

} // namespace
