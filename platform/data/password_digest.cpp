/*
 * Stretches a password through a chain of HMAC rounds and keys one last HMAC over the challenge
 * with the result. The local copies of the password, the digest and the last round are overwritten
 * with zeros once used.
 */
#include "password_digest.h"

#include <QMessageAuthenticationCode>

#include <string>

namespace tavro::data {

namespace {

QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations) {
    constexpr qsizetype kDigestBytes = 32;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray::fromHex("00000001")); // one block: the digest is as long as SHA-256
    QByteArray u = mac.result();
    QByteArray t = u;
    // The first round ran above, so the loop starts at 1: with 3 iterations it runs twice and t
    // ends as u1 ^ u2 ^ u3. reset() drops the message but keeps the key.
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype b = 0; b < t.size(); ++b)
            t[b] = static_cast<char>(t[b] ^ u[b]);
    }
    u.fill('\0');
    return t.left(kDigestBytes);
}

std::string challengeAnswer(std::string_view password, std::string_view saltHex,
                            std::string_view challengeHex) {
    QByteArray secret = bytes(password);
    QByteArray digest = pbkdf2Sha256(secret, QByteArray::fromHex(bytes(saltHex)), kPasswordIterations);
    secret.fill('\0');
    const QByteArray answer = QMessageAuthenticationCode::hash(QByteArray::fromHex(bytes(challengeHex)),
                                                               digest, QCryptographicHash::Sha256);
    digest.fill('\0');
    return answer.toHex().toStdString();
}

} // namespace tavro::data
