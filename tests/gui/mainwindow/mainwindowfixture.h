#pragma once

// Shared set-up of the main window tests: a program folder and a working folder in a temporary
// directory, no network, every prompt answered through the hook, and a side connection to put
// rows into the database and read them back.

#include "app/appcontext.h"
#include "common/prompts.h"
#include "data/connection.h"
#include "mainwindow/startup.h"
#include "mainwindow/tform1.h"
#include "store/database.h"
#include "store/settings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace fixture {

using qenta::ui::PromptAnswer;
using qenta::ui::PromptRequest;
using qenta::ui::Prompts;

inline const QString sideConnection = QStringLiteral("fixture");

struct Env
{
    QTemporaryDir dir;
    QString programFolder; // ends with "/"
    QString workFolder;
    bool confirmAnswer = true;
    bool confirmDeleteAnswer = true;
    std::unique_ptr<QObject> timers = std::make_unique<QObject>();

    Env()
    {
        programFolder = dir.filePath(QStringLiteral("program")) + u'/';
        workFolder = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(programFolder + QStringLiteral("PDF"));
        QDir().mkpath(workFolder);
        QDir::setCurrent(workFolder);
        qputenv("QENTA_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
        qputenv("QENTA_UPDATE_HOST", "");
        qenta::app::reloadDeployment();
        qenta::app::setProgramFolder(programFolder);
        qenta::store::settings() = qenta::store::Settings{};
        Prompts::clearLog();
        Prompts::setHook([this](const PromptRequest& r) {
            PromptAnswer a;
            if (r.kind == PromptRequest::Kind::Confirm)
                a.accepted = confirmAnswer;
            else if (r.kind == PromptRequest::Kind::ConfirmDelete)
                a.accepted = confirmDeleteAnswer;
            else if (r.kind == PromptRequest::Kind::OpenFile)
                a.accepted = false;
            return a;
        });
    }
    ~Env()
    {
        timers.reset();
        Prompts::clearHook();
        if (QSqlDatabase::contains(sideConnection)) {
            QSqlDatabase::database(sideConnection, false).close();
            QSqlDatabase::removeDatabase(sideConnection);
        }
        qenta::ui::closeConnection();
        QDir::setCurrent(QDir::tempPath());
    }

    QString workPath(const QString& name) const { return QDir(workFolder).filePath(name); }

    // A settings file naming the database and a mail user, so that no settings window opens.
    void writeSettings(const QString& dbPath, const QString& user = QStringLiteral("pruefer"))
    {
        qenta::store::Settings s;
        s.dbPath = dbPath;
        s.user = user;
        qenta::store::writeSettingsFile(qenta::store::settingsFilePath(), s,
                                        qenta::app::deployment().passphrase);
    }
};

inline QSqlDatabase side(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::contains(sideConnection)
        ? QSqlDatabase::database(sideConnection, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sideConnection);
    if (db.databaseName() != path || !db.isOpen()) {
        db.close();
        db.setDatabaseName(path);
        db.open();
    }
    return db;
}

inline QVariant exec(const QString& path, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(side(path));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : q.lastInsertId();
}

inline qlonglong addExam(const QString& path, const QString& title, const QString& date)
{
    return exec(path, QStringLiteral("insert into PRUEFUNGEN (pruefung, datum) values (?, ?)"), {title, date})
        .toLongLong();
}

inline void addEntries(const QString& path, qlonglong exam, int count)
{
    for (int i = 0; i < count; ++i)
        exec(path, QStringLiteral("insert into MELDUNGEN (pruefung, name, reihenfolge) values (?, ?, ?)"),
             {exam, QStringLiteral("Hund %1-%2").arg(exam).arg(i), i + 1});
}

inline int count(const QString& path, const QString& sql, const QVariantList& values = {})
{
    return exec(path, sql, values).toInt();
}

// Answers the next modal dialog of class className by running action on it (which closes it).
// Returns a flag that turns true once the dialog was seen.
// The timer belongs to owner, so that an unanswered wait ends with the test.
inline std::shared_ptr<bool> answerModal(QObject* owner, const char* className, std::function<void(QDialog*)> action)
{
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, className, action, seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->inherits(className))
            return;
        *seen = true;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start(20);
    return seen;
}

// Starts the program's windows and waits until FormShow has run. The tests reach the controls of
// every page, so all pages are built unless allPages is false (then, as in the program, a page is
// built when it is first shown).
inline std::unique_ptr<TForm1> start(bool allPages = true)
{
    auto w = qenta::ui::createProgramWindows();
    if (allPages)
        w->buildAllPages();
    w->show();
    if (!QTest::qWaitFor([&] { return w->statusPanel(0)->text().startsWith(QStringLiteral("Datenbank: ")); }, 10000))
        qWarning("FormShow did not set the path panel");
    return w;
}

// Triggers the main window's menu action of that object name.
inline void trigger(QWidget* window, const char* name)
{
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    QVERIFY(action);
    action->trigger();
}

} // namespace fixture
