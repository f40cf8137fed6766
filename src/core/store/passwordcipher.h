#pragma once

#include <QString>

namespace qenta::store {

// The stored mail password: Base64(RC4(SHA-1(passphrase), UTF-8 bytes)). Empty stays empty.
QString encryptPassword(const QString& plain, const QString& passphrase);
// Inverse of encryptPassword. Only whole groups of four Base64 characters are decoded; a value
// made with another passphrase decrypts, without error, to unusable text.
QString decryptPassword(const QString& stored, const QString& passphrase);

} // namespace qenta::store
