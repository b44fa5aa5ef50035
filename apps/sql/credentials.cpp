#include "credentials.h"

#include "safe_file.h"
#include "secrets.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>

namespace tavro::console {

namespace {

// The first line of a descriptor, read a byte at a time into a buffer that a password of up to
// 255 characters never outgrows: no buffer of the C or C++ library keeps a copy, and what follows
// the line stays unread (on standard input the statements follow the password). Nothing when the
// descriptor cannot be read.
std::optional<std::string> firstLine(int fd) {
    std::string line;
    line.reserve(256);
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            security::wipe(line);
            return std::nullopt;
        }
        if (n == 0 || c == '\n')
            break;
        line.push_back(c);
    }
    c = 0;
    return line;
}

} // namespace

std::string credentialsPathFor(const std::string& databasePath) {
    return databasePath + ".credentials";
}

void writeCredentials(const std::string& path, const std::map<std::string, std::string>& values) {
    // Readable by its owner only from its first byte, whatever the file it replaces allowed; the old
    // credentials stay until the new ones are complete on disk.
    data::writeFileAtomically(QString::fromStdString(path),
                              [&](QIODevice& file) {
                                  for (const auto& [key, value] : values)
                                      file.write(QByteArray::fromStdString(key + "=" + value + "\n"));
                              },
                              {QFileDevice::ReadOwner | QFileDevice::WriteOwner, false});
}

std::optional<std::map<std::string, std::string>> readCredentials(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // Unbuffered: the lines read are the only copies of the passwords, and they are wiped.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    std::map<std::string, std::string> values;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).trimmed().toStdString();
        security::wipe(line);
    }
    return values;
}

std::string readPasswordFile(const std::string& path, std::istream& in) {
    std::string line;
    if (path == "-" && &in == &std::cin) {
        // The process's own standard input, past the library's buffers.
        line = firstLine(STDIN_FILENO).value_or(std::string());
    } else if (path == "-") {
        std::getline(in, line);
    } else {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        auto read = fd < 0 ? std::nullopt : firstLine(fd);
        if (fd >= 0)
            ::close(fd);
        if (!read)
            throw std::runtime_error("cannot read the password file " + path);
        line = std::move(*read);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        throw std::runtime_error("no password in " + (path == "-" ? std::string("standard input") : path));
    return line;
}

std::string randomSecret(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string secret;
    for (int i = 0; i < length; ++i)
        secret += alphabet[QRandomGenerator::system()->bounded(36)];
    return secret;
}

} // namespace tavro::console
