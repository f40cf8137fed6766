#pragma once

// A main window on a fresh database in a temporary program folder, for the tests of the window
// state, the entries and the map wiring. No test reaches the internet: map tiles are asked from a
// closed loopback port.

#include "app/appcontext.h"
#include "common/prompts.h"
#include "data/connection.h"
#include "data/binder.h"
#include "data/dataset.h"
#include "data/dbnavigator.h"
#include "data/fieldchecks.h"
#include "documents/mapview.h"
#include "mainwindow/entriescontroller.h"
#include "mainwindow/mapcontroller.h"
#include "mainwindow/tform1.h"
#include "mainwindow/windowstatecontroller.h"
#include "store/database.h"
#include "store/settings.h"

#include <QDir>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace testhost {

using qenta::ui::Dataset;
using qenta::ui::PromptRequest;
using qenta::ui::Prompts;

inline const QString examSql = QStringLiteral(
    "Select * from PRUEFUNGEN order by DATE(substr(datum,7,4)||'-'||substr(datum,4,2)||'-'||substr(datum,1,2)) desc");

inline void useLoopbackTiles()
{
    qputenv("QENTA_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    qenta::app::reloadDeployment();
}

// One statement with bound values on the main connection; returns the last insert id.
inline QVariant sql(const QString& statement, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName)));
    q.prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return q.lastInsertId();
}

inline QVariant scalar(const QString& statement, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName)));
    q.prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return q.value(0);
}

// Inserts an exam; columns given as name/value pairs. Returns its id.
inline qint64 addExam(const QList<std::pair<QString, QVariant>>& columns)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        names << name;
        marks << QStringLiteral("?");
        values << value;
    }
    return sql(QStringLiteral("insert into PRUEFUNGEN (%1) values (%2)").arg(names.join(u','), marks.join(u',')),
               values)
        .toLongLong();
}

inline qint64 addEntry(qint64 exam, const QString& name, const QVariant& order = {})
{
    return sql(QStringLiteral("insert into MELDUNGEN (pruefung, name, reihenfolge) values (?, ?, ?)"),
               {exam, name, order})
        .toLongLong();
}

// The main window on a database of its own, in a temporary program folder.
class Host
{
public:
    Host()
    {
        useLoopbackTiles();
        QVERIFY(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        QDir().mkpath(folder + QStringLiteral("PDF"));
        qenta::app::setProgramFolder(folder);
        dbPath = folder + QStringLiteral("QENTA.db");
        qenta::store::createDatabaseIfMissing(dbPath);
        qenta::ui::openConnection(dbPath);
        qenta::ui::Prompts::clearLog();
        qenta::ui::Prompts::setHook([](const qenta::ui::PromptRequest&) { return qenta::ui::PromptAnswer{}; });
    }

    ~Host()
    {
        form.reset();
        qenta::ui::Prompts::clearHook();
        qenta::ui::closeConnection();
    }

    // Builds the main window on what the database holds now, as the program starts it.
    void start()
    {
        qenta::store::settings().dbPath = dbPath;
        qenta::store::settings().user = QStringLiteral("pruefer");
        qenta::store::saveSettings();
        form = std::make_unique<TForm1>();
        // The tests reach the controls of every page; the program builds a page when it is shown
        // (test_startup shows that a late page comes out the same).
        form->buildAllPages();
        form->findChild<MapView*>(QStringLiteral("MapView1"))->setCacheDirectory(folder + QStringLiteral("tiles"));
        exams = form->ZQuery1();
        entries = form->ZQuery3();
        counter = form->ZQuery4();
        state = form->windowState();
        entriesController = form->entries();
    }

    template <class T>
    T* child(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // Makes the exam with that id current.
    void goToExam(qint64 id)
    {
        for (int row = 0; row < exams->recordCount(); ++row)
            if (exams->valueAt(row, QStringLiteral("id")).toLongLong() == id) {
                exams->moveTo(row);
                return;
            }
        qFatal("no exam %lld", id);
    }

    // Shows the window; FormShow reopens the database and the exam list.
    void showWindow()
    {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QString folder;
    QString dbPath;
    std::unique_ptr<TForm1> form;
    Dataset* exams = nullptr;
    Dataset* entries = nullptr;
    Dataset* counter = nullptr;
    qenta::ui::WindowStateController* state = nullptr;
    qenta::ui::EntriesController* entriesController = nullptr;
};

} // namespace testhost
