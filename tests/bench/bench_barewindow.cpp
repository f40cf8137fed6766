// The reference for the program's start: a bare Qt Widgets window with one table over a
// QSqlQueryModel of the exam list (id, title, date, newest first, every row fetched), started as a
// process of its own. It prints "shown" on stdout at the first paint of the table after the
// window is shown and its rows are read, then quits. Run by bench_scale; by hand:
// bench_barewindow <database>.

#include <QApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint final : public QObject
{
public:
    using QObject::QObject;
    bool armed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            std::printf("shown\n");
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 3;
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("select id, pruefung, datum from PRUEFUNGEN order by "
                                  "DATE(substr(datum,7,4)||'-'||substr(datum,4,2)||'-'||substr(datum,1,2)) desc"),
                   db);
    while (model.canFetchMore())
        model.fetchMore();
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setColumnHidden(0, true);
    view.setColumnWidth(1, 300);
    view.setColumnWidth(2, 120);
    view.selectRow(0);
    FirstPaint first;
    view.viewport()->installEventFilter(&first);
    view.showMaximized();
    QTimer::singleShot(0, &view, [&] {
        first.armed = true;
        view.viewport()->update();
    });
    return app.exec();
}
