// A file chosen for restoring may be anything: another program's database, a damaged copy, a
// file someone cut short. Checking it ends with the file's version or a German reason, never with
// a crash; the file is only read.
//
// Input: first byte 0: the rest is the whole file. Otherwise the rest patches a database of this
// program (bit 0 of the first byte: of version "0.0.1", else "0.0.2"): pairs of a two-byte offset
// and a byte value, and with bit 1 set the file is cut at the offset the first two bytes give.

#include "app/error.h"
#include "fuzzcheck.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace qenta;
using namespace Qt::StringLiterals;

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two databases the patches start from, made once: small pages keep the files short.
QByteArray databaseOf(bool previous)
{
    const QString path = folder().filePath(previous ? u"basis_001.db"_s : u"basis_002.db"_s);
    if (!QFile::exists(path)) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fuzz-basis"_s);
            db.setDatabaseName(path);
            FUZZ_CHECK(db.open());
            QSqlQuery q(db);
            FUZZ_CHECK(q.exec(u"PRAGMA page_size = 512"_s));
            for (const store::Table& t : store::tables())
                FUZZ_CHECK(q.exec(store::createStatement(t, previous)));
            FUZZ_CHECK(q.exec(u"insert into VERSION (dbversion) values ('%1')"_s.arg(
                QLatin1String(previous ? store::previousDbVersion : store::currentDbVersion))));
            FUZZ_CHECK(q.exec(u"insert into PRUEFUNGEN (pruefung, datum) values ('Frühjahrsprüfung', '05.04.2025')"_s));
            FUZZ_CHECK(q.exec(u"insert into MELDUNGEN (pruefung, name) values (1, 'Aaron vom Eichwald')"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"fuzz-basis"_s);
        FUZZ_CHECK(store::checkBackupFile(path) == QLatin1String(previous ? store::previousDbVersion
                                                                          : store::currentDbVersion));
    }
    return readAll(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray file;
    if (data[0] == 0) {
        file = input;
    } else {
        file = databaseOf(data[0] & 1);
        qsizetype i = 0;
        if ((data[0] & 2) && input.size() >= 2) {
            file.truncate((uchar(input[0]) | uchar(input[1]) << 8) % (file.size() + 1));
            i = 2;
        }
        for (; i + 2 < input.size() && !file.isEmpty(); i += 3)
            file[(uchar(input[i]) | uchar(input[i + 1]) << 8) % file.size()] = input[i + 2];
    }

    const QString path = folder().filePath(u"Wahl.db"_s);
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(file) == file.size());
    }
    try {
        const QString version = store::checkBackupFile(path);
        FUZZ_CHECK(version == QLatin1String(store::currentDbVersion) || version == QLatin1String(store::previousDbVersion));
    } catch (const Error& e) {
        // A German sentence naming the file, without SQLite's English reports.
        FUZZ_CHECK(e.text().startsWith(u"Die Datei \""_s + QDir::toNativeSeparators(path) + u'"'));
        for (const char* english : {"no such", "malformed", "not a database", "***", "Page "})
            FUZZ_CHECK(!e.text().contains(QLatin1String(english)));
    }
    // Only read: the bytes are the same and nothing was left beside the file.
    FUZZ_CHECK(readAll(path) == file);
    FUZZ_CHECK(!QFile::exists(path + u"-journal"_s) && !QFile::exists(path + u"-wal"_s));
    QFile::remove(path);
    return 0;
}
