/*
 * Turns a table of dog entries into rows of MELDUNGEN. matchColumns() builds a mapping whose
 * positions follow entryFields() and whose values are sheet columns; planImport() applies it row
 * by row, splitting, checking and completing values without touching the database; importEntries()
 * then writes the plan in one transaction. One list, fieldSpecs(), feeds the header lookup, the
 * mapping order and the columns of the insert, so a new field is added there. A name or address
 * that fills several fields is marked just by giving those fields the same column index, which
 * planImport() reads as the request to split.
 */
#include "entryimport.h"

#include "app/error.h"
#include "entryexport.h"
#include "checks/inputchecks.h"
#include "exam/copytables.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace qenta::exchange {

namespace {

// Column names are put together from these: "b" (owner) or "f" (handler) and the suffix, so "plz"
// stands for bplz and fplz. They also serve as keys of personVariants().
const QStringList personSuffixes{u"anrede"_s, u"name"_s, u"vorname"_s, u"strasse"_s,
                                 u"plz"_s,    u"ort"_s,  u"telefon"_s, u"email"_s};
// Runs parallel to personSuffixes. fieldSpecs() reads both with one index, so the two lists need
// the same length and order.
const QStringList personCaptions{u"Anrede"_s, u"Name"_s, u"Vorname"_s, u"Straße"_s,
                                 u"PLZ"_s,    u"Ort"_s,  u"Telefon"_s, u"E-Mail"_s};

// Normalized spellings of the person fields, by suffix.
const QHash<QString, QStringList>& personVariants()
{
    // The keys have to equal the entries of personSuffixes. personForms() looks them up with
    // value(), which turns an unknown key into an empty list, and the field would then get no
    // spellings from here.
    static const QHash<QString, QStringList> variants{
        {u"anrede"_s, {u"anrede"_s}},
        {u"name"_s, {u"name"_s, u"nachname"_s, u"familienname"_s, u"zuname"_s}},
        {u"vorname"_s, {u"vorname"_s}},
        {u"strasse"_s, {u"strasse"_s, u"str"_s, u"strasseundhausnummer"_s, u"strassehausnummer"_s, u"strassenr"_s,
                        u"anschrift"_s, u"adresse"_s}},
        {u"plz"_s, {u"plz"_s, u"postleitzahl"_s}},
        {u"ort"_s, {u"ort"_s, u"wohnort"_s, u"stadt"_s}},
        {u"telefon"_s, {u"telefon"_s, u"tel"_s, u"telefonnummer"_s, u"telnr"_s, u"handy"_s, u"mobil"_s,
                        u"mobiltelefon"_s, u"mobilnummer"_s, u"fon"_s}},
        {u"email"_s, {u"email"_s, u"emailadresse"_s, u"mail"_s, u"mailadresse"_s, u"emailaddresse"_s}},
    };
    return variants;
}

// A field with the header spellings that name it. fieldForHeader() normalizes the spellings before
// comparing, so they may be written with umlauts.
struct FieldSpec
{
    EntryField field;
    QStringList variants;
};

// Combines each spelling of a field with each word for the person. Prefix "halter" and spelling
// "ort" give "halterort", "orthalter", "ortdeshalter" and "ortderhalter"; the header "Ort des
// Halters" is met through the prefix "halters".
QStringList personForms(const QStringList& prefixes, const QString& suffix, bool bare)
{
    QStringList forms;
    for (const QString& base : personVariants().value(suffix)) {
        // The spelling without a person, such as "ort", is added on request. fieldSpecs() asks for
        // it for the owner, so a plain "Ort" or "Telefon" is the owner's, and the handler's
        // columns need a word for the handler.
        if (bare)
            forms << base;
        for (const QString& p : prefixes)
            forms << p + base << base + p << base + u"des"_s + p << base + u"der"_s + p;
    }
    return forms;
}

// The order counts twice: a position here is the field's position in the mapping of
// matchColumns(), and when two fields list the same spelling the earlier one gets it. Built once,
// on first use.
const QList<FieldSpec>& fieldSpecs()
{
    static const QList<FieldSpec> specs = [] {
        QList<FieldSpec> all;
        auto add = [&](const char* column, const QString& caption, QStringList variants) {
            all << FieldSpec{{QString::fromLatin1(column), caption}, std::move(variants)};
        };
        // Plain "name" is left out here because it belongs to the owner: the header "Name" gives
        // bname, while the dog's needs "Hund", "Rufname" or the like.
        add("name", u"Hund: Name"_s,
            {u"namedeshundes"_s, u"namedeshunds"_s, u"hundename"_s, u"hundname"_s, u"namehund"_s, u"hund"_s,
             u"rufname"_s, u"hundenamen"_s});
        add("zbnr", u"Hund: ZB-Nr."_s,
            {u"zbnr"_s, u"zb"_s, u"zbnummer"_s, u"zuchtbuchnummer"_s, u"zuchtbuchnr"_s});
        add("verein", u"Hund: Verein"_s, {u"verein"_s, u"zuchtverein"_s, u"zuchtbuchverein"_s});
        add("wtag", u"Hund: Wurftag"_s,
            {u"wurftag"_s, u"wurfdatum"_s, u"geburtsdatum"_s, u"geboren"_s, u"geburtstag"_s, u"gewölft"_s});
        add("chip", u"Hund: Chip"_s,
            {u"chip"_s, u"chipnr"_s, u"chipnummer"_s, u"transponder"_s, u"transpondernummer"_s});
        add("rh", u"Hund: R/H"_s, {u"rh"_s, u"ruedehuendin"_s, u"geschlecht"_s});
        add("mutter", u"Hund: Mutter"_s, {u"mutter"_s, u"muttertier"_s});
        add("vater", u"Hund: Vater"_s, {u"vater"_s, u"vatertier"_s});
        const QStringList owner{u"eigentuemer"_s, u"eigentuemers"_s, u"eigentuemerin"_s, u"besitzer"_s,
                                u"besitzers"_s,   u"halter"_s,       u"halters"_s};
        const QStringList handler{u"hundefuehrer"_s, u"hundefuehrers"_s, u"hundefuehrerin"_s, u"fuehrer"_s,
                                  u"fuehrers"_s, u"hf"_s};
        for (qsizetype i = 0; i < personSuffixes.size(); ++i) {
            QStringList forms = personForms(owner, personSuffixes.at(i), true);
            // The word for the person alone stands for the name: a column "Eigentümer" fills
            // bname.
            if (personSuffixes.at(i) == u"name")
                forms << owner;
            all << FieldSpec{{u"b"_s + personSuffixes.at(i), u"Eigentümer: "_s + personCaptions.at(i)}, forms};
        }
        for (qsizetype i = 0; i < personSuffixes.size(); ++i) {
            // No bare spellings for the handler: the owner's fields come earlier and hold them
            // already.
            QStringList forms = personForms(handler, personSuffixes.at(i), false);
            if (personSuffixes.at(i) == u"name")
                forms << handler;
            all << FieldSpec{{u"f"_s + personSuffixes.at(i), u"Hundeführer: "_s + personCaptions.at(i)}, forms};
        }
        add("wieeigentuemer", u"Hundeführer wie Eigentümer"_s,
            {u"wieeigentuemer"_s, u"hundefuehrerwieeigentuemer"_s, u"fuehrerwieeigentuemer"_s,
             u"hundefuehreristeigentuemer"_s, u"hfwieeigentuemer"_s});
        add("zahlung", u"Meldegeld bezahlt"_s,
            {u"meldegeldbezahlt"_s, u"bezahlt"_s, u"zahlung"_s, u"meldegebuehrbezahlt"_s,
             u"zahlungmeldegebuehr"_s, u"meldegeld"_s, u"gezahlt"_s});
        add("betragdatum", u"Betrag und Datum"_s,
            {u"betragunddatum"_s, u"betragdatum"_s, u"betrag"_s, u"zahlungsdatum"_s, u"meldegeldbetrag"_s});
        return all;
    }();
    return specs;
}

// The whole text has to match, apart from case and blanks around it. An empty text is neither yes
// nor no, which lets planImport() tell "not answered" from "no".
bool isYes(const QString& text)
{
    static const QStringList yes{u"ja"_s, u"j"_s, u"x"_s, u"1"_s, u"y"_s, u"yes"_s, u"wahr"_s, u"true"_s,
                                 u"bezahlt"_s, u"✓"_s, u"✔"_s};
    return yes.contains(text.trimmed().toLower());
}

// Counterpart of isYes(). A text found in neither list is reported by planImport() and then stored
// as no.
bool isNo(const QString& text)
{
    static const QStringList no{u"nein"_s, u"n"_s, u"0"_s, u"no"_s, u"falsch"_s, u"false"_s, u"offen"_s,
                                u"nicht bezahlt"_s, u"unbezahlt"_s, u"-"_s, u"--"_s, u"✗"_s, u"✘"_s};
    return no.contains(text.trimmed().toLower());
}

// A value that is not an answer to a yes/no question but data: an amount, a number, a date.
bool isData(const QString& text)
{
    // "1" and "0" are answers and so no data, although they are digits; "25,00" or "bezahlt 3.5."
    // is data. A word without digits, such as "vielleicht", is not data either and leaves the
    // column mapped.
    return !isYes(text) && !isNo(text) && std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// Column and caption of the fields stored as "Y" or "N". matchColumns() checks their columns for
// data, planImport() their answers.
const QList<std::pair<QString, QString>>& yesNoFields()
{
    static const QList<std::pair<QString, QString>> fields{{u"zahlung"_s, u"Meldegeld bezahlt"_s},
                                                           {u"wieeigentuemer"_s, u"Hundeführer wie Eigentümer"_s}};
    return fields;
}

// Words that belong to the family name when they stand before it ("Klaus von der Heide").
bool isNameParticle(const QString& word)
{
    // The comparison is case-sensitive: "von" belongs to the family name, a capitalized "Von" does
    // not.
    static const QStringList particles{u"von"_s, u"vom"_s, u"van"_s, u"zu"_s,  u"zum"_s, u"zur"_s, u"de"_s,
                                       u"der"_s, u"den"_s, u"di"_s,  u"da"_s,  u"du"_s,  u"del"_s, u"la"_s,
                                       u"le"_s,  u"ten"_s, u"ter"_s, u"auf"_s, u"dem"_s};
    return particles.contains(word);
}

struct Address
{
    QString street;
    QString postcode;
    QString town;
};

// "Am Wehr 3, 36199 Rotenburg" or the same over two lines.
std::optional<Address> splitAddress(const QString& text)
{
    // The street is matched as short as possible, so it ends at the first place where a separator,
    // five digits, a blank and a letter follow. A "D-" before the postcode is dropped. Since the
    // dot and \s also match line breaks, the two-line form needs no case of its own. A postcode of
    // four digits does not match, and the text then stays whole.
    static const QRegularExpression form(
        u"\\A(.*?\\S)(?:\\s*[,;]\\s*|\\s+)(?:D\\s*-\\s*)?(\\d{5})\\s+(\\p{L}.*)\\z"_s,
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // simplified() also turns line breaks within the town into blanks.
    return Address{m.captured(1).trimmed(), m.captured(2), m.captured(3).simplified()};
}

// A header that names only the family name.
bool namesFamilyName(const QString& header)
{
    // Searches within the header, so "Nachname des Eigentümers" counts as well.
    const QString h = normalizedHeader(header);
    return h.contains(u"nachname"_s) || h.contains(u"familienname"_s) || h.contains(u"zuname"_s);
}

// Maps the common words and letters to "R" or "H": "Rüde" is compared as "ruede", and "m" and "w"
// are accepted too. Any other text comes back unchanged, so nothing typed is lost.
QString sexLetter(const QString& text)
{
    const QString t = normalizedHeader(text);
    if (t == u"r" || t == u"ruede" || t == u"m" || t == u"maennlich")
        return u"R"_s;
    if (t == u"h" || t == u"huendin" || t == u"w" || t == u"weiblich")
        return u"H"_s;
    return text;
}

void checkRowCount(const Sheet& sheet)
{
    // The size is signed: an empty sheet gives -1 and passes.
    if (sheet.size() - 1 > maxImportRows)
        throw Error(u"Die Tabelle hat mehr als %1 Zeilen; so viele Meldungen werden nicht auf einmal übernommen."_s.arg(
            QLocale(QLocale::German).toString(maxImportRows)));
}

// The text promises that nothing was stored. It may therefore be thrown only before the
// transaction has begun or where importEntries() will roll it back.
[[noreturn]] void failed(const QString& cause)
{
    throw Error(u"Die Meldungen wurden nicht übernommen; es wurde nichts gespeichert. "_s + cause);
}

} // namespace

std::pair<QString, QString> splitName(const QString& text)
{
    const qsizetype comma = text.indexOf(u',');
    // The first comma decides, and what stands before it is the family name, even if it has
    // several words. Later commas stay in the first name.
    if (comma >= 0)
        return {text.mid(comma + 1).simplified(), text.left(comma).simplified()};
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    // A single word is taken as the family name; for an empty text value(0) is empty too, so both
    // parts are empty.
    if (words.size() < 2)
        return {QString(), words.value(0)};
    // Index of the first word of the family name, moved left over particles. "Klaus von der Heide"
    // starts at 3 and goes over "der" and "von" to 1. Stopping at 1 keeps at least one word for
    // the first name.
    qsizetype family = words.size() - 1;
    while (family > 1 && isNameParticle(words.at(family - 1)))
        --family;
    return {words.mid(0, family).join(u' '), words.mid(family).join(u' ')};
}

// Derived from fieldSpecs(), so that an index is valid for both lists and for the mapping.
const QList<EntryField>& entryFields()
{
    static const QList<EntryField> fields = [] {
        QList<EntryField> all;
        for (const FieldSpec& spec : fieldSpecs())
            all << spec.field;
        return all;
    }();
    return fields;
}

QString normalizedHeader(const QString& header)
{
    QString out;
    out.reserve(header.size());
    // Lower case comes first, so the cases below need just the small umlauts. Blanks, dots and
    // hyphens fall away in the default branch: "ZB-Nr." becomes "zbnr".
    for (const QChar c : header.toLower()) {
        switch (c.unicode()) {
        case u'ä': out += u"ae"_s; break;
        case u'ö': out += u"oe"_s; break;
        case u'ü': out += u"ue"_s; break;
        case u'ß': out += u"ss"_s; break;
        default:
            if (c.isLetterOrNumber())
                out += c;
        }
    }
    return out;
}

// The lookup table is built once from the normalized spellings. A header without letters or digits
// is reduced to an empty text, which no spelling equals, and so names no field.
QString fieldForHeader(const QString& header)
{
    static const QHash<QString, QString> byVariant = [] {
        QHash<QString, QString> map;
        for (const FieldSpec& spec : fieldSpecs())
            for (const QString& v : spec.variants)
                if (!map.contains(normalizedHeader(v)))
                    map.insert(normalizedHeader(v), spec.field.column);
        return map;
    }();
    return byVariant.value(normalizedHeader(header));
}

namespace {

qsizetype fieldIndex(const QString& column)
{
    const QList<EntryField>& fields = entryFields();
    for (qsizetype f = 0; f < fields.size(); ++f)
        if (fields.at(f).column == column)
            return f;
    return -1;
}

// The column mapped to a field of the owner ("b") or the handler ("f"), or -1.
int mappedColumn(const QList<int>& mapping, const QString& person, const char* field)
{
    // value() gives -1 for an index outside the list. That covers both an unknown field, whose
    // index is -1, and a mapping shorter than the field list.
    return mapping.value(fieldIndex(person + QLatin1String(field)), -1);
}

} // namespace

// Works in three passes: headers to fields, then yes/no fields taken back where the values don't
// fit, then columns shared among name or address fields. The later passes need the result of the
// first, since they fill only fields still without a column.
QList<int> matchColumns(const Sheet& sheet)
{
    // An empty sheet gives no headers, and every field stays at -1.
    const QStringList headers = sheet.value(0);
    const QList<EntryField>& fields = entryFields();
    QList<int> mapping(fields.size(), -1);
    for (int h = 0; h < headers.size(); ++h) {
        const QString column = fieldForHeader(headers.at(h));
        if (column.isEmpty())
            continue;
        // The test for < 0 lets the first of two equal headers win: with two columns "Telefon" the
        // second stays unused.
        for (qsizetype f = 0; f < fields.size(); ++f)
            if (fields.at(f).column == column && mapping.at(f) < 0)
                mapping[f] = h;
    }
    // Tests the values below the header until one fits. Rows may be shorter than the header row,
    // because SheetBuilder drops empty cells at the end of a row, so the index is checked for
    // each.
    const auto anyValue = [&](int h, const auto& test) {
        for (qsizetype r = 1; r < sheet.size(); ++r)
            if (h < sheet.at(r).size() && test(sheet.at(r).at(h).trimmed()))
                return true;
        return false;
    };
    // "Meldegeld" may hold whether it was paid or how much: amounts are no answer to yes or no.
    for (const auto& [column, caption] : yesNoFields()) {
        // One value with data is enough to give the column up: a column "Meldegeld" with "25,00"
        // in one row leaves the payment field without a column, and planImport() then stores "N"
        // for it.
        const qsizetype f = fieldIndex(column);
        if (mapping.at(f) >= 0 && anyValue(mapping.at(f), isData))
            mapping[f] = -1;
    }
    for (const QString& person : {u"b"_s, u"f"_s}) {
        const qsizetype name = fieldIndex(person + u"name"_s);
        const qsizetype first = fieldIndex(person + u"vorname"_s);
        const int h = mapping.at(name);
        // A header that asks for the family name is exempt because its values may have several
        // words: "von der Heide" under "Nachname" would otherwise be split into "von" and "der
        // Heide".
        if (h >= 0 && mapping.at(first) < 0 && !namesFamilyName(headers.at(h))
            && anyValue(h, [](const QString& v) { return !splitName(v).first.isEmpty(); }))
            mapping[first] = h;
        const qsizetype street = fieldIndex(person + u"strasse"_s);
        const qsizetype postcode = fieldIndex(person + u"plz"_s);
        const qsizetype town = fieldIndex(person + u"ort"_s);
        const int a = mapping.at(street);
        // Both the postcode and the town have to be without a column. With an "Ort" column of its
        // own, the street column is not treated as a whole address.
        if (a >= 0 && mapping.at(postcode) < 0 && mapping.at(town) < 0
            && anyValue(a, [](const QString& v) { return splitAddress(v).has_value(); }))
            mapping[postcode] = mapping[town] = a;
    }
    return mapping;
}

Sheet readEntryTable(const QString& path)
{
    // Stands outside the try block because errors of readTableFile() already name the file; they
    // would otherwise name it twice.
    Sheet sheet = readTableFile(path);
    try {
        checkRowCount(sheet);
    } catch (const Error& e) {
        throw Error(u"Die Datei \"%1\" kann nicht eingelesen werden. %2"_s.arg(QFileInfo(path).fileName(), e.text()));
    }
    return sheet;
}

ImportPlan planImport(const Sheet& sheet, const QList<int>& mapping, const QSet<QString>& existingZbNrs,
                      bool takeDuplicates)
{
    // Checked here as well, since a sheet can be handed in without going through readEntryTable().
    checkRowCount(sheet);
    const QList<EntryField>& fields = entryFields();
    ImportPlan plan;
    const QStringList headers = sheet.value(0);
    // Collects the notes on split columns once for the whole sheet; the splitting itself happens
    // for each row below.
    for (const auto& who : {std::pair{u"b"_s, u"Eigentümer"_s}, std::pair{u"f"_s, u"Hundeführer"_s}}) {
        // Named, not bound: clang 14 does not let a lambda capture a structured binding.
        const QString& person = who.first;
        const QString& split = who.second;
        const auto columnOf = [&](const char* field) { return mappedColumn(mapping, person, field); };
        const auto header = [&](int h) {
            // value() covers a column to the right of the last header. Such a column, or one with
            // an empty header, is shown by its number counted from 1: index 2 is "Spalte 3".
            return headers.value(h).isEmpty() ? u"Spalte %1"_s.arg(h + 1) : headers.at(h);
        };
        const int name = columnOf("name");
        if (name >= 0 && columnOf("vorname") == name)
            plan.splits << u"„%1“ wird in Vorname und Name des %2s geteilt."_s.arg(header(name), split);
        const int street = columnOf("strasse");
        if (street >= 0 && (columnOf("plz") == street || columnOf("ort") == street))
            plan.splits << u"„%1“ wird in Straße, PLZ und Ort des %2s geteilt."_s.arg(header(street), split);
    }
    // Starts with the numbers given by the caller and grows with the rows taken, so one test finds
    // duplicates of either kind.
    QSet<QString> seen = existingZbNrs;
    for (qsizetype r = 1; r < sheet.size(); ++r) {
        const QStringList& cells = sheet.at(r);
        ImportRow row;
        row.line = int(r + 1);
        // A field gets an entry in values only when it has a column and the row reaches that far.
        // The contains() tests further down rely on this.
        for (qsizetype f = 0; f < fields.size() && f < mapping.size(); ++f) {
            const int c = mapping.at(f);
            // plainText() comes before trimming, so that it sees the cell as the export wrote it.
            if (c >= 0 && c < cells.size())
                row.values.insert(fields.at(f).column, plainText(cells.at(c)).trimmed());
        }
        QMap<QString, QString>& v = row.values;
        for (const QString& person : {u"b"_s, u"f"_s}) {
            const auto columnOf = [&](const char* field) { return mappedColumn(mapping, person, field); };
            const int name = columnOf("name");
            if (name >= 0 && columnOf("vorname") == name) {
                // Up to here both fields hold the whole name, since they were filled from the same
                // column. Now each gets its part.
                const auto [first, family] = splitName(v.value(person + u"name"_s));
                v[person + u"vorname"_s] = first;
                v[person + u"name"_s] = family;
            }
            const int street = columnOf("strasse");
            const bool postcodeToo = street >= 0 && columnOf("plz") == street;
            const bool townToo = street >= 0 && columnOf("ort") == street;
            if (postcodeToo || townToo) {
                // A value that is no address stays whole in the street field. The postcode and the
                // town are then emptied, or they would repeat the full text.
                const std::optional<Address> address = splitAddress(v.value(person + u"strasse"_s));
                if (address)
                    v[person + u"strasse"_s] = address->street;
                if (postcodeToo)
                    v[person + u"plz"_s] = address ? address->postcode : QString();
                if (townToo)
                    v[person + u"ort"_s] = address ? address->town : QString();
            }
        }
        // Skipped rows stay in the plan with their reason, so that the preview can show them;
        // importEntries() passes over them.
        if (v.value(u"name"_s).isEmpty()) {
            row.skipped = true;
            row.problems << u"kein Name des Hundes: wird übersprungen"_s;
        }
        const QString zb = v.value(u"zbnr"_s);
        if (!zb.isEmpty() && seen.contains(zb)) {
            // A duplicate is noted in both cases, but it costs the row its place only when
            // duplicates are not wanted.
            if (takeDuplicates) {
                row.problems << u"ZB-Nr. %1 ist schon gemeldet: wird trotzdem übernommen"_s.arg(zb);
            } else {
                row.skipped = true;
                row.problems << u"ZB-Nr. %1 ist schon gemeldet: wird übersprungen"_s.arg(zb);
            }
        }
        if (!row.skipped && !zb.isEmpty())
            seen.insert(zb);

        if (v.contains(u"wtag"_s) && !v.value(u"wtag"_s).isEmpty()) {
            // The completed form is stored only if it is a valid date. Otherwise the typed text
            // stays and the row is taken with a note.
            const QString completed = checks::completeDate(v.value(u"wtag"_s));
            if (checks::isValidDate(completed))
                v[u"wtag"_s] = completed;
            else
                row.problems << u"Wurftag „%1“ ist kein gültiges Datum (wird so übernommen)"_s.arg(v.value(u"wtag"_s));
        }
        for (const auto& [column, who] : {std::pair{u"bemail"_s, u"Eigentümer"_s}, std::pair{u"femail"_s, u"Hundeführer"_s}}) {
            const QString mail = v.value(column);
            if (!mail.isEmpty() && !checks::isValidEmail(mail))
                row.problems << u"E-Mail-Adresse des %1s „%2“ ist nicht gültig"_s.arg(who, mail);
        }
        if (v.contains(u"rh"_s))
            v[u"rh"_s] = sexLetter(v.value(u"rh"_s));
        for (const auto& [column, caption] : yesNoFields()) {
            const QString answer = v.value(column);
            if (!answer.isEmpty() && !isYes(answer) && !isNo(answer))
                row.problems << u"%1 „%2“ ist weder ja noch nein (wird als nein übernommen)"_s.arg(caption,
                                                                                                  answer);
        }
        // Set for every row, even without a column for it: an empty, unknown or missing answer
        // becomes "N".
        v[u"zahlung"_s] = isYes(v.value(u"zahlung"_s)) ? u"Y"_s : u"N"_s;
        bool handlerGiven = false;
        for (const QString& s : personSuffixes)
            handlerGiven = handlerGiven || !v.value(u"f"_s + s).isEmpty();
        // Without an answer, the handler's fields decide: any filled one means a separate handler
        // ("N"), none means the owner handles the dog ("Y"). An explicit answer goes before them.
        if (v.value(u"wieeigentuemer"_s).isEmpty())
            v[u"wieeigentuemer"_s] = handlerGiven ? u"N"_s : u"Y"_s;
        else
            v[u"wieeigentuemer"_s] = isYes(v.value(u"wieeigentuemer"_s)) ? u"Y"_s : u"N"_s;

        (row.skipped ? plan.skipped : plan.taken)++;
        // Has to stay last, because v refers to row.values and the counters read row.skipped.
        plan.rows << std::move(row);
    }
    return plan;
}

QString summaryText(const ImportPlan& plan)
{
    return u"%1 %2 übernommen, %3 übersprungen"_s.arg(
        QString::number(plan.taken), plan.taken == 1 ? u"Meldung wird"_s : u"Meldungen werden"_s,
        QString::number(plan.skipped));
}

// Trimmed like the cells in planImport(), because the two are compared character by character.
QSet<QString> enteredZbNrs(const QSqlDatabase& db, qint64 examId)
{
    QSet<QString> zbNrs;
    QSqlQuery q(db);
    q.prepare(u"select zbnr from MELDUNGEN where pruefung = ?"_s);
    q.addBindValue(examId);
    if (!q.exec())
        throw Error(u"Die Meldungen der Prüfung können nicht gelesen werden: "_s + q.lastError().text());
    while (q.next()) {
        const QString zb = q.value(0).toString().trimmed();
        if (!zb.isEmpty())
            zbNrs.insert(zb);
    }
    return zbNrs;
}

// The handle is taken by value, but copies of a QSqlDatabase share one connection, so the
// transaction covers the queries below. The plan is stored as it stands, without checking the
// values again.
int importEntries(QSqlDatabase db, qint64 examId, const ImportPlan& plan, bool addDogs)
{
    if (!db.transaction())
        failed(db.lastError().text());
    int stored = 0;
    try {
        QSqlQuery q(db);
        // The cast compares the running numbers as numbers, so that 10 ranks above 9 even if they
        // are stored as text. For an exam without entries max() is null, which reads as 0, and the
        // first entry gets 1.
        q.prepare(u"select max(cast(reihenfolge as integer)) from MELDUNGEN where pruefung = ?"_s);
        q.addBindValue(examId);
        if (!q.exec())
            failed(q.lastError().text());
        qint64 order = q.next() ? q.value(0).toLongLong() : 0;

        // This list sets both the column names in the statement and the order in which values are
        // bound; the two have to agree because the placeholders go by position.
        QStringList columns;
        for (const EntryField& f : entryFields())
            columns << f.column;
        QStringList quoted;
        for (const QString& c : columns)
            quoted << u'"' + c + u'"';
        QSqlQuery insert(db);
        // Two placeholders for the exam and the running number, then one for each field. Cell
        // values get in through binding, not as part of the statement text.
        if (!insert.prepare(u"insert into MELDUNGEN (pruefung, reihenfolge, "_s + quoted.join(u", "_s)
                            + u") values (?, ?"_s + QString(u", ?"_s).repeated(columns.size()) + u')'))
            failed(insert.lastError().text());

        // A source name serves twice, as the column of HUNDE and as the key into the row's values.
        // A name that is no key there binds an empty value.
        QStringList dogColumns;
        for (const exam::ColumnCopy& c : exam::dogCopyTable())
            dogColumns << c.source;
        QStringList dogQuoted;
        for (const QString& c : dogColumns)
            dogQuoted << u'"' + c + u'"';
        QSqlQuery knownDog(db);
        QSqlQuery insertDog(db);
        if (addDogs) {
            // Prepared only when dogs are to be added. The first placeholder is in the text
            // already, hence size() - 1 more, which requires at least one dog column.
            if (!knownDog.prepare(u"select count(*) from HUNDE where trim(zbnr) = ?"_s)
                || !insertDog.prepare(u"insert into HUNDE ("_s + dogQuoted.join(u", "_s) + u") values (?"_s
                                      + QString(u", ?"_s).repeated(dogColumns.size() - 1) + u')'))
                failed(knownDog.lastError().isValid() ? knownDog.lastError().text() : insertDog.lastError().text());
        }

        for (const ImportRow& row : plan.rows) {
            if (row.skipped)
                continue;
            insert.addBindValue(examId);
            // Counted up only for rows that are stored, so skipped rows leave no gap in the
            // running order.
            insert.addBindValue(++order);
            for (const QString& c : columns)
                insert.addBindValue(row.values.value(c));
            if (!insert.exec())
                failed(u"Zeile %1: %2"_s.arg(QString::number(row.line), insert.lastError().text()));
            ++stored;

            const QString zb = row.values.value(u"zbnr"_s);
            // Without a ZB-Nr. a dog cannot be looked up in HUNDE, so it is entered for the exam
            // but not added there.
            if (!addDogs || zb.isEmpty())
                continue;
            // Runs in the same transaction as the inserts and therefore sees dogs added by earlier
            // rows. Two entries with the same ZB-Nr. add the dog once.
            knownDog.addBindValue(zb);
            if (!knownDog.exec() || !knownDog.next())
                failed(knownDog.lastError().text());
            if (knownDog.value(0).toLongLong() > 0)
                continue;
            for (const QString& c : dogColumns)
                insertDog.addBindValue(row.values.value(c));
            if (!insertDog.exec())
                failed(u"Zeile %1 (Stammdaten Hunde): %2"_s.arg(QString::number(row.line),
                                                               insertDog.lastError().text()));
        }
        // Inside the try block, so that a failed commit is rolled back too.
        if (!db.commit())
            failed(db.lastError().text());
    } catch (...) {
        // The queries are local to the try block and already destroyed here, so none is still open
        // during the rollback. The error is then passed on unchanged.
        db.rollback();
        throw;
    }
    return stored;
}

} // namespace qenta::exchange
