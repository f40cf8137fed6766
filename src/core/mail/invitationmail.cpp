/*
 * Works out subjects, attachment paths, hidden recipients and German messages for the two
 * invitation mails, and can put a missing file in its place. Recipient lists are gathered as
 * stored and may hold malformed or repeated addresses until splitRecipients() separates the
 * unusable ones. Attachment lists are likewise built without looking at the disk;
 * attachmentStates() then finds out which files exist, and copyIntoPlace() can supply a missing
 * one. No state is kept between calls.
 */
#include "invitationmail.h"

#include "checks/inputchecks.h"
#include "smtpsender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace qenta::mail {

namespace {

// Empty values keep their connecting words: "JP", "" and "12.03.2027" give "JP in  am 12.03.2027",
// with two blanks.
QString examPart(const QString& type, const QString& place, const QString& date)
{
    return type + QStringLiteral(" in ") + place + QStringLiteral(" am ") + date;
}

// Ends in a blank because the subject is appended directly.
const QString testPrefix = QStringLiteral("Testmail ! ");

} // namespace

QString participantSubject(const QString& type, const QString& place, const QString& date)
{
    return QStringLiteral("Einladung ") + examPart(type, place, date);
}

QString participantTestSubject(const QString& type, const QString& place, const QString& date)
{
    return testPrefix + participantSubject(type, place, date);
}

QString judgeGroupSubject(const QString& type, const QString& place, const QString& date)
{
    return QStringLiteral("Einladung Richter ") + examPart(type, place, date);
}

QString judgeGroupTestSubject(const QString& type, const QString& place, const QString& date)
{
    return testPrefix + judgeGroupSubject(type, place, date);
}

QStringList participantAttachments(const QString& programFolder, const QString& stem, bool zso, bool fci,
                                   const QString& extraFile)
{
    QStringList files{exam::invitationPdfPath(programFolder, stem)};
    if (zso)
        files << programFolder + QStringLiteral("System/ZSO.pdf");
    if (fci)
        files << programFolder + QStringLiteral("System/FCI_339.pdf");
    if (!extraFile.isEmpty())
        files << extraFile;
    return files;
}

QString regulationFile(const QString& programFolder, const QString& type)
{
    // Types are compared exactly, so "vstp" or a type with a trailing blank falls through to
    // PO.pdf.
    if (type == QLatin1String("VStP"))
        return programFolder + QStringLiteral("System/VStPO.pdf");
    if (type == QLatin1String("SJG"))
        return programFolder + QStringLiteral("System/LZ-SJG.pdf");
    return programFolder + QStringLiteral("System/PO.pdf");
}

QString scoreTableFile(const QString& programFolder, const QString& type)
{
    // Every string contains the empty one, so an empty type needs its own test. The search is
    // case-sensitive: "GP" is found at index 4, "gp" nowhere.
    if (type.isEmpty() || !QStringLiteral("JPBPGPZP").contains(type))
        return {};
    return programFolder + QStringLiteral("System/") + type + QStringLiteral("_A4_zum_falten.pdf");
}

QStringList judgeGroupAttachments(const QString& programFolder, const QString& type, const QString& stem,
                                  const JudgeGroupChoices& choices)
{
    QStringList files{exam::invitationPdfPath(programFolder, stem), exam::overviewPdfPath(programFolder, stem)};
    if (choices.zso)
        files << programFolder + QStringLiteral("System/ZSO.pdf");
    if (choices.fci)
        files << programFolder + QStringLiteral("System/FCI_339.pdf");
    if (choices.notes)
        files << programFolder + QStringLiteral("System/Merkblatt_PL.pdf");
    if (choices.regulation)
        files << regulationFile(programFolder, type);
    // No check box governs this file: the type alone decides, and the list is one shorter for
    // types without a table.
    const QString scoreTable = scoreTableFile(programFolder, type);
    if (!scoreTable.isEmpty())
        files << scoreTable;
    files << programFolder + QStringLiteral("System/Reisekostenabrechnung.pdf");
    if (!choices.extraFile.isEmpty())
        files << choices.extraFile;
    return files;
}

QStringList participantRecipients(const QList<EntryAddresses>& entries)
{
    QStringList addresses;
    for (const EntryAddresses& e : entries) {
        if (!e.ownerEmail.isEmpty())
            addresses << e.ownerEmail;
        // An empty mark or "N" counts as a different person, so an owner and handler who share one
        // address then appear twice.
        if (!e.handlerEmail.isEmpty() && e.handlerIsOwner != QLatin1String("Y"))
            addresses << e.handlerEmail;
    }
    return addresses;
}

QString addressFromText(const QString& text)
{
    // For "Anna (x)", open is 5 and close is 7, so mid(6, 1) gives "x". Without "(", as in "x)",
    // open is -1 and mid(0, 1) still gives "x". The test on close keeps the length from going
    // negative.
    const qsizetype open = text.indexOf(QLatin1Char('('));   // -1 when missing
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (close < 0 || close < open)
        return {};
    return text.mid(open + 1, close - open - 1);
}

QStringList judgeGroupRecipients(const QString& choice, const QList<exam::GroupMember>& members)
{
    QStringList addresses;
    if (choice == QLatin1String("alle")) {
        for (const exam::GroupMember& m : members)
            addresses << m.address;
        return addresses;
    }
    // The first match wins when several members have the same item text.
    for (const exam::GroupMember& m : members)
        if (m.item == choice)
            return {m.address};
    // The list holds one element even when no address was found, an empty string, so testing the
    // list for emptiness does not reveal that case.
    return {addressFromText(choice)};
}

RecipientSplit splitRecipients(const QStringList& addresses)
{
    RecipientSplit split;
    // Repeats are dropped only among the invalid ones, compared letter for letter, so two
    // spellings differing in case are both named.
    for (const QString& a : addresses) {
        if (checks::isValidEmail(a) && isUsableAddress(a))
            split.valid << a;
        else if (!split.invalid.contains(a))
            split.invalid << a;
    }
    return split;
}

QString invalidRecipientsQuestion(const QStringList& invalid)
{
    // The template supplies the outermost quotation marks and the separator the inner ones, so "a"
    // and "b" become „a“, „b“.
    return QStringLiteral("Diese Adressen sind ungültig und werden ausgelassen: „%1“. Trotzdem an die übrigen senden?")
        .arg(invalid.join(QStringLiteral("“, „")));
}

QString recipientCountText(const QStringList& addresses)
{
    // Lower case serves the count alone; the caller's list is unchanged. Two entries differing
    // only in letter case count as 1 here and can still both be in the mailing.
    QSet<QString> distinct;
    for (const QString& a : addresses)
        distinct.insert(a.toLower());
    if (distinct.isEmpty())
        return QStringLiteral("Die Mail geht an keinen Empfänger, nur an die Absenderadresse.");
    if (distinct.size() == 1)
        return QStringLiteral("Die Mail geht an 1 Empfänger.");
    return QStringLiteral("Die Mail geht an %1 Empfänger; keiner sieht die Adressen der anderen (Blindkopie).")
        .arg(distinct.size());
}

QString refusedRecipientsNote(const QStringList& refused)
{
    // A list rather than a set, to keep the order of refusal. Unlike recipientCountText(), letter
    // case matters here.
    QStringList once;
    for (const QString& a : refused)
        if (!once.contains(a))
            once << a;
    if (once.isEmpty())
        return {};
    return QStringLiteral("Der Mail-Server hat diese Adressen abgelehnt, sie haben die Mail nicht erhalten: %1")
        .arg(once.join(QStringLiteral(", ")));
}

QList<AttachmentState> attachmentStates(const QStringList& paths)
{
    QList<AttachmentState> states;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        // isFile() is false for a folder, so a path that names one counts as missing. The answer
        // holds for this moment only; a file removed later is still marked as found.
        states << AttachmentState{path, file.fileName(), file.isFile()};
    }
    return states;
}

QString attachmentLine(const AttachmentState& attachment)
{
    return attachment.found ? attachment.name : attachment.name + QStringLiteral(" – fehlt");
}

QString missingAttachmentText(const AttachmentState& attachment)
{
    const QFileInfo file(attachment.path);
    // Both values go into one arg() call, which replaces them in a single pass, so a "%2" within a
    // file name is not taken for a placeholder.
    return QStringLiteral("Die Datei „%1“ fehlt im Ordner „%2“. Sie muss mit dieser Mail versendet werden; "
                          "ohne sie wird die Mail nicht gesendet.")
        .arg(attachment.name, QDir::toNativeSeparators(file.absolutePath()));
}

bool isProgramDocument(const QString& programFolder, const QString& path)
{
    // The "x" is a dummy file name that absolutePath() strips again, leaving the System folder
    // itself. Both sides are made absolute the same way, and the file need not exist. Files in
    // subfolders of System do not match.
    return QFileInfo(path).absolutePath() == QFileInfo(programFolder + QStringLiteral("System/x")).absolutePath();
}

QString copyIntoPlace(const QString& source, const QString& target)
{
    const QFileInfo place(target);
    const QString folder = QDir::toNativeSeparators(place.absolutePath());
    // Tested first to give this case its own message. A folder of the same name counts as existing
    // too.
    if (place.exists())
        return QStringLiteral("Im Ordner „%1“ gibt es „%2“ schon; sie wird nicht ersetzt.").arg(folder, place.fileName());
    // mkpath() creates missing parent folders as well and succeeds when the folder is already
    // there. A folder created here stays behind if the copy then fails.
    if (!QDir().mkpath(place.absolutePath()))
        return QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(folder);
    // A QFile object rather than the static copy function, so that errorString() can give the
    // reason after a failure.
    QFile from(source);
    // QFile::copy never replaces an existing file.
    if (!from.copy(target))
        return QStringLiteral("Die Datei „%1“ kann nicht nach „%2“ kopiert werden: %3")
            .arg(QDir::toNativeSeparators(source), folder, from.errorString());
    return {};
}

} // namespace qenta::mail
