#include "connection.h"

#include "app/error.h"
#include "store/database.h"
#include "store/sqlitefile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace qenta::ui {

void openConnection(const QString& path, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (db.isOpen())
        db.close();
    db.setDatabaseName(path);
    if (!db.open())
        throw Error(store::databaseProblemText(path, store::sqlCause(db.lastError())));
    // Every commit reaches the disk before it returns (the rollback journal stays in the file's
    // own mode, "delete" for every file this program makes): a stored row survives a crash and a
    // power cut. Said here rather than left to how SQLite was built.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

void closeConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isOpen())
        db.close();
}

} // namespace qenta::ui
