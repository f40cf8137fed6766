/*
 * Builds made-up rows for the tables PRUEFUNGEN, MELDUNGEN and RICHTER. Each builder starts from a
 * row that holds every column of the schema as an empty text and then overwrites the columns it
 * fills, so templates find each column even where no value was given. Values follow from the type
 * or from the index alone, which makes every run give the same rows. Tests compare against these
 * texts literally, so a changed name, date or amount here can break expectations elsewhere.
 */
#pragma once

// Records of a plausible exam with its entries and judges, as the database gives them, for the
// tests and the benchmark of the documents.

#include "documents/report.h"
#include "map/mappicture.h"
#include "store/schema.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace sampledata {

using qenta::documents::ReportRow;

// A map-like picture wrapped in the stored layout of PRUEFUNGEN.karte.
inline QByteArray mapPicture()
{
    // Light ground, two white roads, a blue band and a red dot of radius 10. The dot is the one
    // red thing in the picture, so a test can count red pixels to tell how many maps a page shows.
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor(0xf2, 0xef, 0xe9));
    QPainter p(&image);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff), 14));
    p.drawLine(0, 120, 640, 260);
    p.drawLine(300, 0, 360, 400);
    p.setPen(QPen(QColor(0xaa, 0xd3, 0xdf), 30));
    p.drawLine(0, 380, 640, 330);
    p.setBrush(Qt::red);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(330, 190), 10, 10);
    // Painting is finished before the image is encoded below.
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return qenta::map::writeMapPicture(jpeg);
}

// Every column of the table, empty, as a row of the database has them.
inline ReportRow emptyRow(const char* table)
{
    // The table name must be one the schema knows, since the result of the lookup is used without
    // a check. The values are null strings, so a column left alone reads as empty text.
    ReportRow r;
    const QStringList columns = qenta::store::table(QString::fromLatin1(table))->columnNames();
    for (const QString& c : columns)
        r.insert(c, QString());
    return r;
}

// The type changes the name of the exam and the column pruefungart; the other values are the same
// for every type. ZS and WT have names of their own, and any other type, even an empty one, is
// called Frühjahrsprüfung 2025.
inline ReportRow exam(const QString& type)
{
    ReportRow r = emptyRow("PRUEFUNGEN");
    // Column names are plain ASCII literals. The texts with umlauts are QStringLiteral, while
    // mitteilung is stored as UTF-8 bytes and karte as the bytes of the wrapped picture, not as
    // strings.
    const auto set = [&r](const char* column, const QVariant& value) { r.insert(QString::fromLatin1(column), value); };
    set("id", 1);
    set("pruefung", type == QLatin1String("ZS")   ? QStringLiteral("Zuchtschau Frühjahr 2025")
                    : type == QLatin1String("WT") ? QStringLiteral("Wesenstest Frühjahr 2025")
                                                  : QStringLiteral("Frühjahrsprüfung 2025"));
    set("datum", QStringLiteral("05.04.2025"));
    set("pruefungart", type);
    set("port", QStringLiteral("Bad Sooden-Allendorf"));
    set("puhrzeit", QStringLiteral("8:00"));
    set("platitude", QStringLiteral("51.2702"));
    set("plongitude", QStringLiteral("9.9731"));
    set("planrede", QStringLiteral("Herr"));
    set("plvorname", QStringLiteral("Jürgen"));
    set("plname", QStringLiteral("Weißmüller"));
    set("pltelefon", QStringLiteral("0171 2345678"));
    set("plrichternr", QStringLiteral("R-1021"));
    set("rovorname", QStringLiteral("Karin"));
    set("roname", QStringLiteral("Oberländer"));
    set("rorichternr", QStringLiteral("R-2234"));
    set("rowsnr", QStringLiteral("WS-17"));
    set("r2vorname", QStringLiteral("Heinz"));
    set("r2name", QStringLiteral("Brückner"));
    set("r2richternummer", QStringLiteral("R-3110"));
    set("r3vorname", QStringLiteral("Petra"));
    set("r3name", QStringLiteral("Sommer"));
    set("r3richternr", QStringLiteral("R-4002"));
    set("mvorname", QStringLiteral("Sabine"));
    set("mname", QStringLiteral("Köhler"));
    set("mstrasse", QStringLiteral("Am Försterhaus 3"));
    set("mplz", QStringLiteral("37242"));
    set("mort", QStringLiteral("Bad Sooden-Allendorf"));
    set("mtelefon", QStringLiteral("05652 91234"));
    set("memail", QStringLiteral("meldestelle@example.org"));
    set("mbank", QStringLiteral("Sparkasse Werra-Meißner"));
    set("miban", QStringLiteral("DE12500105170648489890"));
    set("mitteilung", QStringLiteral("Meldeschluss ist der 20.03.2025. Das Meldegeld beträgt 40,00 € je Hund.\n"
                                     "Parkplätze gibt es am Treffpunkt.")
                          .toUtf8());
    set("gemeldet", QStringLiteral("12"));
    set("erschienen", QStringLiteral("11"));
    set("durchgeprueft", QStringLiteral("10"));
    set("bestanden", QStringLiteral("8"));
    set("witterung", QStringLiteral("trocken, 12 °C, leichter Wind"));
    set("wasser", QStringLiteral("gut"));
    set("revier", QStringLiteral("Feld und Wald, gut"));
    set("wildbesatz", QStringLiteral("gut"));
    set("zposp", QStringLiteral("N"));
    set("karte", mapPicture());
    return r;
}

// Rows for the indexes 0 to count - 1; a count of 0 gives an empty list. The index picks each
// value by a remainder, so paid and unpaid, passed and failed, long and short values are mixed in
// a fixed pattern.
inline QList<ReportRow> entries(int count)
{
    // The names repeat after six dogs, and from then on a number is added to keep them apart:
    // index 6 is "Aaron vom Eichwald 2", index 12 is "Aaron vom Eichwald 3".
    static const char* const dogs[] = {"Aaron vom Eichwald", "Bella von der Hohen Rhön", "Cäsar aus dem Werratal",
                                       "Dora vom Meißner",   "Emil zum Försterhaus",     "Frieda von der Hute"};
    // First name, then last name. The judges further down are listed the other way round.
    static const char* const owners[][2] = {
        {"Thomas", "Müller"}, {"Anna", "Schäfer"}, {"Günther", "Wolf"}, {"Luise", "Becker"}, {"Uwe", "Jäger"}};
    static const char* const prizes[] = {"I", "II", "III", "--", "n.best."};
    QList<ReportRow> rows;
    for (int i = 0; i < count; ++i) {
        // Some columns depend on each other. Every fourth entry from index 0 is unpaid, and the
        // one after it has a payment note. Every third from index 0 has not passed the WT and
        // carries a later term instead. The stud book number counts up, from DD 241000/23 at index
        // 0 to DD 241001/23 at index 1, and is unique within a list.
        ReportRow r = emptyRow("MELDUNGEN");
        const auto set = [&r](const char* column, const QVariant& value) {
            r.insert(QString::fromLatin1(column), value);
        };
        set("id", 100 + i);
        set("reihenfolge", i + 1);
        set("name", QString::fromUtf8(dogs[i % 6]) + (i >= 6 ? QStringLiteral(" %1").arg(i / 6 + 1) : QString()));
        set("zbnr", QStringLiteral("DD 24%1/%2").arg(1000 + i).arg(23));
        set("wtag", QStringLiteral("1%1.03.2023").arg(i % 10));
        set("rh", i % 2 ? QStringLiteral("H") : QStringLiteral("R"));
        set("chip", QStringLiteral("276098106%1").arg(100000 + i));
        set("vater", QStringLiteral("Hasso vom Kaufunger Wald"));
        set("mutter", QStringLiteral("Gitta vom Hohen Meißner"));
        set("bvorname", QString::fromUtf8(owners[i % 5][0]));
        set("bname", QString::fromUtf8(owners[i % 5][1]));
        set("bplz", QStringLiteral("3724%1").arg(i % 10));
        set("bort", QStringLiteral("Eschwege"));
        set("wieeigentuemer", i % 3 ? QStringLiteral("Y") : QStringLiteral("N"));
        set("fvorname", QStringLiteral("Klaus"));
        set("fname", QStringLiteral("Führer-Neumann"));
        set("zahlung", i % 4 ? QStringLiteral("Y") : QStringLiteral("N"));
        set("betragdatum", i % 4 == 1 ? QStringLiteral("40,00 € am 12.03.2025") : QString());
        set("preis", QString::fromLatin1(prizes[i % 5]));
        set("punkte", i % 5 < 3 ? QString::number(180 - i) : QString());
        set("laut", QStringLiteral("spl"));
        set("wtbestanden", i % 3 ? QStringLiteral("Y") : QStringLiteral("N"));
        set("wttermin", i % 3 ? QString() : QStringLiteral("Herbst 2025"));
        set("fw", QStringLiteral("Sg"));
        set("wh", QStringLiteral("62"));
        set("bu", QStringLiteral("68"));
        set("haar", QStringLiteral("drahthaarig"));
        set("gebiss", QStringLiteral("vollzahnig, Scherengebiss"));
        rows << r;
    }
    return rows;
}

// Names repeat after five judges, but number, street, telephone and e-mail address go on counting,
// so the rows stay distinct.
inline QList<ReportRow> judges(int count)
{
    // Last name first, matching the order in which name and vorname are filled below.
    static const char* const names[][2] = {
        {"Albrecht", "Hans"}, {"Bäumer", "Gisela"}, {"Claßen", "Robert"}, {"Dörr", "Monika"}, {"Ebert", "Stefan"}};
    QList<ReportRow> rows;
    for (int i = 0; i < count; ++i) {
        // The qualifications alternate: index 0 has BP N, WS Y and ZS Y, index 1 has BP Y, WS N
        // and ZS N, and SW is Y for both. The second judge therefore reads "BP, SW" in a list,
        // which the test of the templates looks for.
        ReportRow r = emptyRow("RICHTER");
        const auto set = [&r](const char* column, const QVariant& value) {
            r.insert(QString::fromLatin1(column), value);
        };
        set("id", i + 1);
        set("name", QString::fromUtf8(names[i % 5][0]));
        set("vorname", QString::fromUtf8(names[i % 5][1]));
        set("strasse", QStringLiteral("Lindenstraße %1").arg(i + 2));
        set("plz", QStringLiteral("3428%1").arg(i % 10));
        set("ort", QStringLiteral("Kassel"));
        set("telefon", QStringLiteral("0170 55%1").arg(10000 + i));
        set("email", QStringLiteral("richter%1@example.org").arg(i + 1));
        set("verein", QStringLiteral("VDD"));
        set("richternummer", QStringLiteral("R-%1").arg(500 + i));
        set("wsnr", i % 2 ? QStringLiteral("WS-%1").arg(i) : QString());
        set("bp", i % 2 ? QStringLiteral("Y") : QStringLiteral("N"));
        set("sw", QStringLiteral("Y"));
        set("ws", i % 3 ? QStringLiteral("N") : QStringLiteral("Y"));
        set("zs", i % 2 ? QStringLiteral("N") : QStringLiteral("Y"));
        rows << r;
    }
    return rows;
}

} // namespace sampledata
