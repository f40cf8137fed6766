/*
 * Drives the main window's menu actions for creating and restoring a backup, and the daily copy
 * made at program start, and checks the results in the files, the window and the prompt log. A
 * test prepares a database in a temporary working folder, writes the settings, starts the window
 * and then usually triggers a menu action by its object name. The prompt hook answers file dialogs
 * and questions, and the log shows what was asked and in which order. Database files are filled
 * and read back through the side connection, which is closed before such a file is handled as
 * plain bytes.
 */
#include "mainwindowfixture.h"

#include "app/clock.h"
#include "data/dataset.h"
#include "mainwindow/windowlifecycle.h"
#include "store/backup.h"
#include "store/schema.h"
#include "testfiles.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;
using fixture::Env;
using fixture::trigger;
using fixture::PromptAnswer;
using fixture::PromptRequest;
using fixture::Prompts;

namespace {

using testsupport::fileBytes;
using testsupport::writeFile;


// Answers the file dialogs with the given path and the question with yes or no.
struct Answers
{
    // Path handed back by both kinds of file dialog. An empty path stands for a cancelled dialog.
    QString file;
    bool yes = true;
    // Takes the place of the hook set by Env, which refuses to open files.
    void install()
    {
        // The hook holds a pointer to this object, so the object has to outlive the prompts it
        // answers. In return, a later change of file or yes takes effect without another
        // install().
        Prompts::setHook([this](const PromptRequest& r) {
            PromptAnswer a;
            // Prompts of other kinds, such as errors and messages, get the default answer.
            if (r.kind == PromptRequest::Kind::OpenFile || r.kind == PromptRequest::Kind::SaveFile)
                a.path = file;
            else if (r.kind == PromptRequest::Kind::Confirm)
                a.accepted = yes;
            return a;
        });
    }
};

// Picks the logged prompts of one kind in the order they were raised. The log runs from the last
// clearLog(), which Env calls when it is built.
QList<PromptRequest> ofKind(PromptRequest::Kind kind)
{
    QList<PromptRequest> found;
    for (const PromptRequest& r : Prompts::log())
        if (r.kind == kind)
            found << r;
    return found;
}

// Reads the exam titles in the order of the window's list, by row number, so the current exam
// stays where it is.
QStringList titles(TForm1* w)
{
    QStringList t;
    for (int row = 0; row < w->ZQuery1()->recordCount(); ++row)
        t << w->ZQuery1()->valueAt(row, u"pruefung"_s).toString();
    return t;
}

} // namespace

// Each test builds its own Env before the window. Locals are destroyed in reverse order, so the
// window is gone before Env clears the hook, closes the connection and leaves the working folder.
class TestBackupMenu final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test and every data row, also after a failed one, so a time
    // set by one of them does not carry over to the next.
    void cleanup() { qenta::app::setNow({}); }

    void menuItemsStandBeforeBeenden()
    {
        // The database and the settings file must both exist before start(), because the program
        // reads them while its windows come up.
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        env.writeSettings(db);
        auto w = fixture::start();
        QStringList texts;
        const auto actions = w->findChild<QMenu*>(u"MenuItem1"_s)->actions();
        for (QAction* a : actions)
            texts << (a->isSeparator() ? u"-"_s : a->text());
        // Compares the whole list, so a missing, added or moved item fails the test as well.
        // Separators appear as "-".
        QCOMPARE(texts, (QStringList{u"Einstellungen"_s, u"Meldungen importieren …"_s,
                                     u"Meldungen und Ergebnisse exportieren …"_s, u"Datensicherung erstellen …"_s,
                                     u"Datensicherung wiederherstellen …"_s, u"-"_s, u"Beenden"_s}));
    }

    // Unsaved edits of the exam and the entries are stored first; the copy holds them while the
    // window's queries stay open. The folder is remembered for the next time.
    void backupWithUnsavedEditsAndOpenQueries()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        const qlonglong exam = fixture::addExam(db, u"Frühjahr"_s, u"05.03.2024"_s);
        fixture::addEntries(db, exam, 3);
        env.writeSettings(db);
        auto w = fixture::start();
        QVERIFY(w->ZQuery3()->isActive());
        QCOMPARE(w->ZQuery3()->recordCount(), 3);
        // Both values are set without posting, so at this point they exist only in the window's
        // datasets and not in the file.
        w->ZQuery1()->setValue(u"pruefung"_s, u"Frühjahr geändert"_s);
        w->ZQuery3()->setValue(u"name"_s, u"Asta geändert"_s);
        QVERIFY(w->ZQuery1()->isModified());

        const QString folder = env.dir.filePath(u"Sicherungen"_s);
        QVERIFY(QDir().mkpath(folder));
        // The suggested file name is built from this time: 15 December 2026, 7:30 gives
        // "2026-12-15_0730".
        qenta::app::setNow(QDateTime(QDate(2026, 12, 15), QTime(7, 30)));
        // The answer carries no ending, while the file expected below is "Stand.db".
        Answers answers{folder + u"/Stand"_s};
        answers.install();
        trigger(w.get(), "MenuItemBackupCreate");

        const QString target = folder + u"/Stand.db"_s;
        const QList<PromptRequest> dialogs = ofKind(PromptRequest::Kind::SaveFile);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].fileName, u"QENTA_Sicherung_2026-12-15_0730.db"_s);
        // With no folder remembered yet, the dialog starts in the folder of the database.
        QCOMPARE(dialogs[0].folder, env.workFolder);
        QCOMPARE(Prompts::loggedTexts().last(), u"Die Datensicherung wurde angelegt:\n"_s + QDir::toNativeSeparators(target));
        QCOMPARE(qenta::store::checkBackupFile(target), u"0.0.2"_s);
        // Reading another path moves the side connection from the database to the backup, so this
        // value comes from the copy itself.
        QCOMPARE(fixture::exec(target, u"select pruefung from PRUEFUNGEN"_s).toString(), u"Frühjahr geändert"_s);
        QCOMPARE(fixture::count(target, u"select count(*) from MELDUNGEN where name = ?"_s, {u"Asta geändert"_s}), 1);
        // The edit was posted in the window too, not merely written to the copy, and both queries
        // are still open.
        QVERIFY(!w->ZQuery1()->isModified());
        QVERIFY(w->ZQuery1()->isActive() && w->ZQuery3()->isActive());

        // Emptied so that the count below covers the second attempt alone: one entry for the
        // dialog and no message after it.
        Prompts::clearLog();
        answers.file.clear(); // cancelled
        trigger(w.get(), "MenuItemBackupCreate");
        QCOMPARE(Prompts::log().size(), 1);
        QCOMPARE(Prompts::log()[0].folder, folder);
        // The folder is written to the settings file at once, not when the program ends.
        QVERIFY(testsupport::fileText(env.programFolder + u"QENTA.ini"_s).contains(u"[Datensicherung]\nOrdner="_s + folder));
    }

    // A name typed without ".db" gets it; an existing file of that name is replaced only when the
    // user says so, since the dialog asked about the name as typed.
    void typedNameGetsTheEndingBeforeReplacing_data()
    {
        // Both rows start from the same existing file and differ only in the answer to the
        // question.
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace: Ja") << true;
        QTest::newRow("replace: Nein") << false;
    }
    void typedNameGetsTheEndingBeforeReplacing()
    {
        QFETCH(bool, replace);
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        env.writeSettings(db);
        auto w = fixture::start();
        const QString existing = env.dir.filePath(u"Sicherung.db"_s);
        // Plain text instead of a database, so that a replaced file and an untouched one cannot be
        // confused.
        writeFile(existing, "ältere Sicherung");
        Answers answers{env.dir.filePath(u"Sicherung"_s), replace};
        answers.install();
        trigger(w.get(), "MenuItemBackupCreate");

        const QList<PromptRequest> dialogs = ofKind(PromptRequest::Kind::SaveFile);
        QCOMPARE(dialogs.size(), 1);
        // The hook returns the path as typed and no real dialog adds the suffix. The ending in the
        // question below therefore comes from the program's own handling of the name.
        QCOMPARE(dialogs[0].defaultSuffix, u"db"_s);
        const QList<PromptRequest> questions = ofKind(PromptRequest::Kind::Confirm);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].text,
                 u"Die Datei „%1“ existiert bereits. Soll sie ersetzt werden?"_s.arg(QDir::toNativeSeparators(existing)));
        if (replace) {
            // The file passes as a database of the current version, so the text written above is
            // gone.
            QCOMPARE(qenta::store::checkBackupFile(existing), u"0.0.2"_s);
            QCOMPARE(Prompts::loggedTexts().last(), u"Die Datensicherung wurde angelegt:\n"_s + QDir::toNativeSeparators(existing));
        } else {
            QCOMPARE(fileBytes(existing), QByteArray("ältere Sicherung"));
            // The two entries are the file dialog and the question.
            QCOMPARE(Prompts::log().size(), 2); // nothing after the answer
        }
    }

    void backupFailureIsShownInGerman()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        env.writeSettings(db);
        auto w = fixture::start();
        // The folder "fehlt" is not created, so the target cannot be written.
        Answers answers{env.dir.filePath(u"fehlt/Stand.db"_s)};
        answers.install();
        trigger(w.get(), "MenuItemBackupCreate");
        const QString text = Prompts::log().last().text;
        QCOMPARE(Prompts::log().last().kind, PromptRequest::Kind::Error);
        QVERIFY2(text.startsWith(u"Die Datensicherung wurde nicht angelegt. "_s) && text.contains(u"existiert nicht"_s),
                 qPrintable(text));
    }

    void restore_data()
    {
        // Selects how the chosen file is prepared, and for "no" and "itself" how the prompts are
        // answered.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause"); // empty: restored
        QTest::newRow("good file") << u"good"_s << QString();
        QTest::newRow("previous version") << u"v001"_s << QString();
        QTest::newRow("not a database") << u"text"_s << u"ist keine SQLite-Datenbank"_s;
        QTest::newRow("other program's SQLite") << u"other"_s << u"keine Datenbank dieses Programms"_s;
        QTest::newRow("corrupt") << u"corrupt"_s << u"ist beschädigt"_s;
        // The cause is empty here as well, since declining is no error. The test tells this row
        // from a restored one by its kind.
        QTest::newRow("answered no") << u"no"_s << QString();
        // No file is prepared for this row; the dialog is answered with the path of the open
        // database.
        QTest::newRow("the database itself") << u"itself"_s << u"die geöffnete Datenbank selbst"_s;
    }
    void restore()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Aktuell"_s, u"05.03.2024"_s);
        const QString chosen = env.dir.filePath(u"wahl.db"_s);
        if (kind == u"good" || kind == u"no") {
            qenta::store::createDatabaseIfMissing(chosen);
            fixture::addExam(chosen, u"Gesichert 1"_s, u"01.02.2023"_s);
            fixture::addExam(chosen, u"Gesichert 2"_s, u"01.03.2023"_s);
        } else if (kind == u"v001") {
            // Builds the older database by hand, because createDatabaseIfMissing() makes one of
            // the current version. SQLite creates the file when the side connection opens the
            // path.
            for (const auto& table : qenta::store::tables())
                fixture::exec(chosen, qenta::store::createStatement(table, true));
            fixture::exec(chosen, u"insert into VERSION (dbversion) values ('0.0.1')"_s);
            fixture::addExam(chosen, u"Alt"_s, u"01.06.2020"_s);
        } else if (kind == u"text") {
            writeFile(chosen, "Keine Datenbank\n");
        } else if (kind == u"other") {
            // A sound SQLite file without the program's tables, so a check of the file format
            // alone would accept it.
            fixture::exec(chosen, u"create table kunden (id integer)"_s);
        } else if (kind == u"corrupt") {
            qenta::store::createDatabaseIfMissing(chosen);
            // One transaction around the 1000 inserts spares a separate commit for each row. The
            // blobs add up to 400000 bytes, so the file reaches well past byte 122880, where the
            // overwriting below ends.
            fixture::exec(chosen, u"begin"_s);
            for (int i = 0; i < 1000; ++i)
                fixture::exec(chosen, u"insert into PRUEFUNGEN (pruefung, mitteilung) values (?, randomblob(400))"_s, {i});
            fixture::exec(chosen, u"commit"_s);
            // The file is about to be changed from outside, so SQLite must no longer hold it open.
            QSqlDatabase::database(fixture::sideConnection, false).close();
            QByteArray content = fileBytes(chosen);
            // Overwrites bytes 32768 to 122879. The start of the file with the SQLite header stays
            // intact, so the file still looks like a database and the damage shows only when its
            // contents are checked.
            for (qsizetype i = 8 * 4096; i < 30 * 4096; ++i)
                content[i] = char(i * 7 % 251);
            writeFile(chosen, content);
        }
        // Leaves no second connection on either file while the program works with them. The next
        // fixture::exec opens it again.
        QSqlDatabase::database(fixture::sideConnection, false).close();
        env.writeSettings(db);
        auto w = fixture::start();
        w->ZQuery1()->setValue(u"pruefung"_s, u"Aktuell geändert"_s); // pending: stored first
        // The seconds matter here: 7:31:05 becomes "073105" in the name of the saved database.
        qenta::app::setNow(QDateTime(QDate(2026, 12, 15), QTime(7, 31, 5)));

        Answers answers{kind == u"itself" ? db : chosen, kind != u"no"};
        answers.install();
        QByteArray before;
        // Takes the reference bytes right after the pending edit is posted. Bytes read before the
        // trigger would lack that edit and could not serve for the unchanged check. Only the first
        // post counts, so later ones cannot overwrite the reference.
        QObject::connect(w->ZQuery1(), &qenta::ui::Dataset::afterPost, w.get(), [&] { before = fileBytes(db); },
                         Qt::SingleShotConnection);
        trigger(w.get(), "MenuItemBackupRestore");
        // Not empty only if the post took place, which shows that the edit was stored in the
        // failing and declined cases too.
        QVERIFY(!before.isEmpty());

        const QList<PromptRequest> opens = ofKind(PromptRequest::Kind::OpenFile);
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens[0].text, u"Datensicherung wiederherstellen"_s);
        QCOMPARE(opens[0].folder, env.workPath(u"Sicherung"_s)); // the daily copies
        const QList<PromptRequest> questions = ofKind(PromptRequest::Kind::Confirm);
        const QString savedPath = env.workPath(u"Sicherung/verein_vor_Wiederherstellung_2026-12-15_073105.db"_s);

        if (!cause.isEmpty()) {
            // An unusable file is rejected before the user is asked whether to replace the
            // database.
            QVERIFY(questions.isEmpty());
            const PromptRequest& last = Prompts::log().last();
            QCOMPARE(last.kind, PromptRequest::Kind::Error);
            QVERIFY2(last.text.startsWith(u"Die Datensicherung wurde nicht wiederhergestellt; die aktuelle Datenbank "
                                          u"ist unverändert. "_s)
                         && last.text.contains(cause),
                     qPrintable(last.text));
        } else {
            QCOMPARE(questions.size(), 1);
            QCOMPARE(questions[0].text, u"Soll die Datenbank \"%1\" durch die Datensicherung \"%2\" ersetzt werden? "
                                        u"Die aktuelle Datenbank wird vorher im Ordner \"Sicherung\" gesichert."_s
                                            .arg(QDir::toNativeSeparators(db), QDir::toNativeSeparators(chosen)));
        }
        // Nothing is left beside the database but the lock of the running program.
        const QStringList filesBesideTheDatabase{u".verein.db.lock"_s, u"verein.db"_s};
        if (!cause.isEmpty() || kind == u"no") {
            // The file is the same byte for byte as after the post, and no safety copy was made
            // for a restore that did not happen.
            QCOMPARE(fileBytes(db), before);
            QVERIFY(!QFileInfo::exists(savedPath));
            QCOMPARE(titles(w.get()), QStringList{u"Aktuell geändert"_s});
            // Hidden files are listed because the lock's name starts with a dot. The folder
            // "Sicherung" does not appear, as only files are asked for.
            QCOMPARE(QDir(env.workFolder).entryList(QDir::Files | QDir::Hidden), filesBesideTheDatabase);
            return;
        }

        // Restored: the window shows the restored exams; the previous database was saved.
        const QStringList expected = kind == u"good" ? QStringList{u"Gesichert 2"_s, u"Gesichert 1"_s}
                                                     : QStringList{u"Alt"_s};
        // The newer exam comes first: 01.03.2023 stands before 01.02.2023, although it was
        // inserted second.
        QCOMPARE(titles(w.get()), expected);
        QVERIFY(w->ZQuery1()->isActive());
        // This holds for the "0.0.1" backup as well, because the restored database is upgraded
        // before the window shows it.
        QCOMPARE(w->statusPanel(1)->text(), u"Version: 0.0.1.6 DB-Version: 0.0.2     "_s);
        QCOMPARE(fixture::exec(db, u"select dbversion from VERSION"_s).toString(), u"0.0.2"_s);
        // The saved copy contains the edit that was pending, so posting came before saving.
        QCOMPARE(fixture::exec(savedPath, u"select pruefung from PRUEFUNGEN"_s).toString(), u"Aktuell geändert"_s);
        QStringList messages;
        for (const PromptRequest& r : Prompts::log())
            if (r.kind == PromptRequest::Kind::Information)
                messages << r.text;
        // For the older backup the upgrade message comes first and the restore message last.
        QStringList expectedMessages;
        if (kind == u"v001")
            expectedMessages << qenta::store::upgradeDoneText();
        expectedMessages << u"Die Datensicherung \"%1\" wurde wiederhergestellt.\nDie vorherige Datenbank wurde "
                            u"gesichert als:\n%2"_s.arg(QDir::toNativeSeparators(chosen), QDir::toNativeSeparators(savedPath));
        QCOMPARE(messages, expectedMessages);
        QCOMPARE(QDir(env.workFolder).entryList(QDir::Files | QDir::Hidden), filesBesideTheDatabase);
    }

    // The way back when the database is damaged: SQLite cannot copy it, so it is kept byte for
    // byte in "Sicherung" under a name that says so, the backup takes its place and the window
    // shows it. Whether the program could open the file at all or only a table is damaged.
    void restoreOverADamagedDatabase_data()
    {
        // True if the program can still open the file and read the exams.
        QTest::addColumn<bool>("opens");
        QTest::newRow("no database at all") << false;
        QTest::newRow("entries table damaged") << true;
    }
    void restoreOverADamagedDatabase()
    {
        QFETCH(bool, opens);
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        if (opens) {
            qenta::store::createDatabaseIfMissing(db);
            const qlonglong exam = fixture::addExam(db, u"Aktuell"_s, u"05.03.2024"_s);
            // The long names make up about 180000 bytes, so the middle of the file falls among the
            // entries.
            fixture::exec(db, u"begin"_s);
            for (int i = 0; i < 600; ++i)
                fixture::exec(db, u"insert into MELDUNGEN (pruefung, name, fname) values (?, ?, ?)"_s,
                              {exam, u"Hund %1"_s.arg(i), QString(300, QChar(u'a' + i % 26))});
            fixture::exec(db, u"commit"_s);
            QSqlDatabase::database(fixture::sideConnection, false).close();
            QByteArray content = fileBytes(db);
            // Damages 16384 bytes from the middle onwards. The start of the file stays readable,
            // and with it the exam list.
            for (qsizetype i = content.size() / 2; i < content.size() / 2 + 4 * 4096; ++i)
                content[i] = char(i * 7 % 251);
            writeFile(db, content);
        } else {
            // Has no SQLite header, so the file cannot be opened as a database at all.
            writeFile(db, QByteArray(4096, 'x'));
        }
        const QString chosen = env.dir.filePath(u"wahl.db"_s);
        qenta::store::createDatabaseIfMissing(chosen);
        fixture::addExam(chosen, u"Gesichert"_s, u"01.02.2023"_s);
        QSqlDatabase::database(fixture::sideConnection, false).close();
        env.writeSettings(db);
        // fixture::start() waits up to ten seconds for the database path in the status bar and
        // warns if it is missing. Here the database may fail to open, so a short fixed wait takes
        // its place.
        auto w = qenta::ui::createProgramWindows();
        w->show();
        QTest::qWait(200);
        // Confirms the starting point: without a readable database the exam list is closed, with
        // damaged entries it is open.
        QCOMPARE(w->ZQuery1()->isActive(), opens);
        // Read after the start, so that it is the state the restore finds.
        const QByteArray before = fileBytes(db);

        qenta::app::setNow(QDateTime(QDate(2026, 12, 15), QTime(7, 31, 5)));
        Answers answers{chosen};
        answers.install();
        // Drops whatever the start reported about the damaged file.
        Prompts::clearLog();
        trigger(w.get(), "MenuItemBackupRestore");
        QCOMPARE(titles(w.get()), QStringList{u"Gesichert"_s});
        const QString saved = env.workPath(u"Sicherung/verein_beschädigt_vor_Wiederherstellung_2026-12-15_073105.db"_s);
        // Compared as bytes, since a damaged file cannot be relied on to answer queries.
        QCOMPARE(fileBytes(saved), before);
        QCOMPARE(Prompts::log().last().kind, PromptRequest::Kind::Information);
        QCOMPARE(Prompts::log().last().text,
                 u"Die Datensicherung \"%1\" wurde wiederhergestellt.\nDie ersetzte Datenbank war beschädigt; sie "
                 u"wurde unverändert aufbewahrt als:\n%2"_s.arg(QDir::toNativeSeparators(chosen),
                                                                             QDir::toNativeSeparators(saved)));
    }

    void dailyCopyAtTheFirstStartOfTheDay()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Frühjahr"_s, u"05.03.2024"_s);
        QSqlDatabase::database(fixture::sideConnection, false).close();
        const QString folder = env.workPath(u"Sicherung"_s);
        QVERIFY(QDir().mkpath(folder));
        // Fills the folder with copies of 1 to 14 November. The day is padded to two digits, so
        // sorting by name is also sorting by date.
        for (int day = 1; day <= 14; ++day)
            writeFile(folder + u"/verein_2026-11-%1.db"_s.arg(day, 2, 10, QChar(u'0')), "alt");
        env.writeSettings(db);
        qenta::app::setNow(QDateTime(QDate(2026, 12, 15), QTime(6, 0)));
        {
            // The block ends the first run of the window before the copies are examined and the
            // program is started again.
            auto w = fixture::start();
            // A successful daily copy raises no prompt.
            QVERIFY(Prompts::log().isEmpty());
        }
        QStringList files = QDir(folder).entryList(QDir::Files);
        // Fourteen copies are kept: with the new one there were fifteen, so the oldest,
        // 2026-11-01, was removed.
        QCOMPARE(files.size(), 14);
        QCOMPARE(files.first(), u"verein_2026-11-02.db"_s);
        QCOMPARE(files.last(), u"verein_2026-12-15.db"_s);
        QCOMPARE(fixture::exec(folder + u"/verein_2026-12-15.db"_s, u"select pruefung from PRUEFUNGEN"_s).toString(),
                 u"Frühjahr"_s);
        QSqlDatabase::database(fixture::sideConnection, false).close();
        const QByteArray first = fileBytes(folder + u"/verein_2026-12-15.db"_s);

        // A later start the same day makes no second copy.
        fixture::addExam(db, u"Herbst"_s, u"05.10.2024"_s);
        QSqlDatabase::database(fixture::sideConnection, false).close();
        qenta::app::setNow(QDateTime(QDate(2026, 12, 15), QTime(18, 0)));
        {
            auto w = fixture::start();
        }
        // The same names as before: nothing was added, and no further old copy was removed.
        QCOMPARE(QDir(folder).entryList(QDir::Files), files);
        QCOMPARE(fileBytes(folder + u"/verein_2026-12-15.db"_s), first);
    }

    // The copy is made before a "0.0.1" database is upgraded.
    void dailyCopyComesBeforeTheUpgrade()
    {
        Env env;
        const QString db = env.workPath(u"alt.db"_s);
        for (const auto& table : qenta::store::tables())
            fixture::exec(db, qenta::store::createStatement(table, true));
        fixture::exec(db, u"insert into VERSION (dbversion) values ('0.0.1')"_s);
        // Closed before the start, so that the program alone has the old database open while it
        // copies and upgrades it.
        QSqlDatabase::database(fixture::sideConnection, false).close();
        env.writeSettings(db);
        qenta::app::setNow(QDateTime(QDate(2026, 12, 15), QTime(6, 0)));
        auto w = fixture::start();
        // The copy still has the old version, while the status bar below already shows the new
        // one.
        QCOMPARE(fixture::exec(env.workPath(u"Sicherung/alt_2026-12-15.db"_s), u"select dbversion from VERSION"_s)
                     .toString(),
                 u"0.0.1"_s);
        QCOMPARE(w->statusPanel(1)->text(), u"Version: 0.0.1.6 DB-Version: 0.0.2     "_s);
    }

    void dailyCopyFailureIsReportedOnceAndTheProgramGoesOn()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Frühjahr"_s, u"05.03.2024"_s);
        QSqlDatabase::database(fixture::sideConnection, false).close();
        // A plain file takes the name that the backup folder needs.
        writeFile(env.workPath(u"Sicherung"_s), "kein Ordner"); // the folder cannot be made
        env.writeSettings(db);
        auto w = fixture::start();
        QCOMPARE(Prompts::log().size(), 1);
        QCOMPARE(Prompts::log()[0].kind, PromptRequest::Kind::Error);
        QVERIFY2(Prompts::log()[0].text.startsWith(u"Die tägliche Datensicherung ist fehlgeschlagen; das Programm "
                                                   u"arbeitet trotzdem weiter. "_s),
                 qPrintable(Prompts::log()[0].text));
        // The exams are loaded in spite of the failed copy.
        QCOMPARE(titles(w.get()), QStringList{u"Frühjahr"_s});
        // Reopening after a settings change does not repeat the message.
        const auto seen = fixture::answerModal(env.timers.get(), "qenta::ui::TFormEinstellungen",
                                               [](QDialog* d) { d->reject(); });
        trigger(w.get(), "MenuItem10");
        // Without this check the next one would also pass if the settings window had never opened.
        QVERIFY(*seen);
        // The one entry is still the message from the start.
        QCOMPARE(Prompts::log().size(), 1);
    }
};

// Provides main() with an application object and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBackupMenu)
#include "test_backupmenu.moc"
