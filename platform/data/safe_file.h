#pragma once
// Every file the product writes goes through here: the bytes go to a temporary file beside the
// target, every write is checked, the file is flushed to disk and only then renamed over the
// target. On any failure the old file stays as it was, the temporary file is removed and the
// error names the cause ("disco cheio (No space left on device)").
//
// The temporary file is hidden and named after the target and the writing process
// (".p.pdf.~1234.Ab12Cd"): a run that was killed leaves it behind, and the next write of the same
// target removes it once that process is gone.

#include <QFileDevice>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

namespace tavro::data {

// A file that could not be written; what() is "cannot write FILE: CAUSE".
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const QString& file, const QString& cause);
    const QString& cause() const { return cause_; }

private:
    QString cause_;
};

// The cause of the last file this thread could not write, taken (emptied) by the call: for a
// caller whose writer reports only that it failed.
QString takeLastWriteFault();

// The cause of an operating-system error as the product words it: a full disk is "disco cheio"
// with the system's own words after it.
QString fileFaultText(int errorNumber);

struct SafeFileOptions {
    // The permissions of a new file; a replaced file keeps its own unless `keepPermissions` is off.
    QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    bool keepPermissions = true;
};

// One atomic write of `target`. Write through device() (or let a writer that opens files by name
// write temporaryPath()), then commit(); destroyed uncommitted, it removes the temporary file.
class SafeFile {
public:
    explicit SafeFile(const QString& target, SafeFileOptions options = {});
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    const QString& target() const { return target_; }
    const QString& temporaryPath() const { return temporary_; }
    // Writes straight to the temporary file; the first failed write is kept and fails commit().
    QIODevice& device();
    // Checks every write, flushes to disk, renames over the target. Throws FileWriteError.
    void commit();
    // The cause a full file system or the process's file-size limit gives the temporary file, or
    // an empty text.
    QString diagnosis() const;
    // Throws FileWriteError for the target with that cause, else with `cause`.
    [[noreturn]] void fail(const QString& cause) const;

private:
    class Device;
    QString target_;
    QString temporary_;
    SafeFileOptions options_;
    int fd_ = -1;
    std::unique_ptr<Device> device_;
    bool committed_ = false;
};

// Writes `target` through `write` on a device, atomically.
void writeFileAtomically(const QString& target, const std::function<void(QIODevice&)>& write,
                         SafeFileOptions options = {});

// The same for a writer that opens the file by its name (a database, a report written by path):
// it writes the path it is given. An exception from `write` removes the temporary file; it becomes
// a FileWriteError naming the cause when the disk is full.
void writeFileAtomicallyByPath(const QString& target, const std::function<void(const QString&)>& write,
                               SafeFileOptions options = {});

// Removes the temporary files of `target` (and their SQLite companions) left by processes that no
// longer run. Creating a SafeFile does this.
void removeStaleTemporaryFiles(const QString& target);

} // namespace tavro::data
