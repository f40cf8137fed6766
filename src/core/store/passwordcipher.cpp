#include "passwordcipher.h"

#include "app/error.h"
#include "app/librarytable.h"

#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

namespace qenta::store {

namespace {

#define CRYPTO_FUNCTIONS(X)                                                                                  \
    X(EVP_Digest) X(EVP_sha1) X(OSSL_LIB_CTX_new) X(OSSL_PROVIDER_load) X(EVP_CIPHER_fetch)                  \
    X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_CipherInit_ex2) X(EVP_CIPHER_CTX_set_key_length)      \
    X(EVP_CipherUpdate) X(EVP_CipherFinal_ex) X(EVP_EncodeBlock) X(EVP_DecodeBlock)

// OpenSSL's libcrypto, needed only while a stored password is read or written.
QENTA_LIBRARY_API(CryptoApi, crypto, "crypto", 3, CRYPTO_FUNCTIONS)

QByteArray sha1(const QByteArray& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const CryptoApi& c = crypto();
    if (c.EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &length, c.EVP_sha1(), nullptr) != 1)
        throw Error(QStringLiteral("SHA-1 ist nicht verfügbar."));
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

// RC4 lives in OpenSSL's legacy provider; it is loaded into a library context of its own so the
// default context of the rest of the process stays untouched.
EVP_CIPHER* rc4Cipher()
{
    static EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* ctx = crypto().OSSL_LIB_CTX_new();
        crypto().OSSL_PROVIDER_load(ctx, "legacy");
        crypto().OSSL_PROVIDER_load(ctx, "default");
        return crypto().EVP_CIPHER_fetch(ctx, "RC4", nullptr);
    }();
    if (!cipher)
        throw Error(QStringLiteral("Die Verschlüsselung RC4 ist nicht verfügbar (OpenSSL legacy provider fehlt)."));
    return cipher;
}

// RC4 is symmetric: the same call encrypts and decrypts.
QByteArray rc4(const QByteArray& key, const QByteArray& data)
{
    const CryptoApi& c = crypto();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&::EVP_CIPHER_CTX_free)> ctx(c.EVP_CIPHER_CTX_new(), c.EVP_CIPHER_CTX_free);
    QByteArray out(data.size() + 16, '\0');
    int outLength = 0;
    int finalLength = 0;
    // The key length must be set before the key: the default of 16 bytes silently truncates it.
    const bool ok = ctx && c.EVP_CipherInit_ex2(ctx.get(), rc4Cipher(), nullptr, nullptr, 1, nullptr) == 1
                    && c.EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) == 1
                    && c.EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                   nullptr, 1, nullptr)
                           == 1
                    && c.EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLength,
                                 reinterpret_cast<const unsigned char*>(data.constData()),
                                 static_cast<int>(data.size()))
                           == 1
                    && c.EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + outLength,
                                   &finalLength)
                           == 1;
    if (!ok)
        throw Error(QStringLiteral("Das Passwort konnte nicht verschlüsselt werden."));
    out.resize(outLength + finalLength);
    return out;
}

QByteArray base64Encode(const QByteArray& data)
{
    QByteArray out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = crypto().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(data.constData()), static_cast<int>(data.size()));
    out.resize(n);
    return out;
}

QByteArray base64DecodeWholeGroups(const QByteArray& text)
{
    const QByteArray whole = text.left(text.size() / 4 * 4);
    if (whole.isEmpty())
        return {};
    QByteArray out(whole.size() / 4 * 3 + 1, '\0');
    const int n = crypto().EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(whole.constData()), static_cast<int>(whole.size()));
    if (n < 0) // characters outside the alphabet: their bits are unspecified
        return QByteArray::fromBase64(whole);
    out.resize(n);
    // EVP_DecodeBlock counts the fill characters as zero bytes.
    qsizetype pad = 0;
    while (pad < 2 && whole.size() > pad && whole.at(whole.size() - 1 - pad) == '=')
        ++pad;
    out.chop(pad);
    return out;
}

} // namespace

QString encryptPassword(const QString& plain, const QString& passphrase)
{
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(base64Encode(rc4(sha1(passphrase.toUtf8()), plain.toUtf8())));
}

QString decryptPassword(const QString& stored, const QString& passphrase)
{
    if (stored.isEmpty())
        return {};
    // Every character comes back, a leading U+FEFF too (fromUtf8 would take it for a byte order mark).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(rc4(sha1(passphrase.toUtf8()), base64DecodeWholeGroups(stored.toLatin1())));
}

} // namespace qenta::store
