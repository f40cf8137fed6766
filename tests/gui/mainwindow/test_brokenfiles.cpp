// The real main window started on broken and hostile files: each gives one German message that
// says what is wrong and what to do, or works; nothing crashes, and no file is changed that the
// program did not mean to change.

#include "mainwindowfixture.h"
#include "unprivileged.h"

#include "data/dataset.h"
#include "store/schema.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTableView>

#include <unistd.h>

using namespace Qt::StringLiterals;
using fixture::Env;

namespace {

using testsupport::writeFile;

// Gives the raw SHA-256 of the file's content, or the word "missing" when the file cannot be
// opened. A hash is 32 bytes long and so never equals that word: a file that appears or vanishes
// between two calls shows up as a difference, just like a changed byte.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "missing";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}


// A database of this program with exams whose pictures fill many pages.
void makeDatabase(const QString& path, int exams = 3)
{
    qenta::store::createDatabaseIfMissing(path);
    for (int i = 0; i < exams; ++i) {
        // Each picture is 20000 times one letter, chosen by i % 26: exam 0 gets 'a', exam 25 'z',
        // and exam 26 starts again at 'a'.
        const qlonglong id = fixture::exec(path, u"insert into PRUEFUNGEN (pruefung, datum, karte) values (?, ?, ?)"_s,
                                           {u"Prüfung %1"_s.arg(i), u"01.02.2024"_s, QByteArray(20000, char('a' + i % 26))})
                                 .toLongLong();
        fixture::addEntries(path, id, 3);
    }
    // The argument false fetches the connection without opening it. It is closed here because
    // callers go on to cut, lock or hash the file, which must not happen under an open handle.
    QSqlDatabase::database(fixture::sideConnection, false).close();
}

// Starts the program's windows and waits until FormShow has opened the list or shown a message.
std::unique_ptr<TForm1> start()
{
    auto w = qenta::ui::createProgramWindows();
    w->show();
    // Either outcome ends the wait, so broken and sound files take the same path. Running out of
    // the 10 seconds only warns; the caller's own checks then fail on the missing list or message.
    if (!QTest::qWaitFor([&] { return w->ZQuery1()->isActive() || !fixture::Prompts::log().isEmpty(); }, 10000))
        qWarning("the window neither opened its list nor showed a message");
    QTest::qWait(100); // a second message would come now
    return w;
}

} // namespace

class TestBrokenFiles final : public QObject
{
    Q_OBJECT

private slots:
    void database_data()
    {
        QTest::addColumn<QString>("kind");
        // Only a part of the message is compared, so a row can leave out the path and the advice
        // that follow or precede it.
        QTest::addColumn<QString>("expected"); // part of the one message; empty: no message
        QTest::addColumn<bool>("listOpen");
        const QString advice = u"eine andere Datenbank wählen oder eine Datensicherung zurückspielen."_s;
        QTest::newRow("empty file") << "empty" << u"ist keine Datenbank dieses Programms: die Tabelle VERSION fehlt. Bitte unter \"Datei\" → \"Einstellungen\" "_s + advice << false;
        QTest::newRow("text file") << "text" << u"ist keine Datenbank dieses Programms oder sie ist beschädigt. Bitte unter \"Datei\" → \"Einstellungen\" "_s + advice << false;
        QTest::newRow("truncated database") << "truncated" << u"ist beschädigt. Bitte unter"_s << false;
        QTest::newRow("table missing") << "notable" << u"fehlt die Tabelle MELDUNGEN. Bitte"_s << false;
        QTest::newRow("column missing") << "nocolumn" << u"fehlen in der Tabelle MELDUNGEN die Spalten: gebiss. Bitte"_s << false;
        QTest::newRow("newer version") << "newer" << u"hat die Version 9.9.9; dieses Programm kennt Datenbanken nur bis zur Version 0.0.2. Damit an ihr nichts verändert wird, wird sie nicht geöffnet. Bitte eine neuere Programmversion verwenden"_s << false;
        // A version text that is no number is not taken for a newer version: the database opens
        // without a message, unlike the row with 9.9.9.
        QTest::newRow("unknown version text") << "oddversion" << QString() << true;
        QTest::newRow("sound database") << "sound" << QString() << true;
    }

    void database()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QFETCH(bool, listOpen);
        Env env;
        const QString path = env.workPath(u"daten.db"_s);
        if (kind == u"empty"_s) {
            // The file exists with zero bytes. SQLite accepts that as an empty database, so the
            // fault only shows when a table is looked for.
            writeFile(path, {});
        } else if (kind == u"text"_s) {
            // The line has 45 bytes, so the file has 9000: more than enough for SQLite to read a
            // full header and find that it is not one.
            writeFile(path, "Dies ist eine Textdatei und keine Datenbank.\n"_ba.repeated(200));
        } else {
            // 60 exams carry about 1.2 MB of pictures, so cutting the file to a third surely
            // removes pages the database still refers to. The other kinds need only a small file.
            makeDatabase(path, kind == u"truncated"_s ? 60 : 3);
            if (kind == u"notable"_s)
                fixture::exec(path, u"drop table MELDUNGEN"_s);
            else if (kind == u"nocolumn"_s)
                fixture::exec(path, u"alter table MELDUNGEN drop column gebiss"_s);
            else if (kind == u"newer"_s)
                fixture::exec(path, u"update VERSION set dbversion = '9.9.9'"_s);
            else if (kind == u"oddversion"_s)
                fixture::exec(path, u"update VERSION set dbversion = 'test'"_s);
            // The statements above work on the file again after makeDatabase() closed its
            // connection, so it is closed once more before the file is cut and hashed.
            QSqlDatabase::database(fixture::sideConnection, false).close();
            if (kind == u"truncated"_s) {
                QFile f(path);
                QVERIFY(f.resize(f.size() / 3));
            }
        }
        env.writeSettings(path);
        const QString ini = env.programFolder + u"QENTA.ini"_s;
        // Both digests are taken after the test's own preparations, so a later difference can only
        // come from the running program.
        const QByteArray dbBefore = digest(path);
        const QByteArray iniBefore = digest(ini);

        auto w = start();
        const QStringList shown = fixture::Prompts::loggedTexts();
        if (expected.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
        } else {
            // Exactly one message: a second one about the same fault would fail here, which is why
            // start() waits a little longer.
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(expected), qPrintable(shown.first()));
            QVERIFY(shown.first().contains(QDir::toNativeSeparators(path)));
            // Fragments of SQLite's own error texts, such as "no such table" or "database disk
            // image is malformed". None may reach the user inside the German message.
            for (const char* english : {"no such", "file is not", "malformed", "attempt to", "unable to"})
                QVERIFY2(!shown.first().contains(QLatin1String(english)), qPrintable(shown.first()));
        }
        QCOMPARE(w->ZQuery1()->isActive(), listOpen);
        // The grid follows the list: with no database open it is disabled, while the window itself
        // stays visible so that the settings can be reached.
        QCOMPARE(w->findChild<QTableView*>(u"DBGrid1"_s)->isEnabled(), listOpen);
        QVERIFY(w->isVisible());
        // The window is destroyed before the files are hashed, so anything written while closing
        // counts as a change too.
        w.reset();
        QCOMPARE(digest(path), dbBefore);
        QCOMPARE(digest(ini), iniBefore);
    }

    // A read-only database is opened for looking: one message at start, no edit offered.
    void readOnly_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }
    void readOnly()
    {
        QFETCH(bool, folder);
        // Permission bits do not hold back root, so without this the files would stay writable and
        // the test would prove nothing.
        QENTA_UNPRIVILEGED_WHEN_ROOT();
        Env env;
        const QString dir = env.workPath(u"ablage"_s);
        QDir().mkpath(dir);
        const QString path = dir + u"/daten.db"_s;
        makeDatabase(path);
        env.writeSettings(path);
        // Permissions are taken away last, because creating the database needs them. In a
        // read-only folder the file itself stays writable, but SQLite cannot create its journal
        // beside it, so writing fails as well. The execute bits keep the folder accessible.
        QFile::setPermissions(folder ? dir : path, QFile::ReadOwner | QFile::ReadUser | QFile::ExeOwner | QFile::ExeUser);
        const QByteArray before = digest(path);
        auto w = start();
        const QStringList shown = fixture::Prompts::loggedTexts();
        QVERIFY2(shown.size() == 1 && shown.first().contains(u"ist schreibgeschützt"_s), qPrintable(shown.join(u'\n')));
        QVERIFY(w->ZQuery1()->isActive());
        QVERIFY(!w->ZQuery1()->canModify());
        QCOMPARE(w->ZQuery1()->recordCount(), 3);
        w.reset();
        // Write permission comes back so that the temporary folder can be removed.
        QFile::setPermissions(folder ? dir : path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(digest(path), before);
    }

    // Settings files someone else wrote: the program starts on what it can read, and leaves the
    // file as it was (no settings window opens: a mail user is named).
    void settings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("groupName");
        // The explicit length is needed because the content holds NUL bytes, which would otherwise
        // end it. "Name=x" stands under a section header without its closing bracket and must not
        // be taken as the group name.
        QTest::newRow("garbage around the keys")
            << QByteArray("\x01\xff\xfe[[[]\n=\n;;;\n[Mail]\nBenutzer=pruefer\n\x80\x81garbage\xc3\n[Landesgruppe\nName=x\n"
                          "[Landesgruppe]\nName\n\x00\x00[Datenbank]\nPfad=anderswo.db\n", 99)
            << u"LG-"_s;
        QTest::newRow("missing sections") << "[Mail]\nBenutzer=pruefer\n"_ba << u"LG-"_s;
        QTest::newRow("password not Base64") << "[Mail]\nBenutzer=pruefer\nPasswort=!!ä#§$%&/()=?\n"_ba << u"LG-"_s;
        // The name is 1048576 characters long and must arrive whole, not cut; the section after it
        // must still be read.
        QTest::newRow("1 MB line") << "[Landesgruppe]\nName="_ba + QByteArray(1 << 20, 'x') + "\n[Mail]\nBenutzer=pruefer\n"_ba
                                   << QString(1 << 20, u'x');
    }
    void settings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, groupName);
        Env env;
        const QString ini = env.programFolder + u"QENTA.ini"_s;
        writeFile(ini, content);
        const QByteArray before = digest(ini);
        // Closes the settings window should it open, since a modal dialog would otherwise block
        // the test, and records that it did so. The flag must still be unset after the start.
        const auto settingsShown = fixture::answerModal(env.timers.get(), "qenta::ui::TFormEinstellungen",
                                                        [](QDialog* d) { d->reject(); });
        auto w = start();
        QVERIFY(!*settingsShown);
        QVERIFY2(fixture::Prompts::loggedTexts().isEmpty(), qPrintable(fixture::Prompts::loggedTexts().join(u'\n')));
        QVERIFY(w->ZQuery1()->isActive());
        QCOMPARE(qenta::store::settings().groupName, groupName);
        QCOMPARE(qenta::store::settings().user, u"pruefer"_s);
        // With no usable database path in the settings, the program works on QENTA.db in its work
        // folder.
        QVERIFY(QFile::exists(env.workPath(u"QENTA.db"_s)));
        w.reset();
        QCOMPARE(digest(ini), before);
    }
};

QTEST_MAIN(TestBrokenFiles)
#include "test_brokenfiles.moc"
