/*
 * Checks that the program's settings survive the way into QENTA.ini and back, and that the mail
 * password is written encoded instead of as plain text. The tests change the shared object behind
 * store::settings(), call saveSettings() or loadSettings(), and then compare that object or the
 * raw text of the file. Object and program folder are shared by the whole process, so init()
 * resets both before each test. The full-disk test instead hands its own path and values to
 * writeSettingsFile().
 */
#include "app/appcontext.h"
#include "app/error.h"
#include "store/passwordcipher.h"
#include "store/settings.h"
#include "smalldrive.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace qenta;

namespace {

using testsupport::fileBytes;
using testsupport::fileText;
using testsupport::writeFile;

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the previous test's folder. Without the reset of
        // settings() below, values set by one test would show up as defaults in the next.
        m_dir = std::make_unique<QTemporaryDir>();
        app::setProgramFolder(m_dir->path());
        m_ini = m_dir->filePath("QENTA.ini");
        store::settings() = store::Settings();
    }

    void cipher_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("stored");
        QTest::newRow("known vector") << "geheim" << "nyrSgBuG";
        QTest::newRow("empty") << "" << "";
    }
    void cipher()
    {
        QFETCH(QString, plain);
        QFETCH(QString, stored);
        QCOMPARE(store::encryptPassword(plain, "KwelmOrastu"), stored);
        QCOMPARE(store::decryptPassword(stored, "KwelmOrastu"), plain);
    }

    void storedPasswordIsPaddedBase64()
    {
        // Padding follows from the UTF-8 length, not the number of characters: "a" is 1 byte and
        // gets 2 "=", while "Grüße €" is 7 characters but 11 bytes, 11 % 3 = 2, so it gets 1.
        for (const QString plain : {"a", "ab", "abc", "Grüße €"}) {
            const QString s = store::encryptPassword(plain, "KwelmOrastu");
            QVERIFY(QRegularExpression("^[A-Za-z0-9+/]+={0,2}$").match(s).hasMatch());
            QCOMPARE(s.size() % 4, 0);
            const int bytes = int(plain.toUtf8().size());
            QCOMPARE(s.count('='), (3 - bytes % 3) % 3);
            QCOMPARE(store::encryptPassword(plain, "KwelmOrastu"), s); // same password, same text
        }
    }

    void decodingIgnoresIncompleteGroup()
    {
        // Ten characters are two whole groups of four plus "xy", which is dropped. The next line
        // shows that the key matters: another one must not give the same password.
        QCOMPARE(store::decryptPassword("nyrSgBuGxy", "KwelmOrastu"), QString("geheim"));
        QVERIFY(store::decryptPassword("nyrSgBuG", "anderes") != QString("geheim"));
    }

    void defaultsWithoutFile()
    {
        store::loadSettings();
        const store::Settings& s = store::settings();
        QCOMPARE(s.dbPath, QString("QENTA.db"));
        QCOMPARE(s.groupName, QString("LG-"));
        QCOMPARE(s.port, QString("465"));
        QVERIFY(s.server.isEmpty() && s.user.isEmpty() && s.password.isEmpty() && s.sender.isEmpty()
                && s.senderName.isEmpty());
        QCOMPARE(s.programVersion, QString("0.0.1.6"));
        // Loading must not create the file as a side effect.
        QVERIFY(!QFile::exists(m_ini));
    }

    void roundTripAndKeyOrder()
    {
        store::Settings& s = store::settings();
        // The values hold characters that could break a key=value file: backslashes, commas, "=",
        // ";", "#" and umlauts.
        s.dbPath = "C:\\Vereine\\QENTA.db";
        s.groupName = "LG Süd, Bayern = Franken";
        s.server = "mail.example.org";
        s.port = "587";
        s.user = "jäger";
        s.password = "Pässwört=,;#1";
        s.sender = "lg@example.org";
        s.senderName = "Landesgruppe Süd";
        const store::Settings written = s;
        store::saveSettings();
        // s refers to the shared object, so this wipes it; what is compared later can only come
        // from the file.
        s = store::Settings();
        store::loadSettings();
        store::Settings read = store::settings();
        // These four have no key in the file, as the list of names below shows, so they are left
        // out of the comparison.
        read.programVersion.clear();
        read.addonListUrl.clear();
        read.downloadPath.clear();
        read.programPageUrl.clear();
        QCOMPARE(read.dbPath, written.dbPath);
        QVERIFY(read == written);

        const QString text = fileText(m_ini);
        QVERIFY(!text.startsWith(QChar(0xFEFF)));
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        QStringList names;
        // The part before the first "=" is the key; a section line has none and comes back whole.
        // "Name" is expected twice, once for the group and once for the sender.
        for (const QString& l : lines)
            names << l.section('=', 0, 0);
        QCOMPARE(names, QStringList({"[Datenbank]", "Pfad", "[Landesgruppe]", "Name", "[Mail]", "Server", "Port",
                                     "Benutzer", "Passwort", "Absender", "Name"}));
        // Backslashes stay single in the file.
        QVERIFY(text.contains("Pfad=C:\\Vereine\\QENTA.db\n"));
        QVERIFY(!text.contains("Pässwört"));
    }

    void emptyPasswordIsEmptyValue()
    {
        store::saveSettings();
        QVERIFY(fileText(m_ini).contains("\nPasswort=\n"));
    }

    void otherContentIsKept()
    {
        // The file has no Server key, so saving has to add one to the existing [Mail] section
        // without losing the comment, the extra key or the foreign section.
        writeFile(m_ini, "; Kommentar der Landesgruppe\n[Mail]\nPort=587\nExtra=bleibt\n[Eigenes]\nSchluessel=Wert\n");
        store::loadSettings();
        QCOMPARE(store::settings().port, QString("587"));
        store::settings().server = "smtp.example.org";
        store::saveSettings();
        const QString text = fileText(m_ini);
        QVERIFY(text.contains("; Kommentar der Landesgruppe"));
        QVERIFY(text.contains("Extra=bleibt"));
        QVERIFY(text.contains("[Eigenes]\nSchluessel=Wert"));
        QVERIFY(text.contains("Server=smtp.example.org"));
    }

    // Saving replaces the file as a whole (a new file moved over it), never rewrites it in place:
    // a second name of the old file keeps the old text.
    void savingReplacesTheWholeFile()
    {
        writeFile(m_ini, "[Mail]\nServer=alt.example.org\n");
        const QString before = m_dir->filePath("vorher.ini");
        std::error_code ec;
        std::filesystem::create_hard_link(m_ini.toStdU16String(), before.toStdU16String(), ec);
        QVERIFY2(!ec, ec.message().c_str());
        store::loadSettings();
        store::settings().server = "neu.example.org";
        store::saveSettings();
        QVERIFY(QString::fromUtf8(fileBytes(m_ini)).contains("Server=neu.example.org"));
        QVERIFY(QString::fromUtf8(fileBytes(before)).contains("Server=alt.example.org"));
    }

    // A full disk leaves the settings file as it was and says why.
    void fullDriveKeepsTheFile()
    {
#ifdef Q_OS_WIN
        QSKIP("a drive of its own is mounted on Linux only");
#endif
        const QString folder = m_dir->filePath("laufwerk");
        const testsupport::SmallDrive drive(folder);
        if (!drive.mounted())
            QSKIP("no tmpfs can be mounted here (mounting needs root)");
        const QString ini = folder + "/QENTA.ini";
        store::Settings values;
        values.server = "alt.example.org";
        // This first write happens while there is still space, so there is an old state to keep.
        store::writeSettingsFile(ini, values, "geheim");
        const QByteArray before = fileBytes(ini);
        drive.fill();
        values.server = "neu.example.org";
        // Stays empty if nothing is thrown, and the comparison of the message then fails.
        QString error;
        try {
            store::writeSettingsFile(ini, values, "geheim");
        } catch (const Error& e) {
            error = e.text();
        }
        QCOMPARE(error, QString("Die Einstellungsdatei \"%1\" kann nicht geschrieben werden. Auf dem Datenträger ist "
                                "nicht genug Platz frei.")
                            .arg(ini));
        QCOMPARE(fileBytes(ini), before);
    }

    // A program folder outside the local code page (C:\Users\Jürgen\Prüfungen on Windows).
    void folderWithUmlauts()
    {
        const QString folder = m_dir->filePath("Jürgen/Prüfungen");
        QVERIFY(QDir().mkpath(folder));
        // Overrides the folder set by init(), which sets a new one before the next test.
        app::setProgramFolder(folder);
        writeFile(folder + "/QENTA.ini", "[Mail]\nPort=465\n");
        store::loadSettings();
        QCOMPARE(store::settings().port, QString("465"));
        store::settings().port = "587";
        store::saveSettings();
        QVERIFY(QString::fromUtf8(fileBytes(folder + "/QENTA.ini")).contains("Port=587"));
    }

    // The Windows executable's version resource is where start-up takes the version from.
    void versionFromTheResource()
    {
#ifndef Q_OS_WIN
        QSKIP("Only Windows executables carry a version resource.");
#endif
        QCOMPARE(app::versionResource(), QString("0.0.1.6"));
        QCOMPARE(app::programVersion(), QString("0.0.1.6"));
    }

private:
    // Held by pointer so that init() can swap it for a new folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
