// Entries exchange with 1,000 rows: from the file dialog of "Meldungen importieren …" to the filled
// preview, "Importieren", and the export of 1,000 entries to .xlsx and .csv, in the real main
// window on a temporary database. Run: bench_exchange (prints the times; not part of the test run).

#include "mainwindowfixture.h"

#include "data/dataset.h"
#include "exchange/entryexport.h"
#include "exchange/importdialog.h"
#include "mainwindow/exchangecontroller.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>

#include <cstdio>

using namespace Qt::StringLiterals;
using fixture::Env;
using fixture::PromptAnswer;
using fixture::PromptRequest;
using fixture::Prompts;

class BenchExchange final : public QObject
{
    Q_OBJECT
private slots:
    void thousandRows();
};

void BenchExchange::thousandRows()
{
    Env env;
    const QString db = env.workPath(u"verein.db"_s);
    qenta::store::createDatabaseIfMissing(db);
    // The full exam is the older one; the empty exam, current at the start, receives the imports.
    const qlonglong full = fixture::addExam(db, u"Voll"_s, u"01.01.2026"_s);
    fixture::exec(db, u"update PRUEFUNGEN set pruefungart = 'JP', port = 'Kleinwalde' where id = ?"_s, {full});
    {
        QSqlDatabase side = fixture::side(db);
        side.transaction();
        QSqlQuery q(side);
        q.prepare(u"insert into MELDUNGEN (pruefung, reihenfolge, name, zbnr, verein, wtag, chip, rh, mutter, "
                  u"vater, banrede, bname, bvorname, bstrasse, bplz, bort, btelefon, bemail, wieeigentuemer, "
                  u"zahlung, betragdatum, preis, punkte, laut) values (?, ?, ?, ?, 'KlM', '03.04.2024', "
                  u"'276098100123456', 'R', 'Mutter vom Feld', 'Vater vom Wald', 'Herr', 'Müller', 'Jürgen', "
                  u"'Hauptstraße 12', '01234', 'Görlitz', '0351 123456', 'juergen@example.de', 'Y', 'Y', "
                  u"'25,00 € 01.03.2026', 'I', '185', 'sil')"_s);
        for (int i = 1; i <= 1000; ++i) {
            q.addBindValue(full);
            q.addBindValue(i);
            q.addBindValue(u"Hund %1 vom Bärenfeld"_s.arg(i));
            q.addBindValue(u"DD %1/24"_s.arg(i));
            QVERIFY(q.exec());
        }
        side.commit();
    }
    const qlonglong empty = fixture::addExam(db, u"Leer"_s, u"01.06.2026"_s);
    env.writeSettings(db);
    auto w = fixture::start();
    QCOMPARE(w->ZQuery1()->value(u"id"_s).toLongLong(), empty);

    // Export through the core functions the menu item calls (the menu adds only the save dialog).
    const QSqlDatabase main = QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName));
    QStringList files;
    for (const QString& name : {u"export.xlsx"_s, u"export.csv"_s}) {
        QList<qint64> times;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            qenta::exchange::writeExport(env.workPath(name), qenta::exchange::exportTable(main, full));
            times << t.elapsed();
        }
        std::sort(times.begin(), times.end());
        std::printf("export of 1,000 entries to %s: median %lld ms (min %lld, max %lld)\n", qPrintable(name),
                    times[2], times.first(), times.last());
        files << env.workPath(name);
    }

    for (const QString& file : files) {
        Prompts::setHook([file](const PromptRequest& r) {
            PromptAnswer a;
            if (r.kind == PromptRequest::Kind::OpenFile)
                a.path = file;
            return a;
        });
        QElapsedTimer t;
        t.start();
        w->findChild<QAction*>(u"MenuItemImportEntries"_s)->trigger();
        qenta::ui::ImportDialog* dialog = w->exchange()->importDialog();
        QVERIFY(dialog);
        auto* preview = dialog->findChild<QTableView*>(u"PreviewTable"_s);
        QCOMPARE(preview->model()->rowCount(), 1000);
        // The first paint of the preview belongs to "filled".
        preview->viewport()->repaint();
        const qint64 toPreview = t.elapsed();
        dialog->findChild<QCheckBox*>(u"DuplicatesBox"_s)->setChecked(true);
        t.restart();
        dialog->findChild<QPushButton*>(u"ImportButton"_s)->click();
        const qint64 importing = t.elapsed();
        QTRY_VERIFY(!w->exchange()->importDialog());
        std::printf("%s, 1,000 rows: file dialog to filled preview %lld ms, \"Importieren\" %lld ms "
                    "(with the entries list refreshed, %d entries)\n",
                    qPrintable(QFileInfo(file).fileName()), toPreview, importing, w->ZQuery3()->recordCount());
    }
}

QTEST_MAIN(BenchExchange)
#include "bench_exchange.moc"
