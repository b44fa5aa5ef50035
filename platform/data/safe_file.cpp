/*
 * Replaces a target file in one step by way of a temporary file in the same directory.
 * Constructing a SafeFile clears leftovers and creates that file; the caller then writes through
 * the device or by path, and commit() closes, syncs, checks and renames, in that order. A failure
 * surfaces as FileWriteError, whose constructor also records the cause in a per-thread slot. The
 * two writeFileAtomically functions wrap this sequence around a callback, and an exception that
 * leaves them destroys the uncommitted SafeFile, which deletes the temporary file.
 */
#include "safe_file.h"

#include "si_lang.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavro::data {

namespace {

// The prefix of every temporary file of `target`: ".NAME.~".
QString temporaryPrefix(const QFileInfo& target) {
    return QStringLiteral(".%1.~").arg(target.fileName());
}

// The system's own words for an error, in English whatever the locale.
QString systemText(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("No space left on device");
    case EDQUOT:
        return QStringLiteral("Disk quota exceeded");
    case EFBIG:
        return QStringLiteral("File too large");
    case EROFS:
        return QStringLiteral("Read-only file system");
    case EACCES:
        return QStringLiteral("Permission denied");
    case ENOENT:
        return QStringLiteral("No such file or directory");
    case EIO:
        return QStringLiteral("Input/output error");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

void removeWithCompanions(const QString& path) {
    // The empty suffix removes the file itself; the others are the companions SQLite keeps beside
    // a database written by path.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// One slot per thread, overwritten by each FileWriteError built there, so the cause outlives an
// exception that a caller swallowed.
thread_local QString lastWriteFault;

// Makes a finished rename durable, since the new name lives in the directory rather than in the
// file. Errors are ignored because the target has already been replaced by then.
void syncDirectory(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileWriteError::FileWriteError(const QString& file, const QString& cause)
    : std::runtime_error(QStringLiteral("cannot write %1: %2").arg(file, cause).toStdString()),
      cause_(cause) {
    lastWriteFault = cause;
}

QString takeLastWriteFault() {
    // Emptying the slot keeps an old cause from being reported for a later, unrelated failure.
    return std::exchange(lastWriteFault, QString());
}

QString fileFaultText(int errorNumber) {
    using i18n::ModuleText;
    switch (errorNumber) {
    case ENOSPC:
    // Both errors share the "disk full" wording; the system text in parentheses tells them apart,
    // as in "disk full (Disk quota exceeded)".
    case EDQUOT:
        return ModuleText({QStringLiteral("disco cheio (%1)"), QStringLiteral("disco lleno (%1)"),
                           QStringLiteral("disk full (%1)")})
            .arg(systemText(errorNumber));
    case EFBIG:
        return ModuleText({QStringLiteral("arquivo maior que o limite permitido (%1)"),
                           QStringLiteral("archivo mayor que el límite permitido (%1)"),
                           QStringLiteral("file larger than the limit allowed (%1)")})
            .arg(systemText(errorNumber));
    case EROFS:
        return ModuleText({QStringLiteral("disco somente para leitura (%1)"),
                           QStringLiteral("disco solo para lectura (%1)"),
                           QStringLiteral("read-only disk (%1)")})
            .arg(systemText(errorNumber));
    case EACCES:
    case EPERM:
        return ModuleText({QStringLiteral("sem permissão de escrita (%1)"),
                           QStringLiteral("sin permiso de escritura (%1)"),
                           QStringLiteral("no write permission (%1)")})
            .arg(systemText(errorNumber));
    default:
        return systemText(errorNumber);
    }
}

// Writes straight to the file descriptor, so that the first failed write is known with its cause.
class SafeFile::Device : public QIODevice {
public:
    // Unbuffered, so each write reaches the descriptor at once and no bytes wait in Qt when the
    // device is destroyed. The descriptor is borrowed: SafeFile closes it.
    explicit Device(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    int fault() const { return fault_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // The first fault is final: later writes are refused, so its cause is not overwritten and
        // no bytes land after a gap.
        if (fault_ != 0)
            return -1;
        qint64 written = 0;
        while (written < size) {
            // The system may accept fewer bytes than asked: of 10 bytes it may take 4, and the
            // next turn sends the remaining 6 from offset 4. An interrupted call is simply
            // repeated.
            const ssize_t n = ::write(fd_, data + written, static_cast<size_t>(size - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                fault_ = errno;
                setErrorString(fileFaultText(fault_));
                return -1;
            }
            written += n;
        }
        return written;
    }

private:
    int fd_;
    int fault_ = 0;
};

SafeFile::SafeFile(const QString& target, SafeFileOptions options) : target_(target), options_(options) {
    const QFileInfo info(target);
    removeStaleTemporaryFiles(target);
    // The name carries the process id, which removeStaleTemporaryFiles reads back, and the
    // target's own directory keeps the rename within one file system. mkostemp replaces the X
    // characters in this buffer, so the real name is known only after the call.
    QByteArray pattern = QFile::encodeName(info.absoluteDir().filePath(
        temporaryPrefix(info) + QString::number(::getpid()) + QStringLiteral(".XXXXXX")));
    // Created readable by its owner only: nothing is readable by others before it is complete.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw FileWriteError(target_, fileFaultText(errno));
    temporary_ = QFile::decodeName(pattern);
    device_ = std::make_unique<Device>(fd_);
}

SafeFile::~SafeFile() {
    // The device goes before the descriptor it writes to. After commit() has taken the descriptor,
    // fd_ is -1 and is not closed twice.
    device_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.isEmpty())
        removeWithCompanions(temporary_);
}

QIODevice& SafeFile::device() {
    return *device_;
}

QString SafeFile::diagnosis() const {
    struct statvfs disk {};
    struct rlimit limit {};
    struct stat written {};
    const bool sized = ::stat(QFile::encodeName(temporary_).constData(), &written) == 0;
    if (::statvfs(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(), &disk) == 0 &&
        disk.f_bavail == 0)
        return fileFaultText(ENOSPC);
    // A file that has reached the limit counts as cut off: with a limit of 1048576 bytes, a size
    // of 1048576 gives the "too large" cause. Without a readable size or with no limit set, this
    // check is skipped.
    if (sized && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(written.st_size) >= limit.rlim_cur)
        return fileFaultText(EFBIG);
    return {};
}

void SafeFile::fail(const QString& cause) const {
    // A failed flush may word a full disk vaguely (an I/O error); the file system tells.
    const QString named = diagnosis();
    throw FileWriteError(target_, !named.isEmpty() ? named : cause);
}

void SafeFile::commit() {
    // Catches a failed write that the writer ignored. commit() is called once, as the last step:
    // it destroys the device, so device() must not be used afterwards.
    if (device_->fault() != 0)
        fail(fileFaultText(device_->fault()));
    device_.reset();
    // Cleared before closing, so that a failing close does not lead the destructor to close the
    // same number again.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        fail(fileFaultText(errno));
    // Synced through a fresh descriptor: a writer that worked by path may have replaced the file.
    const QByteArray temporary = QFile::encodeName(temporary_);
    const int synced = ::open(temporary.constData(), O_RDONLY | O_CLOEXEC);
    if (synced < 0)
        fail(fileFaultText(errno));
    const bool flushed = ::fsync(synced) == 0;
    // Saved now because the close that follows may change errno.
    const int syncFault = errno;
    ::close(synced);
    if (!flushed)
        fail(fileFaultText(syncFault));
    // A writer that does not check its writes may have stopped at a full disk or at the size limit.
    if (const QString cause = diagnosis(); !cause.isEmpty())
        fail(cause);

    const QFileInfo info(target_);
    // Read before the rename, while the old file still exists: a target with owner-only access
    // keeps it, and a new file gets the permissions from the options.
    const QFileDevice::Permissions permissions =
        options_.keepPermissions && info.exists() ? QFile::permissions(target_) : options_.permissions;
    // Set before the rename, so the target does not appear under its name with the temporary
    // file's owner-only mode.
    QFile::setPermissions(temporary_, permissions);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    if (::rename(temporary.constData(), target.constData()) != 0)
        fail(fileFaultText(errno));
    // From here the temporary name no longer exists, so the destructor has nothing to remove.
    committed_ = true;
    syncDirectory(info.absolutePath());
}

void writeFileAtomically(const QString& target, const std::function<void(QIODevice&)>& write,
                         SafeFileOptions options) {
    SafeFile file(target, options);
    write(file.device());
    file.commit();
}

void writeFileAtomicallyByPath(const QString& target, const std::function<void(const QString&)>& write,
                               SafeFileOptions options) {
    SafeFile file(target, options);
    try {
        // The SafeFile is declared outside the try block, so the temporary file still exists when
        // the handler measures it.
        write(file.temporaryPath());
    } catch (const FileWriteError&) {
        // Already names its cause, so it passes unchanged instead of being diagnosed again below.
        throw;
    } catch (...) {
        // A writer that opens the file itself may word a full disk vaguely ("Erro desconhecido"):
        // the file system names the cause; any other failure is the writer's own.
        const QString cause = file.diagnosis();
        if (cause.isEmpty())
            throw;
        throw FileWriteError(target, cause);
    }
    file.commit();
}

void removeStaleTemporaryFiles(const QString& target) {
    const QFileInfo info(target);
    const QString prefix = temporaryPrefix(info);
    const QDir directory = info.absoluteDir();
    // Hidden is needed because the names start with a dot. The wildcard also finds the companions,
    // as they begin with the same prefix and process id.
    const QStringList names =
        directory.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString rest = name.mid(prefix.size());
        bool number = false;
        // For ".p.pdf.~1234.Ab12Cd" the rest is "1234.Ab12Cd", which gives 1234. Zero and negative
        // numbers are refused because kill would take them for process groups; this process's own
        // files are left alone, as another SafeFile here may still be writing.
        const qint64 pid = rest.section(QLatin1Char('.'), 0, 0).toLongLong(&number);
        if (!number || pid <= 0 || pid == ::getpid())
            continue;
        // Another process's file while that process runs is its write in progress.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        QFile::remove(directory.filePath(name));
    }
}

} // namespace tavro::data
