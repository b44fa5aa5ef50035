#pragma once
// The digests a password is kept and proved by: PBKDF2-HMAC-SHA256 (one 32-byte block) of the
// password with a salt, and the answer to a one-time challenge, HMAC-SHA256 of the challenge keyed
// with that digest. The same on the embedded host database, the server and the client.

#include <QByteArray>

#include <string_view>

namespace tavro::data {

inline constexpr int kPasswordIterations = 20000;

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);

// Hex HMAC-SHA256(PBKDF2(password, salt), challenge); salt and challenge in hex.
std::string challengeAnswer(std::string_view password, std::string_view saltHex,
                            std::string_view challengeHex);

} // namespace tavro::data
