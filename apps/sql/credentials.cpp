#include "credentials.h"

#include "safe_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <fstream>
#include <istream>
#include <stdexcept>

namespace tavro::console {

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
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::map<std::string, std::string> values;
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        int eq = line.indexOf('=');
        if (eq > 0)
            values[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).trimmed().toStdString();
    }
    return values;
}

std::string readPasswordFile(const std::string& path, std::istream& in) {
    std::string line;
    if (path == "-") {
        std::getline(in, line);
    } else {
        std::ifstream file(path);
        if (!file)
            throw std::runtime_error("cannot read the password file " + path);
        std::getline(file, line);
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
