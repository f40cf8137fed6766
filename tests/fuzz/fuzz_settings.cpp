// The settings file QENTA.ini as anyone may have written it, with the stored mail password:
// reading never crashes, and what was read survives writing and reading again unchanged, also
// when written into the same hostile file (whose other content is kept).

#include "app/error.h"
#include "fuzzcheck.h"
#include "store/passwordcipher.h"
#include "store/settings.h"

#include <QTemporaryDir>
#include <QFile>

using namespace qenta;

namespace {

const QString passphrase = QStringLiteral("KwelmOrastu");

// Files of this run, removed when the process ends.
QString scratch(const char* name)
{
    static QTemporaryDir dir;
    return dir.filePath(QLatin1String(name));
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(data) == data.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    // The password decoding on its own: any text decodes, and every password survives its round.
    const QString decoded = store::decryptPassword(QString::fromLatin1(input), passphrase);
    FUZZ_CHECK(store::decryptPassword(store::encryptPassword(decoded, passphrase), passphrase) == decoded);
    const QString plain = QString::fromUtf8(input);
    const QString stored = store::encryptPassword(plain, passphrase);
    FUZZ_CHECK(store::decryptPassword(stored, passphrase) == plain);

    const QString ini = scratch("QENTA.ini");
    const QString fresh = scratch("fresh.ini");
    writeFile(ini, input);
    store::Settings read;
    try {
        read = store::readSettingsFile(ini, passphrase);
    } catch (const Error&) {
        return 0; // refused with a message: fine
    }
    // Written to a new file and read back: the same eight values.
    QFile::remove(fresh);
    store::writeSettingsFile(fresh, read, passphrase);
    FUZZ_CHECK(store::readSettingsFile(fresh, passphrase) == read);
    // Written into the hostile file itself: the same eight values, too.
    try {
        store::writeSettingsFile(ini, read, passphrase);
    } catch (const Error&) {
        return 0;
    }
    FUZZ_CHECK(store::readSettingsFile(ini, passphrase) == read);
    return 0;
}
