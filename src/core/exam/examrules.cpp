/*
 * Derives file names, captions, recipient items and German message texts from values of an exam.
 * The stem made by examFileStem is what the two path functions put between folder and extension,
 * so invitation and overview of one exam differ only in their prefix. judgeGroupItems is built on
 * judgeGroupMembers, which keeps the shown list and the addresses behind it in the same order. No
 * input is reported as an error: unusable values fall back to a default, a zero or a shorter text.
 */
#include "examrules.h"

#include <QRegularExpression>

namespace qenta::exam {

// Each character is replaced on its own and runs are not collapsed: the place "St. Veit" becomes
// "St__Veit". Empty parts still leave their separators.
QString examFileStem(const QString& type, const QString& place, const QString& date)
{
    QString stem = type + QLatin1Char(' ') + place + QLatin1Char(' ') + date;
    stem.replace(QLatin1Char(' '), QLatin1Char('_'));
    stem.replace(QLatin1Char('.'), QLatin1Char('_'));
    // No file name may hold these; a place such as "Neustadt/Aisch" still gets its files.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        stem.replace(c, QLatin1Char('_'));
    return stem;
}

QString invitationPdfPath(const QString& programFolder, const QString& stem)
{
    // Nothing is put between folder and "PDF/", so programFolder has to end with its separator.
    return programFolder + QStringLiteral("PDF/Einladung_") + stem + QStringLiteral(".pdf");
}

QString overviewPdfPath(const QString& programFolder, const QString& stem)
{
    return programFolder + QStringLiteral("PDF/Aufstellung_") + stem + QStringLiteral(".pdf");
}

TypeState typeState(const QString& examType)
{
    if (examType == QLatin1String("WT"))
        return {QStringLiteral("WS 1"), QStringLiteral("WS 2"), QStringLiteral("WS Anwärter"), false, ResultPage::Wt};
    if (examType == QLatin1String("BP"))
        return {QStringLiteral("Richterobmann"), QStringLiteral("Richter 2"), QStringLiteral("Richteranwärter"), false,
                ResultPage::Exam};
    if (examType == QLatin1String("ZS"))
        return {QStringLiteral("Ringschreiber"), QStringLiteral("ZS Richter"), QStringLiteral("Richteranwärter"), false,
                ResultPage::Zs};
    // Differs from the "BP" state only in showing the third judge.
    return {QStringLiteral("Richterobmann"), QStringLiteral("Richter 2"), QStringLiteral("Richteranwärter"), true,
            ResultPage::Exam};
}

double parseCoordinate(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return 0.0;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // QString::toDouble always uses the C locale
    // A well-formed number can still overflow: "1e999" passes the pattern, ok turns false and the
    // result is 0.
    return ok ? value : 0.0;
}

QList<GroupMember> judgeGroupMembers(const Person& office, const QList<Person>& judges)
{
    QList<GroupMember> members;
    QStringList added;
    auto member = [](const Person& p) {
        return GroupMember{p.firstName + QLatin1Char(' ') + p.name + QStringLiteral(" (") + p.email + QLatin1Char(')'),
                           p.email};
    };
    if (!office.email.isEmpty()) {
        members << member(office);
        added << office.email;
    }
    for (const Person& p : judges) {
        // The test is a case-sensitive substring search, so an address equal to the end of a
        // longer one listed earlier is dropped too, while the longer one coming second stays.
        if (p.email.isEmpty() || added.join(QLatin1Char(',')).contains(p.email))
            continue;
        members << member(p);
        added << p.email;
    }
    return members;
}

QStringList judgeGroupItems(const Person& office, const QList<Person>& judges)
{
    // Present even when nobody has an address, so an item's index is one above its index in
    // judgeGroupMembers.
    QStringList items{QStringLiteral("alle")};
    for (const GroupMember& m : judgeGroupMembers(office, judges))
        items << m.item;
    return items;
}

QStringList orderItems(int count)
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QString::number(i);
    return items;
}

QString sentNotice(const QString& date)
{
    return QStringLiteral("Einladung wurde am ") + date + QStringLiteral(" versendet !!!");
}

QString examDeleteDescription(const QString& title, const QString& date, int entries)
{
    QString text = title.trimmed().isEmpty() ? QStringLiteral("Die Prüfung ohne Titel")
                                             : QStringLiteral("Die Prüfung „%1“").arg(title.trimmed());
    if (!date.trimmed().isEmpty())
        text += QStringLiteral(" vom ") + date.trimmed();
    // A negative count reads as no entries.
    if (entries <= 0)
        return text + QStringLiteral(" wird gelöscht. Sie hat keine Meldungen.");
    if (entries == 1)
        return text + QStringLiteral(" wird mit ihrer einen Meldung gelöscht.");
    // arg applies to the literal alone, before the texts are joined, so a "%1" typed into the
    // title stays as it is.
    return text + QStringLiteral(" wird mit ihren %1 Meldungen gelöscht.").arg(entries);
}

QString entryDeleteDescription(const QString& dogName)
{
    if (dogName.trimmed().isEmpty())
        return QStringLiteral("Die Meldung ohne Hundenamen wird gelöscht.");
    return QStringLiteral("Die Meldung des Hundes „%1“ wird gelöscht.").arg(dogName.trimmed());
}

} // namespace qenta::exam
