#include "connection.h"

#include "app/error.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace qenta::ui {

void openConnection(const QString& path, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (db.isOpen())
        db.close();
    db.setDatabaseName(path);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: %2")
                        .arg(path, e.databaseText().isEmpty() ? e.text() : e.databaseText()));
    }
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
