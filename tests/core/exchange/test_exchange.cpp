/*
 * Follows entries from a table file into the database and back out again. A file is read into a
 * sheet of text cells, its headers are matched to entry fields, the rows become a plan with their
 * problems, and the plan is written into MELDUNGEN; exports are read back the same way. Each case
 * starts with a new SQLite file and one JP exam, made by init and closed by cleanup, while the
 * temporary folder lasts for the whole run. Oversized and malformed files, full or write-protected
 * drives and German number settings are tried too, for the message given and for what is left on
 * disk.
 */
#include "app/error.h"
#include "exchange/entryexport.h"
#include "exchange/entryimport.h"
#include "exchange/sheetreader.h"
#include "store/database.h"
#include "smalldrive.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlRecord>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <minizip/zip.h>

#include <clocale>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;
using namespace qenta::exchange;

namespace {

// Ends with a slash because the cases append the bare file name.
const QString dataDir = QStringLiteral(QENTA_TEST_SOURCE_DIR "/core/exchange/data/");

// A zip archive with the given parts, written by minizip.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& parts)
{
    // The folder is deleted when the function returns, so the archive is handed back as bytes.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"archive.zip"_s));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    for (const auto& [name, content] : parts) {
        // Deflate packs long runs of equal text tightly, which lets hostile_data put many
        // megabytes into a small archive.
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zip, content.constData(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory. The file must not be read before that, as a
    // zip reader finds the parts through it.
    zipClose(zip, nullptr);
    return testsupport::fileBytes(QFile::decodeName(path));
}

// The workbook names no sheet and has no relations part, so the reader has only the usual name
// sheet1.xml to go by. The rows are inserted as they are, without escaping or checking, so a
// caller can also pass broken XML.
QByteArray minimalXlsx(const QByteArray& sheetData)
{
    return zipOf({{u"xl/workbook.xml"_s,
                   "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets/></workbook>"},
                  {u"xl/worksheets/sheet1.xml"_s,
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                       + sheetData + "</sheetData></worksheet>"}});
}

// A place outside the sheet gives an empty string, so a short row and an empty cell look the same
// to the caller. Row and column must not be negative.
QString cell(const Sheet& sheet, int row, int column)
{
    return row < sheet.size() && column < sheet.at(row).size() ? sheet.at(row).at(column) : QString();
}

// Returns an empty text when nothing is thrown, so a comparison with an expected message then
// fails. Any exception other than qenta::Error passes through and is not taken for a message.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const qenta::Error& e) {
        return e.text();
    }
    return {};
}

// Lets the header table name fields by their caption. A caption that no field has gives an empty
// column name, which is how headers_data says that a header belongs to no field.
QString columnOf(const QString& caption)
{
    for (const EntryField& f : entryFields())
        if (f.caption == caption)
            return f.column;
    return {};
}

} // namespace

class TestExchange : public QObject
{
    Q_OBJECT
private:
    // One folder for the whole run: init replaces only test.db in it, so other files written by a
    // case are still there for the next ones.
    QTemporaryDir m_dir;
    // Handle of the connection named "exchange"; it has to be reset before that connection can be
    // removed.
    QSqlDatabase m_db;
    // Row id of the JP exam that init adds; the cases import into it or export from it.
    qint64 m_exam = 0;

    // Adds an exam of the given type and returns its row id. The fixed place and names are the
    // ones exportWorkbook later looks for, such as "Hans Leiter".
    qint64 addExam(const QString& type)
    {
        QSqlQuery q(m_db);
        q.prepare(u"insert into PRUEFUNGEN (pruefung, datum, pruefungart, port, plvorname, plname, roname) "
                  u"values (?, '12.09.2026', ?, 'Kleinwalde', 'Hans', 'Leiter', 'Obmann')"_s);
        q.addBindValue(u"Prüfung "_s + type);
        q.addBindValue(type);
        // QVERIFY2 contains a plain return, which does not compile in a function that returns a
        // value; inside the lambda it can still record the failure.
        [&] { QVERIFY2(q.exec(), qPrintable(q.lastError().text())); }();
        return q.lastInsertId().toLongLong();
    }

    // Columns not named here take the defaults of the schema. A failed check returns only from
    // this helper: the failure is recorded, but the calling case carries on.
    void addEntry(qint64 exam, int order, const QString& name, const QString& zb)
    {
        QSqlQuery q(m_db);
        q.prepare(u"insert into MELDUNGEN (pruefung, reihenfolge, name, zbnr) values (?, ?, ?, ?)"_s);
        q.addBindValue(exam);
        q.addBindValue(order);
        q.addBindValue(name);
        q.addBindValue(zb);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Returns the chosen columns of an exam's entries as text, in running order, so two exams can
    // be compared row by row. The column list is pasted into the statement and must come from the
    // test itself. NULL turns into an empty string.
    QList<QStringList> stored(const QString& columns, qint64 exam)
    {
        QList<QStringList> rows;
        QSqlQuery q(m_db);
        q.prepare(u"select "_s + columns + u" from MELDUNGEN where pruefung = ? order by reihenfolge"_s);
        q.addBindValue(exam);
        q.exec();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            rows << row;
        }
        return rows;
    }

    // The query runs as soon as it is constructed. -1 means that no row came back, for example
    // because the statement failed, and so differs from a true count of 0.
    int count(const QString& sql)
    {
        QSqlQuery q(sql, m_db);
        return q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    // Qt Test calls this before every case and every row of its table. The old file goes first, or
    // the entries and exams of the case before would still be counted.
    void init()
    {
        const QString path = m_dir.filePath(u"test.db"_s);
        QFile::remove(path);
        qenta::store::createDatabaseIfMissing(path);
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"exchange"_s);
        m_db.setDatabaseName(path);
        QVERIFY(m_db.open());
        m_exam = addExam(u"JP"_s);
    }

    // The order matters: the connection is closed, then the member lets go of it, and only then is
    // it removed. Qt warns of a connection still in use if a handle is left, and init adds the
    // same name again.
    void cleanup()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"exchange"_s);
    }

    // Files as the spreadsheet programs and entry portals write them.
    void readFiles_data()
    {
        // "rows" counts the whole sheet with its header; "row" and "column" start at 0, so row 0
        // is the header. Each line of the table checks one cell.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        const QString de = u"entries_excel_de.csv"_s;
        QTest::newRow("cp1252 umlaut") << de << 5 << 1 << 0 << u"Asta vom Bärenfeld"_s;
        // The line break belongs to the quoted cell and must not start a new row; it comes back as
        // CR and LF.
        QTest::newRow("cp1252 quoted line break") << de << 5 << 1 << 5 << u"Hauptstraße 1\r\nHinterhaus"_s;
        QTest::newRow("cp1252 leading zero kept") << de << 5 << 1 << 6 << u"01234"_s;
        QTest::newRow("cp1252 doubled quotes") << de << 5 << 4 << 0 << u"Cita \"die Schnelle\""_s;
        QTest::newRow("cp1252 header") << de << 5 << 0 << 9 << u"Hundefuehrer Name"_s;
        const QString portal = u"entries_portal_utf8.csv"_s;
        QTest::newRow("utf8 bom first header") << portal << 3 << 0 << 0 << u"Hund"_s;
        QTest::newRow("utf8 quoted comma") << portal << 3 << 1 << 3 << u"Kühn, Karl"_s;
        QTest::newRow("utf8 umlaut") << portal << 3 << 2 << 3 << u"Öztürk"_s;
        const QString xlsx = u"entries_excel.xlsx"_s;
        QTest::newRow("xlsx first sheet by relation") << xlsx << 3 << 0 << 0 << u"Hundename"_s;
        // A spreadsheet stores a date as a day number, and only the cell's format tells it from a
        // plain number. Recognised dates come back as day.month.year text.
        QTest::newRow("xlsx built-in date format") << xlsx << 3 << 1 << 2 << u"01.04.2021"_s;
        QTest::newRow("xlsx custom date format") << xlsx << 3 << 2 << 2 << u"01.03.2020"_s;
        QTest::newRow("xlsx rich text without phonetic") << xlsx << 3 << 1 << 0 << u"Fanny vom Waldrand"_s;
        QTest::newRow("xlsx inline string") << xlsx << 3 << 2 << 0 << u"Gero"_s;
        QTest::newRow("xlsx formula string") << xlsx << 3 << 2 << 1 << u"DD 7/20"_s;
        QTest::newRow("xlsx number") << xlsx << 3 << 1 << 7 << u"1234"_s;
        // All fifteen digits must survive, without an exponent or rounding.
        QTest::newRow("xlsx long number") << xlsx << 3 << 2 << 7 << u"276098100123456"_s;
        // The row has nothing in this column, yet the cells after it must keep their places, as
        // the long number in column 7 shows.
        QTest::newRow("xlsx gap column") << xlsx << 3 << 2 << 4 << QString();
        const QString ods = u"entries_calc.ods"_s;
        QTest::newRow("ods date") << ods << 3 << 1 << 2 << u"07.03.2022"_s;
        // A decimal number becomes text with the German comma.
        QTest::newRow("ods decimal") << ods << 3 << 1 << 7 << u"25,5"_s;
        QTest::newRow("ods text:s") << ods << 3 << 2 << 0 << u"Ivo  der Zweite"_s;
        // The file gives empty cells once with a repeat count. If the count were ignored, the
        // address would land further left than column 5.
        QTest::newRow("ods repeated empty columns") << ods << 3 << 2 << 5 << u"ivo@example.de"_s;
        // Dates as a German Excel writes them: a format with the locale's prefix, the 1904 date system.
        for (const QString& made : {u"entries_excel_de_dates.xlsx"_s, u"entries_excel_de_1904.xlsx"_s}) {
            // Takes what follows the last underscore, "dates.xlsx" or "1904.xlsx", to keep the row
            // names apart. Both files must give the same dates, although their day numbers count
            // from different starting days.
            const QByteArray tag = made.section(u'_', -1).toLatin1();
            QTest::newRow(tag + " date format with locale prefix") << made << 3 << 1 << 2 << u"03.04.2020"_s;
            QTest::newRow(tag + " built-in date format") << made << 3 << 2 << 2 << u"15.11.2020"_s;
        }
        // Saved by LibreOffice Calc 7.4 (German locale) from a CSV with typed dates and numbers.
        for (const QString& made : {u"entries_libreoffice.xlsx"_s, u"entries_libreoffice.ods"_s}) {
            // The part after the last point, "xlsx" or "ods", keeps the names of the two sets of
            // rows apart.
            const QByteArray tag = made.section(u'.', -1).toLatin1();
            QTest::newRow(tag + " LibreOffice header") << made << 3 << 0 << 3 << u"Eigentümer Name"_s;
            QTest::newRow(tag + " LibreOffice umlaut") << made << 3 << 1 << 0 << u"Asta vom Bärenfeld"_s;
            QTest::newRow(tag + " LibreOffice date") << made << 3 << 1 << 2 << u"01.04.2021"_s;
            QTest::newRow(tag + " LibreOffice second date") << made << 3 << 2 << 2 << u"15.11.2020"_s;
            QTest::newRow(tag + " LibreOffice integer") << made << 3 << 1 << 5 << u"45"_s;
            QTest::newRow(tag + " LibreOffice decimal") << made << 3 << 2 << 5 << u"37,5"_s;
        }
    }
    void readFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, value);
        const Sheet sheet = readTableFile(dataDir + file);
        // The size comes first: cell() gives an empty string for a missing row, which alone could
        // pass where an empty value is expected.
        QCOMPARE(sheet.size(), rows);
        QCOMPARE(cell(sheet, row, column), value);
    }

    // Only the second row is compared; the header is there to settle the separator.
    void separators_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("second");
        // The header holds one semicolon and one comma. The semicolon wins, so "2,5" stays one
        // cell.
        QTest::newRow("semicolon") << QByteArray("a;b,c\n1;2,5\n") << QStringList{u"1"_s, u"2,5"_s};
        QTest::newRow("comma") << QByteArray("a,b,c\n1,\"2;3\",4\n") << QStringList{u"1"_s, u"2;3"_s, u"4"_s};
        // Two tabs outnumber the one semicolon in the header. The empty cell between two tabs is
        // kept, so "3" stays in the third place.
        QTest::newRow("tab") << QByteArray("a\tb\tc;d\n1\t\t3\n") << QStringList{u"1"_s, QString(), u"3"_s};
        // The semicolons stand inside quotes and do not count, which leaves the two commas as
        // separators.
        QTest::newRow("quoted separators in header") << QByteArray("\"a;b;c\",d,e\n1,2,3\n")
                                                     << QStringList{u"1"_s, u"2"_s, u"3"_s};
        // The bytes 80 and E4 are not valid UTF-8 here, so the text is read as Windows-1252, where
        // they are the euro sign and "ä".
        QTest::newRow("cp1252 euro") << QByteArray("Betrag;x\n25 \x80;\xe4\n")
                                     << QStringList{u"25 €"_s, u"ä"_s};
    }
    void separators()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, second);
        const Sheet sheet = readCsv(csv);
        // value() gives an empty list if there is no second row, so the case fails with a
        // comparison instead of an assertion.
        QCOMPARE(sheet.value(1), second);
    }

    // Pairs a header as people write it with the caption of the field it must reach. Case, blanks,
    // hyphens and "ue" for "ü" make no difference, and a header that names no person, such as
    // "Mail", goes to the owner.
    void headers_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("field");
        const QList<std::pair<QString, QString>> cases{
            {u"Name des Hundes"_s, u"Hund: Name"_s},     {u"Hundename"_s, u"Hund: Name"_s},
            {u"HUNDE-NAME"_s, u"Hund: Name"_s},          {u"Zuchtbuchnummer"_s, u"Hund: ZB-Nr."_s},
            {u"ZB Nr"_s, u"Hund: ZB-Nr."_s},             {u"zb-nr."_s, u"Hund: ZB-Nr."_s},
            {u"Wurfdatum"_s, u"Hund: Wurftag"_s},        {u"R / H"_s, u"Hund: R/H"_s},
            {u"Besitzer"_s, u"Eigentümer: Name"_s},      {u"Eigentümer Vorname"_s, u"Eigentümer: Vorname"_s},
            {u"Eigentuemer Strasse"_s, u"Eigentümer: Straße"_s},
            {u"E-Mail-Adresse"_s, u"Eigentümer: E-Mail"_s},
            {u"Mail"_s, u"Eigentümer: E-Mail"_s},        {u"Hundeführer"_s, u"Hundeführer: Name"_s},
            {u"Hundefuehrer Vorname"_s, u"Hundeführer: Vorname"_s},
            {u"Telefon Hundeführer"_s, u"Hundeführer: Telefon"_s},
            {u"wie Eigentümer"_s, u"Hundeführer wie Eigentümer"_s},
            {u"Meldegeld bezahlt"_s, u"Meldegeld bezahlt"_s}, {u"Betrag und Datum"_s, u"Betrag und Datum"_s},
            {u"Bemerkung"_s, QString()},
        };
        // The expected column is looked up through the caption, so the table needs no database
        // names; the empty caption of "Bemerkung" gives an empty column.
        for (const auto& [header, caption] : cases)
            QTest::newRow(qPrintable(header)) << header << columnOf(caption);
    }
    void headers()
    {
        QFETCH(QString, header);
        QFETCH(QString, field);
        QCOMPARE(fieldForHeader(header), field);
    }

    // The German spreadsheet file: a row without a dog, a ZB-Nr. twice, a bad address and a date
    // that does not exist.
    void preview()
    {
        // Puts the ZB-Nr. of the file's second dog into the exam beforehand, so that this row
        // meets a number already entered.
        addEntry(m_exam, 1, u"Schon da"_s, u"DD 22/21"_s);
        const Sheet sheet = readTableFile(dataDir + u"entries_excel_de.csv"_s);
        const QList<int> mapping = matchColumns(sheet);
        // The last argument decides about numbers already entered: false skips those rows, true
        // takes them over all the same.
        const ImportPlan plan = planImport(sheet, mapping, enteredZbNrs(m_db, m_exam), false);
        QCOMPARE(summaryText(plan), u"1 Meldung wird übernommen, 3 übersprungen"_s);
        // The header is not planned, so the five rows of the sheet give four; skipped ones stay in
        // the plan with their problems.
        QCOMPARE(plan.rows.size(), 4);
        const ImportRow& asta = plan.rows.at(0);
        QVERIFY(!asta.skipped);
        QCOMPARE(asta.problems, QStringList());
        QCOMPARE(asta.values.value(u"bstrasse"_s), u"Hauptstraße 1\r\nHinterhaus"_s);
        QCOMPARE(asta.values.value(u"zahlung"_s), u"Y"_s);
        QCOMPARE(asta.values.value(u"wieeigentuemer"_s), u"Y"_s);
        const ImportRow& bruno = plan.rows.at(1);
        QVERIFY(bruno.skipped);
        // A row collects all its problems, not just the first, and the one about the ZB-Nr. comes
        // before those about single values.
        QCOMPARE(bruno.problems,
                 (QStringList{u"ZB-Nr. DD 22/21 ist schon gemeldet: wird übersprungen"_s,
                              u"Wurftag „31.02.2021“ ist kein gültiges Datum (wird so übernommen)"_s,
                              u"E-Mail-Adresse des Eigentümers „keine-adresse“ ist nicht gültig"_s}));
        // A date that does not exist is reported but not changed.
        QCOMPARE(bruno.values.value(u"wtag"_s), u"31.02.2021"_s);
        QCOMPARE(bruno.values.value(u"wieeigentuemer"_s), u"N"_s);
        QCOMPARE(plan.rows.at(2).problems, QStringList{u"kein Name des Hundes: wird übersprungen"_s});
        // The same ZB-Nr. as an earlier row of the file; its short date is completed.
        QCOMPARE(plan.rows.at(3).problems, QStringList{u"ZB-Nr. DD 12345/20 ist schon gemeldet: wird übersprungen"_s});
        // Values are prepared for a skipped row too, so the preview can show them.
        QCOMPARE(plan.rows.at(3).values.value(u"wtag"_s), u"01.05.2022"_s);

        // Both rows with a repeated number are now taken, but the row without a dog's name is
        // still skipped: three taken and one left out.
        const ImportPlan anyway = planImport(sheet, mapping, enteredZbNrs(m_db, m_exam), true);
        QCOMPARE(summaryText(anyway), u"3 Meldungen werden übernommen, 1 übersprungen"_s);
        QCOMPARE(anyway.rows.at(1).problems.first(), u"ZB-Nr. DD 22/21 ist schon gemeldet: wird trotzdem übernommen"_s);
    }

    // Without a comma the last word is the family name and the words before it are first names;
    // particles such as "von der" belong to the family name. With a comma the family name stands
    // before it. A single word counts as the family name, and double blanks are reduced to one.
    void splitNames_data()
    {
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("family");
        QTest::newRow("first name first") << u"Mehmet Öztürk"_s << u"Mehmet"_s << u"Öztürk"_s;
        QTest::newRow("family name first") << u"Öztürk, Mehmet"_s << u"Mehmet"_s << u"Öztürk"_s;
        QTest::newRow("two first names") << u"Anna Maria  Schmidt"_s << u"Anna Maria"_s << u"Schmidt"_s;
        QTest::newRow("particles") << u"Klaus von der Heide"_s << u"Klaus"_s << u"von der Heide"_s;
        QTest::newRow("particles after a comma") << u"von der Heide, Klaus"_s << u"Klaus"_s << u"von der Heide"_s;
        QTest::newRow("family name only") << u"Weiß"_s << QString() << u"Weiß"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void splitNames()
    {
        QFETCH(QString, whole);
        QFETCH(QString, first);
        QFETCH(QString, family);
        QCOMPARE(splitName(whole), std::pair(first, family));
    }

    // A table as a secretary keeps it (saved by LibreOffice Calc): whole names and addresses in one
    // column each, and the amounts under "Meldegeld".
    void peopleAndAmounts()
    {
        const Sheet sheet = readTableFile(dataDir + u"entries_people_libreoffice.xlsx"_s);
        const QList<int> mapping = matchColumns(sheet);
        // The mapping has one place for each entry field, in the order of entryFields(), and holds
        // the sheet column or -1 for none. -2 stands for a field that does not exist, so a
        // misspelled name here cannot pass as an unmatched one.
        const auto mapped = [&](const QString& column) {
            for (qsizetype f = 0; f < entryFields().size(); ++f)
                if (entryFields().at(f).column == column)
                    return mapping.value(f, -1);
            return -2;
        };
        // The column headed "Meldegeld" holds amounts, not yes or no, and is therefore matched to
        // neither of the two payment fields.
        QCOMPARE(mapped(u"zahlung"_s), -1);
        QCOMPARE(mapped(u"betragdatum"_s), -1);
        // Two fields that share a sheet column mark it as one to be split: column 2 holds the
        // whole name, column 3 the whole address.
        QCOMPARE(mapped(u"bname"_s), 2);
        QCOMPARE(mapped(u"bvorname"_s), 2);
        for (const QString& c : {u"bstrasse"_s, u"bplz"_s, u"bort"_s})
            QCOMPARE(mapped(c), 3);
        QCOMPARE(mapped(u"fname"_s), 4);
        QCOMPARE(mapped(u"fvorname"_s), 4);
        QCOMPARE(mapped(u"fstrasse"_s), -1);

        const ImportPlan plan = planImport(sheet, mapping, {}, false);
        // Each split is announced once for the table, not once for every row.
        QCOMPARE(plan.splits, (QStringList{u"„Eigentümer“ wird in Vorname und Name des Eigentümers geteilt."_s,
                                           u"„Anschrift“ wird in Straße, PLZ und Ort des Eigentümers geteilt."_s,
                                           u"„Hundeführer“ wird in Vorname und Name des Hundeführers geteilt."_s}));
        const QStringList columns{u"bvorname"_s, u"bname"_s, u"bstrasse"_s, u"bplz"_s, u"bort"_s,
                                  u"fvorname"_s, u"fname"_s, u"zahlung"_s, u"wieeigentuemer"_s};
        QList<QStringList> rows;
        for (const ImportRow& row : plan.rows) {
            QVERIFY2(row.problems.isEmpty(), qPrintable(row.problems.join(u"; "_s)));
            QStringList values;
            for (const QString& c : columns)
                values << row.values.value(c);
            rows << values;
        }
        // The first row names a handler and so gets "N" for "wie Eigentümer", although it is the
        // same person; the other two name none and get "Y". "Postfach 12 34" has no postcode of
        // five digits and stays whole in the street column.
        QCOMPARE(rows, (QList<QStringList>{
                           {u"Mehmet"_s, u"Öztürk"_s, u"Am Wehr 3"_s, u"36199"_s, u"Rotenburg"_s, u"Mehmet"_s,
                            u"Öztürk"_s, u"N"_s, u"N"_s},
                           {u"Klaus"_s, u"von der Heide"_s, u"Hauptstraße 12"_s, u"36199"_s,
                            u"Rotenburg an der Fulda"_s, QString(), QString(), u"N"_s, u"Y"_s},
                           {QString(), u"Weiß"_s, u"Postfach 12 34"_s, QString(), QString(), QString(), QString(),
                            u"N"_s, u"Y"_s}}));

        // Chosen by hand, the amounts still write no answer of their own, and the preview says so.
        QList<int> byHand = mapping;
        // Column 5 holds the amounts; here it is set as if the user had picked it for the payment
        // field.
        for (qsizetype f = 0; f < entryFields().size(); ++f)
            if (entryFields().at(f).column == u"zahlung")
                byHand[f] = 5;
        const ImportPlan chosen = planImport(sheet, byHand, {}, false);
        // "60" answers neither yes nor no, so the stored value stays "N" and the row carries a
        // problem that says so.
        QCOMPARE(chosen.rows.at(0).values.value(u"zahlung"_s), u"N"_s);
        QCOMPARE(chosen.rows.at(0).problems,
                 QStringList{u"Meldegeld bezahlt „60“ ist weder ja noch nein (wird als nein übernommen)"_s});
    }

    void importContinuesRunningOrder()
    {
        // The exam already goes up to 7, so the two imported entries must get 8 and 9. The entry
        // numbered 30 below belongs to another exam and must not count.
        addEntry(m_exam, 7, u"Erster"_s, u"DD 1/19"_s);
        const qint64 other = addExam(u"BP"_s);
        addEntry(other, 30, u"Fremd"_s, u"DD 2/19"_s);
        // This dog's ZB-Nr. also stands in the file. Its master record must be recognised by that
        // number although the name differs.
        QSqlQuery(u"insert into HUNDE (name, zbnr) values ('Gero alt', 'DD 7/20')"_s, m_db);
        const Sheet sheet = readTableFile(dataDir + u"entries_excel.xlsx"_s);
        const ImportPlan plan = planImport(sheet, matchColumns(sheet), enteredZbNrs(m_db, m_exam), false);
        // The last argument asks for unknown dogs to be added to HUNDE as well; the result is the
        // number of entries stored.
        QCOMPARE(importEntries(m_db, m_exam, plan, true), 2);
        // Fanny has no handler and gets "Y" for "wieeigentuemer"; Gero's row names one and gets
        // "N".
        QCOMPARE(stored(u"reihenfolge, name, zbnr, wtag, bname, bvorname, bemail, fname, wieeigentuemer, zahlung"_s, m_exam),
                 (QList<QStringList>{
                     {u"7"_s, u"Erster"_s, u"DD 1/19"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"Y"_s, u"N"_s},
                     {u"8"_s, u"Fanny vom Waldrand"_s, u"DD 100/21"_s, u"01.04.2021"_s, u"Müller"_s, u"Jürgen"_s,
                      u"juergen@example.de"_s, u""_s, u"Y"_s, u"N"_s},
                     {u"9"_s, u"Gero"_s, u"DD 7/20"_s, u"01.03.2020"_s, u"Schmidt"_s, u""_s, u""_s, u"Jürgen"_s,
                      u"N"_s, u"N"_s}}));
        // Only the dog not yet in the master data was added.
        QCOMPARE(count(u"select count(*) from HUNDE"_s), 2);
        // The owner goes into the master record along with the dog.
        QCOMPARE(count(u"select count(*) from HUNDE where zbnr = 'DD 100/21' and bname = 'Müller'"_s), 1);
    }

    void importWithoutDogs()
    {
        const Sheet sheet = readTableFile(dataDir + u"entries_calc.ods"_s);
        const ImportPlan plan = planImport(sheet, matchColumns(sheet), {}, false);
        // With false as the last argument the entries are stored but HUNDE is left alone.
        QCOMPARE(importEntries(m_db, m_exam, plan, false), 2);
        QCOMPARE(count(u"select count(*) from HUNDE"_s), 0);
        // In an exam without entries the running order starts at 1. The decimal from the file ends
        // up as the text "25,5" in betragdatum.
        QCOMPARE(stored(u"reihenfolge, name, wtag, bname, wieeigentuemer, betragdatum"_s, m_exam),
                 (QList<QStringList>{{u"1"_s, u"Hella aus dem Moor"_s, u"07.03.2022"_s, u"Groß"_s, u"Y"_s, u"25,5"_s},
                                     {u"2"_s, u"Ivo  der Zweite"_s, u""_s, u""_s, u"Y"_s, u""_s}}));
    }

    void failureStoresNothing()
    {
        // The trigger refuses the second dog of the file, when the first has already been
        // inserted. Empty tables at the end therefore show that the work done before the failure
        // was rolled back.
        QSqlQuery(u"create trigger refuse before insert on MELDUNGEN when new.name = 'Bruno' "
                  u"begin select raise(abort, 'Platte voll'); end"_s,
                  m_db);
        const Sheet sheet = readTableFile(dataDir + u"entries_excel_de.csv"_s);
        // No numbers are passed as entered and repeated ones are allowed, so that Bruno's row is
        // not skipped and really reaches the trigger.
        const ImportPlan plan = planImport(sheet, matchColumns(sheet), {}, true);
        const QString error = errorOf([&] { importEntries(m_db, m_exam, plan, true); });
        // The header is row 1 and Asta row 2, so Bruno is row 3. Rows of the table are counted,
        // not lines of text, as Asta's address contains a line break.
        QVERIFY2(error.startsWith(u"Die Meldungen wurden nicht übernommen; es wurde nichts gespeichert. Zeile 3: "_s),
                 qPrintable(error));
        QVERIFY(error.contains(u"Platte voll"_s));
        QCOMPARE(count(u"select count(*) from MELDUNGEN"_s), 0);
        QCOMPARE(count(u"select count(*) from HUNDE"_s), 0);
    }

    void exportColumnsByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("JP") << u"JP"_s << QStringList{u"Preis"_s, u"Punkte"_s, u"Laut"_s};
        QTest::newRow("WT") << u"WT"_s << QStringList{u"bestanden"_s, u"zurückgestellt bis"_s};
        QTest::newRow("ZS") << u"ZS"_s << QStringList{u"Formwert"_s, u"WH"_s, u"Bu"_s, u"Haar"_s, u"Gebiss"_s};
    }
    // All types start with the same three columns and end with the results of their own kind; the
    // columns between are not checked here.
    void exportColumnsByType()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, results);
        QStringList headers;
        for (const ExportColumn& c : exportColumns(type))
            headers << c.header;
        QCOMPARE(headers.mid(0, 3), (QStringList{u"Nr."_s, u"Name des Hundes"_s, u"ZB-Nr."_s}));
        // Compares as many headers from the end as results are expected, so the results must be
        // the last columns.
        QCOMPARE(headers.mid(headers.size() - results.size()), results);
    }

    // Every field the import fills comes back the same from both formats.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("csv") << u"export.csv"_s;
        QTest::newRow("xlsx") << u"export.xlsx"_s;
    }
    void roundTrip()
    {
        QFETCH(QString, file);
        QSqlQuery q(m_db);
        // The values are ones a format can easily lose: a semicolon, quotes and a line break
        // inside a cell, a postcode with a leading zero, a chip number of fifteen digits and a
        // euro sign. The entry has order 2 and is stored before the one with order 1.
        q.prepare(u"insert into MELDUNGEN (pruefung, reihenfolge, name, zbnr, verein, wtag, chip, rh, mutter, vater, "
                  u"banrede, bname, bvorname, bstrasse, bplz, bort, btelefon, bemail, wieeigentuemer, fname, "
                  u"femail, zahlung, betragdatum, preis, punkte, laut) values (?, 2, 'Asta; \"die Erste\"', "
                  u"'DD 1/20', 'KlM', '03.04.2020', '276098100123456', 'H', 'Mia', 'Max', 'Frau', 'Öz', 'Ülkü', "
                  u"'Weg 1\nHinterhaus', '01234', 'Köln', '0221 12', 'oz@example.de', 'N', 'Führer', "
                  u"'f@example.de', 'Y', '25,00 € 01.03.2026', 'I', '185', 'sil')"_s);
        q.addBindValue(m_exam);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        addEntry(m_exam, 1, u"Bruno"_s, u"DD 2/20"_s);
        // Cells a spreadsheet program would run as formulas, taken from an imported table.
        QSqlQuery formulas(m_db);
        // After the exam's id there are nine placeholders, from name to fname, for the nine values
        // bound below; their order decides which column gets which value.
        formulas.prepare(u"insert into MELDUNGEN (pruefung, reihenfolge, name, zbnr, verein, chip, mutter, vater, "
                         u"btelefon, bemail, fname, laut) values (?, 3, ?, ?, ?, ?, ?, ?, ?, ?, ?, '--')"_s);
        formulas.addBindValue(m_exam);
        for (const QString& v : {u"=HYPERLINK(\"http://example.com/x\";\"Cita\")"_s, u"+cmd|' /C calc'!A0"_s,
                                 u"-2+3"_s, u"@SUM(A1:A2)"_s, u"'=alt"_s, u"'Hallo"_s, u"-3"_s, u"+49 221 12"_s,
                                 u"=1+1"_s})
            formulas.addBindValue(v);
        QVERIFY2(formulas.exec(), qPrintable(formulas.lastError().text()));
        const QString path = m_dir.filePath(file);
        writeExport(path, exportTable(m_db, m_exam));

        // The import goes into a second exam, so that original and copy can be compared in the
        // same database.
        const qint64 copy = addExam(u"JP"_s);
        const Sheet sheet = readTableFile(path);
        // The export's own headers must be recognised without help, or the fields behind them
        // would stay empty in the copy.
        const ImportPlan plan = planImport(sheet, matchColumns(sheet), {}, false);
        QCOMPARE(importEntries(m_db, copy, plan, false), 3);
        QStringList columns;
        for (const EntryField& f : entryFields())
            columns << f.column;
        // The columns come from entryFields(), so a field added there is compared here as well.
        QCOMPARE(stored(columns.join(u','), copy), stored(columns.join(u','), m_exam));
        // The file starts with the UTF-8 byte order mark. The HYPERLINK cell contains a semicolon
        // and quotes, so it is quoted as a whole with its inner quotes doubled, and the apostrophe
        // stands inside the quotes; the cell after it needs only the apostrophe.
        if (file.endsWith(u".csv"_s)) {
            const QByteArray csv = testsupport::fileBytes(path);
            QVERIFY(csv.startsWith("\xEF\xBB\xBFNr.;Name des Hundes;"));
            QVERIFY(csv.contains("\r\n3;\"'=HYPERLINK(\"\"http://example.com/x\"\";\"\"Cita\"\")\";'+cmd|' /C calc'!A0;"
                                 "'-2+3;"));
        }
    }

    // What a spreadsheet program would take for a formula gets an apostrophe before it; values
    // the program offers ("--") and plain numbers stay readable; every text comes back.
    void formulaCells_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("formula") << u"=1+1"_s << u"'=1+1"_s;
        QTest::newRow("plus") << u"+cmd|' /C calc'!A0"_s << u"'+cmd|' /C calc'!A0"_s;
        QTest::newRow("minus") << u"-2+3"_s << u"'-2+3"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
        QTest::newRow("carriage return") << u"\r=1"_s << u"'\r=1"_s;
        // Starts with a plus but is not a plain number because of the blanks, so it is marked like
        // a formula.
        QTest::newRow("phone") << u"+49 221 12"_s << u"'+49 221 12"_s;
        QTest::newRow("dashes") << u"--"_s << u"--"_s;
        QTest::newRow("negative number") << u"-3"_s << u"-3"_s;
        // A sign and a decimal comma still make a plain number, so nothing is added.
        QTest::newRow("decimal") << u"+1,5"_s << u"+1,5"_s;
        QTest::newRow("apostrophe text") << u"'Hallo"_s << u"'Hallo"_s;
        // The text already looks like a marked formula. A second apostrophe is added so that
        // reading back, which takes one away, returns "'=alt" and not "=alt". "'Hallo" needs none,
        // as no formula follows its apostrophe.
        QTest::newRow("apostrophe formula") << u"'=alt"_s << u"''=alt"_s;
        QTest::newRow("apostrophe dashes") << u"'--"_s << u"'--"_s;
        QTest::newRow("equals inside") << u"a=b"_s << u"a=b"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    // Both directions are checked: plainText must undo what formulaSafe writes and leave alone
    // what it did not mark.
    void formulaCells()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QCOMPARE(formulaSafe(value), written);
        QCOMPARE(plainText(written), value);
    }

    // A failed export leaves the file it was to replace as it was, and nothing beside it.
    void exportKeepsOldFile_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("cause");
        for (const QString& suffix : {u"xlsx"_s, u"csv"_s}) {
            QTest::newRow(qPrintable(suffix + u" full drive"_s))
                << suffix << u"full"_s << u"Auf dem Datenträger ist nicht genug Platz frei."_s;
            QTest::newRow(qPrintable(suffix + u" write-protected drive"_s))
                << suffix << u"read-only"_s << u"Der Datenträger ist schreibgeschützt."_s;
        }
        // An .xlsx cell holds at most 32,767 characters; the street written for entry 51 has
        // 40,000. This row needs no drive of its own.
        QTest::newRow("xlsx text too long for a cell")
            << u"xlsx"_s << u"long"_s
            << u"Die Meldung Nr. 51 hat unter \"Eigentümer Straße\" einen Text von mehr als 32.767 Zeichen; so viel "
               u"nimmt eine Zelle der Arbeitsmappe nicht auf."_s;
    }
    void exportKeepsOldFile()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, trouble);
        QFETCH(QString, cause);
        const QString folder = m_dir.filePath(u"laufwerk"_s);
        // Stays empty for the long text, which only needs a folder. For the other rows the drive
        // must live until the end of the case, as the files on it are read after the failed
        // export.
        std::optional<testsupport::SmallDrive> drive;
        if (trouble == u"long") {
            QVERIFY(QDir().mkpath(folder));
        } else {
#ifdef Q_OS_WIN
            QSKIP("a drive of its own is mounted on Linux only");
#endif
            drive.emplace(folder);
            if (!drive->mounted())
                QSKIP("no tmpfs can be mounted here (mounting needs root)");
        }
        for (int i = 1; i <= 50; ++i)
            addEntry(m_exam, i, u"Hund %1"_s.arg(i), u"DD %1/20"_s.arg(i));
        const QString path = folder + u"/Meldungen."_s + suffix;
        writeExport(path, exportTable(m_db, m_exam));
        // What the first, successful export wrote; the file must still hold these bytes after the
        // second one fails.
        const QByteArray old = testsupport::fileBytes(path);
        QVERIFY(!old.isEmpty());

        // Changes every entry, so that a second export that got through would differ from the
        // first and be noticed.
        QSqlQuery(u"update MELDUNGEN set bort = 'Rotenburg an der Fulda'"_s, m_db);
        // The names expected in the folder at the end: the export itself and, on the full drive,
        // the file that takes up the space.
        QStringList left{QFileInfo(path).fileName()};
        if (trouble == u"full") {
            drive->fill();
            left << u"filler"_s;
        } else if (trouble == u"read-only") {
            QVERIFY(drive->makeReadOnly());
        } else {
            addEntry(m_exam, 51, u"Lang"_s, u"DD 51/20"_s);
            QSqlQuery(u"update MELDUNGEN set bstrasse = '"_s + QString(40000, u'x') + u"' where reihenfolge = 51"_s,
                      m_db);
        }
        const QString error = errorOf([&] { writeExport(path, exportTable(m_db, m_exam)); });
        QCOMPARE(error, u"Die Datei \"Meldungen."_s + suffix + u"\" konnte nicht geschrieben werden: "_s + cause
                            + u" Die vorhandene Datei ist unverändert."_s);
        QVERIFY(testsupport::fileBytes(path) == old);
        // Hidden files are listed too, so a temporary file left behind under a name with a leading
        // point would be found. Both lists are sorted because only the names matter.
        QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        found.sort();
        left.sort();
        QCOMPARE(found, left);
    }

    // The workbook: typed cells, the facts and the day's figures on the second sheet.
    void exportWorkbook()
    {
        addEntry(m_exam, 1, u"Bruno"_s, u"DD 2/20"_s);
        // No condition is needed: init has added the only exam in this database.
        QSqlQuery(u"update PRUEFUNGEN set gemeldet = '14', erschienen = '13', durchgeprueft = '12', bestanden = '11', "
                  u"witterung = 'sonnig, 18 Grad', revier = 'Feld abgeerntet', wasser = 'Teich klar', "
                  u"wildbesatz = 'gut'"_s,
                  m_db);
        QSqlQuery(u"update MELDUNGEN set wtag = '03.04.2020', punkte = '185,5', zahlung = 'Y'"_s, m_db);
        // A folder and a name with umlauts, as on a Windows user's desktop.
        QVERIFY(QDir(m_dir.path()).mkpath(u"Jürgen"_s));
        const QString path = m_dir.filePath(u"Jürgen/Prüfung äöß.xlsx"_s);
        writeExport(path, exportTable(m_db, m_exam));
        const QByteArray data = testsupport::fileBytes(path);
        const auto part = [&](const QString& name) { return workbookPart(data, name); };
        const QByteArray sheet = part(u"xl/worksheets/sheet1.xml"_s);
        // The header row stays in view while the rows below it scroll.
        QVERIFY(sheet.contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"));
        QVERIFY(sheet.contains("<c r=\"A2\"><v>1</v></c>"));      // running number as a number
        // 1 January 2020 is serial 43831. January, February and March of that leap year have 31,
        // 29 and 31 days, and two more lead to 3 April: 43831 + 93 = 43924.
        QVERIFY(sheet.contains("<v>43924</v>"));                  // 03.04.2020 as a date serial
        QVERIFY(sheet.contains("<v>185.5</v>"));                  // points as a number
        const QByteArray facts = part(u"xl/worksheets/sheet2.xml"_s);
        QVERIFY(part(u"xl/workbook.xml"_s).contains("name=\"Prüfung\""));
        QVERIFY(!facts.isEmpty());
        const Sheet read = readXlsx(data);
        // Reading the workbook back turns the serial into a date again, which works only if the
        // cell was also given a date format.
        QCOMPARE(cell(read, 1, 4), u"03.04.2020"_s);
        QCOMPARE(cell(read, 1, 1), u"Bruno"_s);
        const QStringList strings{u"Prüfung JP"_s, u"Kleinwalde"_s, u"Hans Leiter"_s, u"Obmann"_s, u"Richterobmann"_s};
        // Text cells refer to this shared list, so the names are searched for here and not in the
        // sheet itself.
        const QByteArray shared = part(u"xl/sharedStrings.xml"_s);
        for (const QString& s : strings)
            QVERIFY2(shared.contains(s.toUtf8()), qPrintable(s));
        // The second sheet is packed into a workbook of its own under the name sheet1.xml, because
        // readXlsx returns a single sheet. The shared strings must come along, as the cells hold
        // only indexes into them.
        const Sheet day = readXlsx(zipOf({{u"xl/workbook.xml"_s, part(u"xl/workbook.xml"_s)},
                                          {u"xl/worksheets/sheet1.xml"_s, facts},
                                          {u"xl/sharedStrings.xml"_s, shared}}));
        QStringList figures;
        // Turns rows with a label and a value into "label: value". Rows with a single cell and
        // those labelled "Prüfung" are left out.
        for (qsizetype r = 0; r < day.size(); ++r)
            if (cell(day, int(r), 0) != u"Prüfung" && day.at(r).size() > 1)
                figures << cell(day, int(r), 0) + u": "_s + cell(day, int(r), 1);
        for (const QString& f : {u"gemeldet: 14"_s, u"erschienen: 13"_s, u"durchgeprüft: 12"_s, u"bestanden: 11"_s,
                                 u"Witterung: sonnig, 18 Grad"_s, u"Revierverhältnisse: Feld abgeerntet"_s,
                                 u"Wasserverhältnisse: Teich klar"_s, u"Wildbesatz Hase: gut"_s})
            QVERIFY2(figures.contains(f), qPrintable(figures.join(u" | "_s)));
        // The database holds the count as the text "14"; the sheet must contain it as a numeric
        // value.
        QVERIFY(facts.contains("<v>14</v>")); // a count as a number
    }

    // On a German desktop the C library writes "185,5" for 185.5; the workbook must still hold
    // "185.5", or the spreadsheet program reads no number there.
    void exportWorkbookUnderGermanNumbers()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows programs keep the C library's numbers as they are");
#else
        const QString localedef = QStandardPaths::findExecutable(u"localedef"_s);
        if (localedef.isEmpty())
            QSKIP("localedef is not installed");
        QTemporaryDir locales;
        QProcess make;
        // Builds the locale in a temporary folder, so that it need not be installed on the
        // machine.
        make.start(localedef, {u"-i"_s, u"de_DE"_s, u"-f"_s, u"UTF-8"_s, locales.filePath(u"de_DE.UTF-8"_s)});
        if (!make.waitForFinished(120000) || make.exitCode() > 1) // 1: warnings only
            QSKIP("the German locale cannot be made here");
        // LOCPATH tells the C library where to look for locales, so it must be set before
        // setlocale is called.
        qputenv("LOCPATH", locales.path().toLocal8Bit());
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("the German locale cannot be set");
        // Records whether the C library really writes a comma now. Without it the case could pass
        // under English numbers and prove nothing.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        const bool german = QByteArray(probe) == "1,5";
        addEntry(m_exam, 1, u"Bruno"_s, u"DD 2/20"_s);
        QSqlQuery(u"update MELDUNGEN set punkte = '185,5'"_s, m_db);
        const QString path = m_dir.filePath(u"german.xlsx"_s);
        writeExport(path, exportTable(m_db, m_exam));
        // The setting belongs to the whole process and is put back before the first check, since a
        // failing QVERIFY would return at once and leave it to the cases that follow.
        std::setlocale(LC_NUMERIC, "C");
        qunsetenv("LOCPATH");
        QVERIFY(german);
        const QByteArray sheet = workbookPart(testsupport::fileBytes(path), u"xl/worksheets/sheet1.xml"_s);
        QVERIFY2(sheet.contains("<v>185.5</v>"), sheet.constData());
#endif
    }

    // Hostile files end with a German message or an empty result, quickly and without a huge
    // allocation.
    void hostile_data()
    {
        // The message is only a part of the expected text; hostile() checks the opening sentence
        // with the file name separately.
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        // 1 << 20 is 1,048,576 characters in a single field, far more than the 32,767 allowed.
        QTest::newRow("1 MB field") << u"csv"_s << QByteArray("Hund;ZB\n" + QByteArray(1 << 20, 'x') + ";1\n")
                                    << u"Ein Feld der Tabelle ist länger als 32.767 Zeichen"_s;
        // 70 << 20 is 73,400,320 blanks, above the limit of 64 MB (67,108,864 bytes), yet they
        // compress to very little.
        QByteArray bomb = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(70 << 20, ' ')
                          + "</t></is></c></row>";
        QTest::newRow("zip bomb") << u"xlsx"_s << minimalXlsx(bomb)
                                  << u"ist entpackt größer als 64 MB"_s;
        // Rows 2 to 100,001 are present but have no cells, so apart from the header nothing is
        // left to import.
        QByteArray emptyRows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Hund</t></is></c></row>";
        for (int r = 2; r <= 100'001; ++r)
            emptyRows += "<row r=\"" + QByteArray::number(r) + "\"/>";
        QTest::newRow("100,000 empty rows") << u"xlsx"_s << minimalXlsx(emptyRows)
                                            << u"enthält unter der Kopfzeile keine Zeilen"_s;
        // XFD is column 16,384, the last one a worksheet can have. One short cell reference would
        // ask for a row of that width.
        QTest::newRow("far cell") << u"xlsx"_s
                                  << minimalXlsx("<row r=\"1\"><c r=\"XFD1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")
                                  << u"mehr als 1.000 Spalten"_s;
        // The first repeat alone stands for 100,000 times 16,384 empty cells, over 1.6 billion,
        // and the second for two billion rows with text, all in a few hundred bytes.
        const QByteArray odsRows =
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
            "<table:table><table:table-row><table:table-cell><text:p>Hund</text:p></table:table-cell></table:table-row>"
            "<table:table-row table:number-rows-repeated=\"100000\"><table:table-cell "
            "table:number-columns-repeated=\"16384\"/></table:table-row>"
            "<table:table-row table:number-rows-repeated=\"2000000000\"><table:table-cell><text:p>x</text:p>"
            "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
            "</office:document-content>";
        QTest::newRow("ods repeated rows") << u"ods"_s << zipOf({{u"content.xml"_s, odsRows}})
                                           << u"mehr als 2.000.000 Zellen"_s;
        // A cell given once and standing in two million places counts for each: a padded cell in a
        // repeated row (326 bytes), a padded shared string in 1,999,000 cells (156 KB). Planned
        // without the limit, each place took a trimmed copy of 64 KB.
        const QByteArray padded = "<text:p><text:s/>a<text:s text:c=\"32762\"/>b<text:s/></text:p>";
        // A padded cell has 1 + 1 + 32,762 + 1 + 1 = 32,766 characters, just within the limit for
        // a field, and the 1,999,990 rows stay below two million cells. Only the limit on all
        // characters together can stop it: 16,000,000 are passed at the 489th such cell.
        const QByteArray odsPadded =
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
            "<table:table><table:table-row><table:table-cell><text:p>Hund</text:p></table:table-cell></table:table-row>"
            "<table:table-row table:number-rows-repeated=\"1999990\"><table:table-cell>" + padded +
            "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
            "</office:document-content>";
        QTest::newRow("ods padded cell in 2 million rows") << u"ods"_s << zipOf({{u"content.xml"_s, odsPadded}})
                                                           << u"mehr als 16.000.000 Zeichen"_s;
        // One blank, 32,765 letters and one blank make 32,767 characters, exactly what a field may
        // hold, so here too only the sum over all cells is too large.
        const QByteArray sharedPadded = " " + QByteArray(32765, 'x') + " ";
        QTest::newRow("xlsx padded shared string in 1,999,000 cells")
            << u"xlsx"_s
            << zipOf({{u"xl/workbook.xml"_s, "<workbook><sheets/></workbook>"},
                      {u"xl/sharedStrings.xml"_s,
                       "<sst><si><t>Hund</t></si><si><t xml:space=\"preserve\">" + sharedPadded + "</t></si></sst>"},
                      {u"xl/worksheets/sheet1.xml"_s,
                       "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row>"
                           + QByteArray("<row><c t=\"s\"><v>1</v></c></row>").repeated(1'999'000)
                           + "</sheetData></worksheet>"}})
            << u"mehr als 16.000.000 Zeichen"_s;
        // 21 million elements inside each other in 61 KB; and a cell's value nested a million deep.
        QTest::newRow("ods nested 21 million deep")
            << u"ods"_s << zipOf({{u"content.xml"_s, QByteArray("<a>").repeated(21'000'000)}})
            << u"Der Teil \"content.xml\" der Arbeitsmappe ist tiefer als 256 Ebenen verschachtelt"_s;
        // The nesting starts inside a cell's value, so the depth must also be limited while the
        // text of a single cell is being collected.
        QTest::newRow("xlsx cell value nested a million deep")
            << u"xlsx"_s << minimalXlsx("<row><c><v>" + QByteArray("<x>").repeated(1'000'000) + "</v></c></row>")
            << u"ist tiefer als 256 Ebenen verschachtelt"_s;
        QTest::newRow("not a zip") << u"xlsx"_s << QByteArray("Hund;ZB\n") << u"kein gültiges ZIP-Archiv"_s;
        // The cell's tag is never finished, and the closing tags added by minimalXlsx follow
        // directly, which no XML parser accepts.
        QTest::newRow("broken xml") << u"xlsx"_s << minimalXlsx("<row><c") << u"ist kein gültiges XML"_s;
    }
    void hostile()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(u"hostile."_s + suffix);
        testsupport::writeFile(path, data);
        // Started after the file is written, so only reading it counts towards the time limit.
        QElapsedTimer timer;
        timer.start();
        const QString error = errorOf([&] { readTableFile(path); });
        // If nothing is thrown, the text is empty and this check fails, so the reader has to
        // refuse the file.
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.startsWith(u"Die Datei \"hostile."_s + suffix + u"\" kann nicht eingelesen werden."_s),
                 qPrintable(error));
        // Allows ten seconds, enough for a slow machine; a reader that unfolded all the repeated
        // cells would be expected to exceed it.
        QVERIFY2(timer.elapsed() < 10'000, qPrintable(QString::number(timer.elapsed())));
    }

    // An import takes at most 10,000 rows: one more is refused before any row is planned.
    void importRowLimit()
    {
        const QString path = m_dir.filePath(u"viele.csv"_s);
        // The header is not counted: these are exactly maxImportRows rows. All have the same
        // ZB-Nr., which is why they are planned with repeated numbers allowed.
        const QByteArray rows = QByteArray("Hund;ZB\n") + QByteArray("Asta;DD 1/20\n").repeated(maxImportRows);
        testsupport::writeFile(path, rows);
        // The mapping {0, 1} gives the first two fields the first two columns and leaves the rest
        // unmatched.
        QCOMPARE(planImport(readEntryTable(path), {0, 1}, {}, true).rows.size(), maxImportRows);
        testsupport::writeFile(path, rows + "Bruno;DD 2/20\n");
        QCOMPARE(errorOf([&] { readEntryTable(path); }),
                 u"Die Datei \"viele.csv\" kann nicht eingelesen werden. Die Tabelle hat mehr als 10.000 Zeilen; so "
                 u"viele Meldungen werden nicht auf einmal übernommen."_s);
        // planImport applies the limit itself, so a sheet read with readTableFile, which accepts
        // the extra row, is refused as well.
        QVERIFY(errorOf([&] { planImport(readTableFile(path), {0, 1}, {}, true); }).contains(u"mehr als 10.000 Zeilen"_s));
    }

    // Serial 1 is 1 January 1900. Spreadsheets also count a 29 February 1900 that did not exist,
    // as serial 60, so 59 is 28 February and 61 is 1 March. The fraction is the time of day and is
    // dropped: 44287.75 is six in the evening of 1 April 2021. Zero and numbers beyond the year
    // 9999 give an empty text.
    void serialDates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<QString>("date");
        QTest::newRow("first") << 1.0 << u"01.01.1900"_s;
        QTest::newRow("before the leap bug") << 59.0 << u"28.02.1900"_s;
        QTest::newRow("after the leap bug") << 61.0 << u"01.03.1900"_s;
        QTest::newRow("with time") << 44287.75 << u"01.04.2021"_s;
        QTest::newRow("zero") << 0.0 << QString();
        QTest::newRow("too large") << 3e6 << QString();
    }
    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(QString, date);
        QCOMPARE(serialToDate(serial), date);
    }
};

// Starts the cases without a graphical application, so they also run where there is no display.
QTEST_GUILESS_MAIN(TestExchange)
#include "test_exchange.moc"
