/*
 * Chooses the template for each document and turns database rows into the values templates print.
 * A row first passes through normalized(), which converts it by the column types of the store's
 * schema; the source functions then add derived values such as full names, long dates and
 * counters. Exam record and judge list use the same source name, so one report can take only one
 * of them. The letter functions at the end decide whether a typed text has its own greeting or
 * closing, and examRecordSource() passes the result on as flags.
 */
#include "documentrules.h"

#include "exam/examrules.h"
#include "map/mappicture.h"
#include "payment/girocode.h"
#include "store/schema.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qenta::documents {

namespace {

bool isYes(const QVariant& value)
{
    // Takes both forms a yes/no column can have: the database's text, where only an exact "Y"
    // counts, and the bool that normalized() makes of it.
    return value.typeId() == QMetaType::Bool ? value.toBool() : value.toString() == u"Y"_s;
}

// A column missing from the row gives an empty text, so callers need not check for it.
QString text(const ReportRow& row, const QString& column)
{
    const QVariant v = row.value(column);
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// A text's last paragraph (after its last empty line, else after its last line break) and what
// stands before it, both without the line breaks between them.
std::pair<QString, QString> lastParagraph(const QString& text)
{
    static const QRegularExpression emptyLine(u"\\n[ \\t]*\\n"_s);
    QString t = text;
    t.replace(u"\r\n"_s, u"\n"_s);
    // Line breaks and blanks at the end go first; otherwise a trailing empty line would count as
    // the separator and leave the last paragraph empty.
    while (t.endsWith(u'\n') || t.endsWith(u' '))
        t.chop(1);
    qsizetype at = -1;
    qsizetype after = -1;
    // Each match overwrites the one before, so the last empty line stays: of the paragraphs A, B
    // and C, A and B become the beginning and C the last paragraph.
    for (auto it = emptyLine.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        at = m.capturedStart();
        after = m.capturedEnd();
    }
    // Without an empty line the last line break separates, so a closing line typed directly below
    // the text is still split off.
    if (at < 0) {
        at = t.lastIndexOf(u'\n');
        after = at + 1;
    }
    // A text of a single line is all last paragraph; its beginning stays empty.
    if (at < 0)
        return {QString(), t};
    QString before = t.left(at);
    while (before.endsWith(u'\n'))
        before.chop(1);
    return {before, t.mid(after)};
}

// Blank parts are dropped before joining, so a missing first name leaves no stray blank, and a
// result without any parts is empty, which callers use as a test.
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(u' ');
}

// Boolean columns become yes/no values, BLOB texts become text; the map picture stays bytes.
// Every IBAN column gets a readable twin.
ReportRow normalized(const ReportRow& row, const QString& tableName)
{
    ReportRow out = row;
    const store::Table* table = store::table(tableName);
    // Columns the schema does not know, and all columns of an unknown table, keep their values.
    for (auto it = out.begin(); it != out.end(); ++it) {
        const store::Column* column = table ? table->column(it.key()) : nullptr;
        if (column && column->isBoolean())
            it.value() = isYes(it.value());
        else if (column && column->isBlob() && it.key() != u"karte"_s)
            it.value() = QString::fromUtf8(it.value().toByteArray());
    }
    // The keys are copied first because the loop inserts into the same row. For "miban" it would
    // add "miban_lesbar".
    const QStringList keys = out.keys();
    for (const QString& key : keys)
        if (key.endsWith(u"iban"_s))
            out.insert(key + u"_lesbar"_s, ibanBlocks(text(out, key)));
    return out;
}

// Copies one judge's columns under names without the slot's prefix, so a template can print every
// judge with the same fields. The two number columns are passed by name, since their names do not
// follow one pattern across the slots.
QVariantHash judgeSlot(const ReportRow& exam, const QString& prefix, const QString& role, const QString& numberColumn,
                       const QString& wsColumn)
{
    QVariantHash slot;
    slot.insert(u"rolle"_s, role);
    for (const auto column :
         {u"anrede", u"name", u"vorname", u"strasse", u"plz", u"ort", u"telefon", u"email", u"verein"})
        slot.insert(QString::fromUtf16(column), text(exam, prefix + QString::fromUtf16(column)));
    slot.insert(u"richternr"_s, text(exam, numberColumn));
    slot.insert(u"wsnr"_s, wsColumn.isEmpty() ? QString() : text(exam, wsColumn));
    slot.insert(u"name_voll"_s, joined({text(exam, prefix + u"vorname"_s), text(exam, prefix + u"name"_s)}));
    return slot;
}

} // namespace

QString invitationSuffix(const QString& examType)
{
    static const QStringList types{u"JP"_s, u"BP"_s, u"ZP"_s, u"GP"_s, u"WT"_s, u"ZS"_s, u"SJG"_s, u"VStP"_s};
    return types.contains(examType) ? u"_"_s + examType : QString();
}

QString edvSuffix(const QString& examType)
{
    static const QStringList types{u"JP"_s, u"BP"_s, u"ZP"_s, u"GP"_s, u"WT"_s, u"ZS"_s};
    return types.contains(examType) ? u"_"_s + examType : QString();
}

QString invitationTemplate(const QString& examType)
{
    // A type without a suffix gets the general template, Reports/Einladung.lrf.
    return u"Reports/Einladung"_s + invitationSuffix(examType) + u".lrf"_s;
}

QString overviewTemplate(const QString& examType)
{
    const bool own = examType == u"WT"_s || examType == u"ZS"_s;
    return u"Reports/Pruefung_overview"_s + (own ? u"_"_s + examType : QString()) + u".lrf"_s;
}

QString edvTemplate(const QString& examType)
{
    return u"Reports/EDV_Bericht"_s + edvSuffix(examType) + u".lrf"_s;
}

QString judgeListTemplate()
{
    return u"Reports/Richterliste.lrf"_s;
}

QString edvReportPath(const QString& programFolder)
{
    // The folder must end with "/", as programFolder() returns it; none is added here.
    return programFolder + u"PDF/EDV_Bericht.pdf"_s;
}

ReportSource examRecordSource(const ReportRow& exam)
{
    ReportRow row = normalized(exam, u"PRUEFUNGEN"_s);
    row.insert(u"datum_lang"_s, longDate(text(exam, u"datum"_s)));
    row.insert(u"uhrzeit_text"_s, timeText(text(exam, u"puhrzeit"_s)));
    row.insert(u"pruefungsleiter"_s, joined({text(exam, u"plvorname"_s), text(exam, u"plname"_s)}));
    row.insert(u"meldestelle"_s, joined({text(exam, u"mvorname"_s), text(exam, u"mname"_s)}));
    // Says only that picture bytes are stored, not that they can be read as an image.
    row.insert(u"hat_karte"_s, !exam.value(u"karte"_s).toByteArray().isEmpty());
    const payment::GirocodeInput payment = payment::girocodeInputFromExam(exam);
    // An empty payload means that no payment code can be made from this exam, so the template can
    // leave out its place.
    row.insert(u"hat_girocode"_s, !payment::girocodePayload(payment).isEmpty());
    row.insert(u"verwendungszweck"_s, payment::paymentPurpose(payment));
    // The letter's text in two parts, so that a template keeps the last paragraph with the
    // closing and the signature.
    const auto [body, last] = lastParagraph(text(exam, u"mitteilung"_s));
    row.insert(u"mitteilung_anfang"_s, body);
    row.insert(u"mitteilung_schluss"_s, last);
    const LetterFrame frame = letterFrame(text(exam, u"mitteilung"_s));
    row.insert(u"eigene_anrede"_s, frame.greeting);
    row.insert(u"eigener_gruss"_s, frame.closing);

    // The judges of the exam (slots 2 to 5; slot 1 is the exam management) with the captions the
    // main window gives their slots for this type.
    const exam::TypeState state = exam::typeState(text(exam, u"pruefungart"_s));
    // One row per judge: the column prefix, the caption for this exam type, the two number columns
    // and whether the type uses the slot at all.
    struct Slot
    {
        const char16_t* prefix;
        QString role;
        const char16_t* number;
        const char16_t* ws;
        bool shown;
    };
    // The list order is the order in which the judges reach the template. Judge 3 has no second
    // number column; its empty name makes judgeSlot() insert an empty "wsnr".
    const Slot judgeSlots[] = {
        {u"ro", state.slot2Caption, u"rorichternr", u"rowsnr", true},
        {u"r2", state.slot3Caption, u"r2richternummer", u"r2wsnr", true},
        {u"r3", u"Richter 3"_s, u"r3richternr", u"", state.judge3Shown},
        {u"ra", state.slot5Caption, u"rarichternr", u"rawsnr", true},
    };
    QVariantList judges;
    for (const Slot& s : judgeSlots) {
        const QString prefix = QString::fromUtf16(s.prefix);
        // Leaves out slots the type does not show, even if the record still holds a name there,
        // and slots with neither surname nor first name.
        if (!s.shown || joined({text(exam, prefix + u"name"_s), text(exam, prefix + u"vorname"_s)}).isEmpty())
            continue;
        judges << judgeSlot(exam, prefix, s.role, QString::fromUtf16(s.number), QString::fromUtf16(s.ws));
    }
    row.insert(u"Richter"_s, judges);
    return {u"frDBDataSet1"_s, ReportSource::Kind::Record, {row}, {}};
}

ReportSource entriesSource(const QList<ReportRow>& entries)
{
    ReportSource source{u"frDBDataSet2"_s, ReportSource::Kind::Rows, {}, {}};
    int paid = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ReportRow& entry = entries.at(i);
        ReportRow row = normalized(entry, u"MELDUNGEN"_s);
        const bool ownerHandles = isYes(entry.value(u"wieeigentuemer"_s));
        const QString owner = joined({text(entry, u"bvorname"_s), text(entry, u"bname"_s)});
        const QString handler = joined({text(entry, u"fvorname"_s), text(entry, u"fname"_s)});
        row.insert(u"eigentuemer"_s, owner);
        row.insert(u"eigentuemer_ort"_s, joined({text(entry, u"bplz"_s), text(entry, u"bort"_s)}));
        // When the owner handles the dog, the handler's own columns are ignored, even if they are
        // filled.
        row.insert(u"fuehrer"_s, ownerHandles ? owner : handler);
        row.insert(u"fuehrer_ort"_s, ownerHandles ? joined({text(entry, u"bplz"_s), text(entry, u"bort"_s)})
                                                  : joined({text(entry, u"fplz"_s), text(entry, u"fort"_s)}));
        const bool hasPaid = isYes(entry.value(u"zahlung"_s));
        paid += hasPaid ? 1 : 0;
        const QString amount = text(entry, u"betragdatum"_s).trimmed();
        // A paid entry shows the text noted for the payment, or "bezahlt" if there is none. An
        // unpaid one shows "offen", whatever is noted.
        row.insert(u"meldegeld"_s, hasPaid ? (amount.isEmpty() ? u"bezahlt"_s : amount) : u"offen"_s);
        QString wt;
        // A passed test wins over a date noted for deferral; with neither, the result stays empty.
        if (isYes(entry.value(u"wtbestanden"_s)))
            wt = u"bestanden"_s;
        else if (!text(entry, u"wttermin"_s).trimmed().isEmpty())
            wt = u"zurückgestellt bis "_s + text(entry, u"wttermin"_s).trimmed();
        row.insert(u"wt_ergebnis"_s, wt);
        // i counts from 0, so the second, fourth and sixth rows are marked, which are the even
        // ones as a reader counts.
        row.insert(u"gerade"_s, i % 2 == 1);
        source.rows << row;
    }
    // Counters go out as texts. With 5 entries of which 3 are paid, the template gets "5", "3" and
    // "2".
    source.extras.insert(u"AnzahlMeldungen"_s, QString::number(entries.size()));
    source.extras.insert(u"AnzahlBezahlt"_s, QString::number(paid));
    source.extras.insert(u"AnzahlOffen"_s, QString::number(entries.size() - paid));
    source.extras.insert(u"HatMeldungen"_s, !entries.isEmpty());
    return source;
}

ReportSource judgesSource(const QList<ReportRow>& judges)
{
    ReportSource source{u"frDBDataSet1"_s, ReportSource::Kind::Rows, {}, {}};
    for (qsizetype i = 0; i < judges.size(); ++i) {
        const ReportRow& judge = judges.at(i);
        ReportRow row = normalized(judge, u"RICHTER"_s);
        QStringList codes;
        // Pairs of column and printed code, in printing order. The two differ for "ws", which is
        // printed as WT.
        static const QString qualifications[][2] = {
            {u"bp"_s, u"BP"_s}, {u"sw"_s, u"SW"_s}, {u"ws"_s, u"WT"_s}, {u"zs"_s, u"ZS"_s}};
        for (const auto& q : qualifications)
            if (isYes(judge.value(q[0])))
                codes << q[1];
        row.insert(u"qualifikationen"_s, codes.join(u", "_s));
        // "Name, Vorname" as a list sorted by surname reads it
        const QString name = text(judge, u"name"_s).trimmed();
        const QString firstName = text(judge, u"vorname"_s).trimmed();
        // The comma is set only when both names are there; a single name stands alone.
        row.insert(u"name_voll"_s,
                   name.isEmpty() || firstName.isEmpty() ? joined({name, firstName}) : name + u", "_s + firstName);
        row.insert(u"gerade"_s, i % 2 == 1);
        source.rows << row;
    }
    source.extras.insert(u"AnzahlRichter"_s, QString::number(judges.size()));
    return source;
}

QString longDate(const QString& date)
{
    const QDate d = QDate::fromString(date.trimmed(), u"dd.MM.yyyy"_s);
    if (!d.isValid())
        return date;
    // The locale is fixed to German, so weekday and month names do not depend on the system's
    // language.
    return QLocale(QLocale::German, QLocale::Germany).toString(d, u"dddd, d. MMMM yyyy"_s);
}

QString timeText(const QString& time)
{
    // Minutes need two digits after a colon or full stop, and "Uhr" is optional. Text that does
    // not fit, such as "ab 8", is returned as typed.
    static const QRegularExpression form(u"^\\s*(\\d{1,2})(?:[:.](\\d{2}))?\\s*(?:Uhr)?\\s*$"_s);
    const auto m = form.match(time);
    if (!m.hasMatch())
        return time;
    const int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    // Values no clock shows, such as "24:00" or "8:75", also come back as typed.
    if (hours > 23 || minutes > 59)
        return time;
    return u"%1:%2 Uhr"_s.arg(hours, 2, 10, QChar(u'0')).arg(minutes, 2, 10, QChar(u'0'));
}

QString ibanBlocks(const QString& iban)
{
    QString compact = iban;
    // Blanks already typed are removed first, so a grouped IBAN is not split twice. 22 characters
    // give five blocks of four and one of two.
    compact.remove(u' ');
    QString out;
    for (qsizetype i = 0; i < compact.size(); i += 4) {
        if (!out.isEmpty())
            out += u' ';
        out += compact.mid(i, 4);
    }
    return out;
}

namespace {

// A line of a letter in the form its greeting or closing is looked up in: lower case, umlauts and
// "ß" written out, blanks squeezed (a keyboard without "ß" types "Grüsse").
QString letterLine(const QString& line)
{
    // Lower-casing comes before the replacements, so they catch capital umlauts too: "Viele GRÜßE"
    // becomes "viele gruesse".
    QString out = line.simplified().toLower();
    out.replace(u"ß"_s, u"ss"_s).replace(u"ä"_s, u"ae"_s).replace(u"ö"_s, u"oe"_s).replace(u"ü"_s, u"ue"_s);
    return out;
}

bool isClosingLine(const QString& line)
{
    // The pattern is written in the spelling letterLine() produces, so a new phrase must be added
    // without umlauts or "ß". The lookahead at the end keeps longer words out, such as "Grußwort".
    static const QRegularExpression closing(
        u"^(mit (freundliche[nm]|herzliche[nm]|beste[nm]|kollegiale[nm]|sportliche[nm]|w[ae]idmaennische[nm]"
        u"|lieben|vielen) (gruessen|gruss)|(freundliche|viele|beste|herzliche|liebe|schoene|sonnige) gruesse"
        u"|gruss|gruesse|w[ae]idmanns ?heil|horrido|mfg)(?![a-z])"_s);
    // A closing stands on a short line of its own ("Viele Grüße aus Musterdorf"), not in a sentence.
    const QString l = letterLine(line);
    // Fewer than six blanks means at most six words, as letterLine() has squeezed the blanks.
    return closing.match(l).hasMatch() && l.count(u' ') < 6;
}

} // namespace

LetterFrame letterFrame(const QString& text)
{
    QStringList lines;
    // Empty lines are left out, so they do not use up the last four lines searched for a closing.
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line;
    LetterFrame frame;
    if (lines.isEmpty())
        return frame;
    static const QRegularExpression greeting(
        u"^(sehr geehrte[rs]?|liebe[rs]?|hallo|guten (tag|morgen|abend)|gruess? gott|moin|servus"
        u"|werte[rs]?|verehrte[rs]?)(?![a-z])"_s);
    // "Liebe Grüße" also fits the greeting pattern, so a line that is a closing is ruled out here.
    frame.greeting = greeting.match(letterLine(lines.first())).hasMatch() && !isClosingLine(lines.first());
    // The closing may be followed by a name, a function and a club.
    const qsizetype first = std::max<qsizetype>(frame.greeting ? 1 : 0, lines.size() - 4);
    // With ten lines this looks at indexes 6 to 9. With two lines and a greeting it starts at 1,
    // so the greeting line is not searched again.
    for (qsizetype i = first; i < lines.size(); ++i)
        frame.closing = frame.closing || isClosingLine(lines.at(i));
    return frame;
}

QString letterFrameNote(const LetterFrame& frame)
{
    // Both flags are tested together first; the single tests below rely on the other flag being
    // false.
    if (frame.greeting && frame.closing)
        return u"Der Text hat eine eigene Anrede und Grußformel; die Vorlage ergänzt nur die Unterschrift"_s;
    if (frame.greeting)
        return u"Der Text beginnt mit einer eigenen Anrede; die Vorlage ergänzt Grußformel und Unterschrift"_s;
    if (frame.closing)
        return u"Der Text endet mit einer eigenen Grußformel; die Vorlage ergänzt Anrede und Unterschrift"_s;
    return u"Anrede, Grußformel und Unterschrift ergänzt die Vorlage"_s;
}

QImage examPicture(const QString& objectName, const ReportRow& exam)
{
    if (objectName == u"karte"_s)
        return map::readMapPicture(exam.value(u"karte"_s).toByteArray());
    if (objectName == u"girocode"_s)
        return payment::girocodeForExam(exam);
    return {};
}

} // namespace qenta::documents
