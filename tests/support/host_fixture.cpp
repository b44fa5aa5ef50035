/*
 * Builds a SQLite host database in a temporary folder and opens logins to it. The constructor
 * makes the secrets first, then opens the file as administrator, sets the role password, creates
 * both users and, if asked, adds the write grants. connect() later logs in with the password kept
 * for that user, and storeCompanyLogo adds a picture for tests that need one.
 */
#include "host_fixture.h"

#include "access.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <stdexcept>

namespace tavro::test {

namespace {
std::string randomSecret(int length) {
    // Exactly 36 characters, the bound used below, so the terminating null is never drawn.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string secret;
    for (int i = 0; i < length; ++i)
        secret += alphabet[QRandomGenerator::global()->bounded(36)];
    return secret;
}
} // namespace

HostFixture::HostFixture(bool operadorWritesEverything)
    : rolePassword_(randomSecret(29)), operadorPassword_(randomSecret(12)),
      consultaPassword_(randomSecret(12)) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    path_ = dir_.filePath("host.db").toStdString();
    admin_ = hostdb::openAdmin(path_);
    hostdb::setRolePassword(admin_.handle(), "TAVRO_USER", rolePassword_);
    hostdb::createUser(admin_.handle(), "OPERADOR", operadorPassword_, "Operador de Produção", {}, {1, 2});
    hostdb::createUser(admin_.handle(), "CONSULTA", consultaPassword_, "Consulta", {true, true, true}, {1});
    if (operadorWritesEverything) {
        // The administrator's grant of every write on the business schemas, which the tests of the
        // data layer, the console and the screens write through; the business triggers still apply.
        data::Statement grant(admin_.handle(),
                              "INSERT INTO \"SYS.DBA_SCHEMA_PRIVS\" (GRANTEE, PRIVILEGE, SCHEMA) "
                              "VALUES ('OPERADOR', ?, ?)");
        // One grant row for each pair of privilege and schema, all through the same prepared
        // statement.
        for (std::string_view privilege : {"INSERT", "UPDATE", "DELETE"})
            for (std::string_view schema : hostdb::kBusinessSchemas) {
                // A stepped statement must be reset before SQLite accepts new bindings.
                grant.reset();
                grant.bind(1, std::string(privilege));
                grant.bind(2, std::string(schema));
                grant.step();
            }
    }
}

data::Connection HostFixture::connect(const std::string& user) const {
    return hostdb::open(path_, {user, password(user)});
}

// An unknown user throws, so connect() fails before it opens anything.
std::string HostFixture::password(const std::string& user) const {
    if (user == "OPERADOR")
        return operadorPassword_;
    if (user == "CONSULTA")
        return consultaPassword_;
    throw std::invalid_argument("unknown fixture user " + user);
}

void storeCompanyLogo(data::OracleConnection& admin, int company, int width, int height) {
    QImage logo(width, height, QImage::Format_RGB32);
    logo.fill(Qt::darkRed);
    QByteArray png;
    // The buffer writes into png, so save() leaves the encoded picture there for the blob below.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    // A company without a row is no error here: the update simply changes nothing.
    admin.execute("UPDATE TAVRO_FIS.EMPRESA SET LOGOTIPO = :LOGOTIPO WHERE CODIGO_EMPRESA = :EMPRESA",
                  {{"LOGOTIPO", data::Blob{{png.begin(), png.end()}}}, {"EMPRESA", std::int64_t{company}}});
}

void storeCompanyLogo(sqlite3* admin, int company, int width, int height) {
    data::OracleConnection oracle(admin);
    storeCompanyLogo(oracle, company, width, height);
}

} // namespace tavro::test
