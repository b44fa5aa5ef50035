// The one helper every written file goes through: a file-size limit stands in for a full disk
// (the write past it fails as on a full disk, without root or a mount), and the old file must come
// through every failure byte for byte, with no temporary file left beside it.

#include "safe_file.h"
#include "si_lang.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tavro::data::FileWriteError;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// While it lives, no file of this process may grow past `bytes` (SIGXFSZ ignored: the write fails
// with EFBIG instead of ending the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// The owner's, the group's and the others' permissions (not the ones Qt adds for the current user).
QFile::Permissions modeOf(const QString& path) {
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(SafeFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const QByteArray big(64 * 1024, 'x');
    struct Writer {
        const char* what;
        std::function<void(const QString&)> write;
    } const writers[] = {
        {"through the device",
         [&](const QString& target) {
             tavro::data::writeFileAtomically(target, [&](QIODevice& device) { device.write(big); });
         }},
        {"by path, a writer that checks its own writes",
         [&](const QString& target) {
             tavro::data::writeFileAtomicallyByPath(target, [&](const QString& path) {
                 QFile file(path);
                 if (!file.open(QIODevice::WriteOnly) || file.write(big) != big.size() || !file.flush())
                     throw std::runtime_error("cannot write " + path.toStdString() + ": Erro desconhecido");
             });
         }},
        {"by path, a writer that does not check",
         [&](const QString& target) {
             tavro::data::writeFileAtomicallyByPath(target, [&](const QString& path) {
                 QFile file(path);
                 if (file.open(QIODevice::WriteOnly))
                     file.write(big);
             });
         }},
    };
    for (const Writer& w : writers) {
        QTemporaryDir dir;
        const QString target = dir.filePath("relatorio.pdf");
        const QByteArray old = "%PDF-1.4 the old report";
        writeAll(target, old);
        try {
            FileSizeLimit limit(16 * 1024);
            w.write(target);
            ADD_FAILURE() << w.what << ": the write past the limit was taken for a success";
        } catch (const FileWriteError& e) {
            EXPECT_NE(QString::fromStdString(e.what()).indexOf("File too large"), -1)
                << w.what << ": " << e.what();
            EXPECT_NE(QString::fromStdString(e.what()).indexOf(target), -1) << w.what << ": " << e.what();
        }
        EXPECT_EQ(readAll(target), old) << w.what;
        EXPECT_EQ(filesIn(dir), QStringList{"relatorio.pdf"}) << w.what;

        // Without the limit the same writer replaces the file, keeping its permissions.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        w.write(target);
        EXPECT_EQ(readAll(target), big) << w.what;
        EXPECT_EQ(modeOf(target), QFile::ReadOwner | QFile::WriteOwner) << w.what;
        EXPECT_EQ(filesIn(dir), QStringList{"relatorio.pdf"}) << w.what;
    }
}

TEST(SafeFile, AWriterErrorIsRaisedAsItsOwnWhenTheDiskIsNotTheCause) {
    QTemporaryDir dir;
    const QString target = dir.filePath("lotes.csv");
    writeAll(target, "old");
    EXPECT_THROW(tavro::data::writeFileAtomicallyByPath(
                     target, [](const QString&) { throw std::invalid_argument("no such lot"); }),
                 std::invalid_argument);
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(filesIn(dir), QStringList{"lotes.csv"});
}

TEST(SafeFile, TemporaryFilesOfEndedRunsAreRemovedAndThoseOfRunningOnesKept) {
    QTemporaryDir dir;
    const QString target = dir.filePath("p.pdf");
    // The process id of a run that has ended.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const QString killed = dir.filePath(QStringLiteral(".p.pdf.~%1.Ab12Cd").arg(ended));
    const QString killedLog = killed + "-wal";
    const QString running = dir.filePath(QStringLiteral(".p.pdf.~%1.Ef34Gh").arg(getppid()));
    const QString otherTarget = dir.filePath(QStringLiteral(".p.pdf.old.~%1.Ij56Kl").arg(ended));
    for (const QString& file : {killed, killedLog, running, otherTarget})
        writeAll(file, "half");

    tavro::data::writeFileAtomically(target, [](QIODevice& device) { device.write("new"); });
    EXPECT_EQ(readAll(target), "new");
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_FALSE(QFile::exists(killedLog));
    EXPECT_TRUE(QFile::exists(running)) << "another run's write in progress";
    EXPECT_TRUE(QFile::exists(otherTarget)) << "another file's temporary file";
}

TEST(SafeFile, NewFilesTakeTheGivenPermissionsAndOwnerOnlyFilesStaySo) {
    QTemporaryDir dir;
    const QString target = dir.filePath("demo.db.credentials");
    writeAll(target, "old");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    tavro::data::writeFileAtomically(target, [](QIODevice& device) { device.write("user=X\n"); },
                                     {QFile::ReadOwner | QFile::WriteOwner, false});
    EXPECT_EQ(readAll(target), "user=X\n");
    EXPECT_EQ(modeOf(target), QFile::ReadOwner | QFile::WriteOwner);

    // A folder that does not exist: the cause is named, nothing is created.
    EXPECT_THROW(tavro::data::writeFileAtomically(dir.filePath("no/such/x.csv"), [](QIODevice&) {}),
                 FileWriteError);
}

} // namespace

// The cause is told in the module's language, the system's own words after it.
TEST(SafeFile, TheCauseFollowsTheModulesLanguage) {
    tavro::i18n::TsiLangDispatcher dispatcher;
    const struct {
        int language;
        int error;
        const char* start;
    } cases[] = {
        {tavro::i18n::langPortuguese, ENOSPC, "disco cheio ("},
        {tavro::i18n::langSpanish, ENOSPC, "disco lleno ("},
        {tavro::i18n::langEnglish, ENOSPC, "disk full ("},
        {tavro::i18n::langEnglish, EROFS, "read-only disk ("},
        {tavro::i18n::langSpanish, EACCES, "sin permiso de escritura ("},
    };
    for (const auto& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        const QString text = tavro::data::fileFaultText(c.error);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.start))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(")")));
    }
    dispatcher.setActiveLanguage(tavro::i18n::langPortuguese);
}
