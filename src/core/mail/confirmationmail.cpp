/*
 * Builds the confirmation and reminder mails for entered dogs and sends them one after another. A
 * text template with tokens in braces is filled from an exam and one entry, then becomes both the
 * plain body and the HTML body, the latter with a payment QR code where one can be made. The send
 * loop takes finished jobs, passes each to the SMTP session and collects the outcome in a summary,
 * which the last functions turn into German text. Nothing is kept between calls except the
 * constant token list; progress and cancelling run through the caller's callbacks.
 */
#include "confirmationmail.h"

#include "smtpsender.h"

#include <QBuffer>
#include <QImage>
#include <QHash>

using namespace Qt::StringLiterals;

namespace qenta::mail {

namespace {

// Turns each run of whitespace, line breaks included, into one space and trims both ends. An empty
// part therefore leaves no stray space: an empty first name plus " Muster" gives "Muster".
QString oneLine(const QString& text)
{
    return QString(text).replace(u'\r', u' ').replace(u'\n', u' ').simplified();
}

// Only an exact capital "Y" counts; an empty or any other value means the handler has a name of
// its own.
bool handlerIsOwner(const ConfirmEntry& entry)
{
    return entry.addresses.handlerIsOwner == QLatin1String("Y");
}

} // namespace

QString confirmKindName(ConfirmKind kind)
{
    return kind == ConfirmKind::Confirmation ? u"Meldebestätigung"_s : u"Zahlungserinnerung"_s;
}

const QList<Placeholder>& placeholders()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The tokens must be spelled exactly like the keys in fillConfirmText: one that
    // is listed only here would stay in the mail as typed.
    static const QList<Placeholder> all{
        {u"{Hund}"_s, u"Name des Hundes"_s},
        {u"{ZB-Nr}"_s, u"ZB-Nr. des Hundes"_s},
        {u"{Startnummer}"_s, u"laufende Nummer der Meldung"_s},
        {u"{Eigentümer}"_s, u"Vor- und Nachname des Eigentümers"_s},
        {u"{Führer}"_s, u"Vor- und Nachname des Hundeführers"_s},
        {u"{Zahlung}"_s, u"„eingegangen am …“ oder „offen“"_s},
        {u"{Betrag}"_s, u"Meldegeld, wie in der Meldung eingetragen"_s},
        {u"{IBAN}"_s, u"IBAN der Meldestelle in Viererblöcken"_s},
        {u"{Kontoinhaber}"_s, u"Kontoinhaber (Meldestelle)"_s},
        {u"{Verwendungszweck}"_s, u"Verwendungszweck wie auf der Einladung"_s},
        {u"{Prüfung}"_s, u"Bezeichnung der Prüfung"_s},
        {u"{Art}"_s, u"Prüfungsart"_s},
        {u"{Ort}"_s, u"Prüfungsort"_s},
        {u"{Datum}"_s, u"Datum der Prüfung"_s},
        {u"{Uhrzeit}"_s, u"Uhrzeit"_s},
        {u"{Treffpunkt}"_s, u"Treffpunkt (Ort und Koordinaten)"_s},
    };
    return all;
}

// The result is still a template. Its tokens are replaced only by fillConfirmText, so a changed
// token needs a matching key there.
QString defaultConfirmText(ConfirmKind kind)
{
    if (kind == ConfirmKind::Confirmation)
        return u"Guten Tag {Eigentümer},\n\n"
               "hiermit bestätigen wir die Meldung Ihres Hundes {Hund} (ZB-Nr. {ZB-Nr}) zur {Art} "
               "„{Prüfung}“ am {Datum} um {Uhrzeit} in {Ort}. Ihr Hund hat die laufende Nummer "
               "{Startnummer}; Hundeführer ist {Führer}.\n\n"
               "Meldegeld: {Betrag}, Zahlung: {Zahlung}.\n"
               "Falls noch offen, überweisen Sie es bitte an {Kontoinhaber}, IBAN {IBAN}, "
               "Verwendungszweck „{Verwendungszweck}“ (oder mit dem GiroCode im Anhang).\n\n"
               "Treffpunkt: {Treffpunkt}\n\n"
               "Mit freundlichen Grüßen\n{Kontoinhaber}\nMeldestelle"_s;
    return u"Guten Tag {Eigentümer},\n\n"
           "für die Meldung Ihres Hundes {Hund} (ZB-Nr. {ZB-Nr}) zur {Art} „{Prüfung}“ am {Datum} in "
           "{Ort} ist das Meldegeld von {Betrag} bei uns noch nicht eingegangen.\n\n"
           "Bitte überweisen Sie es vor der Prüfung an {Kontoinhaber}, IBAN {IBAN}, "
           "Verwendungszweck „{Verwendungszweck}“ (oder mit dem GiroCode im Anhang). Sollte sich Ihre "
           "Zahlung mit dieser Nachricht überschnitten haben, betrachten Sie sie bitte als erledigt.\n\n"
           "Mit freundlichen Grüßen\n{Kontoinhaber}\nMeldestelle"_s;
}

// The date is looked at only for a paid entry, and one made of blanks counts as missing, which
// gives plain "eingegangen".
QString feeStatusText(const ConfirmEntry& entry)
{
    if (!entry.paid)
        return u"offen"_s;
    return entry.paidDate.trimmed().isEmpty() ? u"eingegangen"_s : u"eingegangen am "_s + entry.paidDate.trimmed();
}

// Existing spaces are removed before cutting, so input that is already grouped comes out the same.
// The last block may be shorter: "de12 34567" becomes "DE1234567" and then "DE12 3456 7".
QString ibanInBlocks(const QString& iban)
{
    QString compact = iban.toUpper();
    compact.remove(u' ');
    QStringList blocks;
    for (qsizetype pos = 0; pos < compact.size(); pos += 4)
        blocks << compact.mid(pos, 4);
    return blocks.join(u' ');
}

QString personName(const QString& firstName, const QString& name)
{
    return oneLine(firstName + u' ' + name);
}

// Coordinates appear only when both are filled in; a single one is dropped. With a place they
// stand in brackets behind it, without one they stand alone, and with neither the result is empty.
QString meetingPoint(const ConfirmExam& exam)
{
    const QString place = oneLine(exam.place);
    if (exam.latitude.trimmed().isEmpty() || exam.longitude.trimmed().isEmpty())
        return place;
    const QString where = exam.latitude.trimmed() + u", "_s + exam.longitude.trimmed();
    return place.isEmpty() ? where : place + u" ("_s + where + u')';
}

QString fillConfirmText(const QString& text, const ConfirmExam& exam, const ConfirmEntry& entry)
{
    const QString owner = personName(entry.ownerFirstName, entry.ownerName);
    // A handler marked as owner takes the owner's name even if the handler fields are filled. If
    // the separate handler name turns out empty, the table below falls back to the owner as well.
    const QString handler = handlerIsOwner(entry) ? owner : personName(entry.handlerFirstName, entry.handlerName);
    const QHash<QString, QString> values{
        {u"{Hund}"_s, entry.dog},
        {u"{ZB-Nr}"_s, entry.zbnr},
        {u"{Startnummer}"_s, entry.runningNumber},
        {u"{Eigentümer}"_s, owner},
        {u"{Führer}"_s, handler.isEmpty() ? owner : handler},
        {u"{Zahlung}"_s, feeStatusText(entry)},
        {u"{Betrag}"_s, entry.fee},
        {u"{IBAN}"_s, ibanInBlocks(exam.office.iban)},
        {u"{Kontoinhaber}"_s, personName(exam.office.officeFirstName, exam.office.officeName)},
        {u"{Verwendungszweck}"_s, payment::entryPaymentPurpose(exam.office, entry.dog, entry.zbnr)},
        {u"{Prüfung}"_s, exam.title},
        {u"{Art}"_s, exam.type},
        {u"{Ort}"_s, exam.place},
        {u"{Datum}"_s, exam.date},
        {u"{Uhrzeit}"_s, exam.time},
        {u"{Treffpunkt}"_s, meetingPoint(exam)},
    };
    // One pass from left to right: a value that itself holds "{...}" is never replaced again.
    QString out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'{', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
        // With no opening brace left, or none that is closed later, the rest is copied unchanged
        // and the loop ends.
        if (close < 0) {
            out += text.mid(pos);
            break;
        }
        const QString token = text.mid(open, close - open + 1);
        const auto it = values.constFind(token);
        out += text.mid(pos, open - pos);
        // An unknown token is not skipped as a whole: only its brace is written and the search
        // goes on right behind it. In "{x {Hund}" the first token read is "{x {Hund}", which has
        // no value; after the "{" is written, the next round still finds "{Hund}" and replaces it.
        if (it == values.cend()) {
            out += u'{';
            pos = open + 1;
            continue;
        }
        out += *it;
        pos = close + 1;
    }
    return out;
}

QString confirmSubject(ConfirmKind kind, const ConfirmExam& exam, const ConfirmEntry& entry)
{
    return confirmKindName(kind) + u' ' + exam.type + u' ' + exam.place + u' ' + exam.date + u": "_s + entry.dog;
}

// Addresses that differ only in case count as one; the first spelling and the original order are
// kept.
QStringList confirmRecipients(const ConfirmEntry& entry)
{
    QStringList unique;
    for (const QString& address : participantRecipients({entry.addresses}))
        if (!unique.contains(address, Qt::CaseInsensitive))
            unique << address;
    return unique;
}

// An onlyId of 0 means all entries. A reminder leaves out paid entries even when onlyId names one,
// so the result can be empty.
QList<ConfirmEntry> entriesToSend(ConfirmKind kind, const QList<ConfirmEntry>& entries, qint64 onlyId)
{
    QList<ConfirmEntry> chosen;
    for (const ConfirmEntry& entry : entries) {
        if (onlyId != 0 && entry.id != onlyId)
            continue;
        if (kind == ConfirmKind::Reminder && entry.paid)
            continue;
        chosen << entry;
    }
    return chosen;
}

// Uses the same purpose text as the {Verwendungszweck} token, so the QR code and the written text
// name the same purpose.
QByteArray entryGirocodePayload(const ConfirmExam& exam, const ConfirmEntry& entry)
{
    return payment::girocodePayload(exam.office, payment::entryPaymentPurpose(exam.office, entry.dog, entry.zbnr),
                                    payment::feeAmountCents(entry.fee));
}

OutgoingMail confirmMail(ConfirmKind kind, const ConfirmExam& exam, const ConfirmEntry& entry, const QString& text,
                         const QStringList& attachments, bool test)
{
    OutgoingMail mail;
    mail.subject = confirmSubject(kind, exam, entry);
    // A test mail gets no recipients here, so the caller has to set them; runConfirmations would
    // count it as skipped otherwise.
    if (test)
        mail.subject = u"Testmail ! "_s + mail.subject;
    else
        mail.hiddenRecipients = confirmRecipients(entry);
    mail.body = fillConfirmText(text, exam, entry);
    mail.attachments = attachments;
    const QImage code = payment::girocodeImage(entryGirocodePayload(exam, entry), 4);
    // Escaping has to come before the line breaks are inserted, or the <br> tags would themselves
    // be escaped and show up as text. CRLF is reduced to LF first so that one line end gives one
    // <br>.
    QString html = u"<html><body><p>"_s + mail.body.toHtmlEscaped().replace(u"\r\n"_s, u"\n"_s).replace(u"\n"_s, u"<br>\n"_s)
                   + u"</p>"_s;
    // With a null image the mail goes out without picture and caption; otherwise the HTML would
    // point to a picture that is not there.
    if (!code.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        code.save(&buffer, "PNG");
        // The id given here must equal the one behind "cid:" in the img tag below, since that is
        // how the mail program finds the embedded picture.
        mail.pictures << MailPicture{u"GiroCode.png"_s, png, QByteArrayLiteral("girocode@qenta")};
        html += u"<p>GiroCode für die Überweisung des Meldegeldes:<br>\n"
                "<img src=\"cid:girocode@qenta\" alt=\"GiroCode\"></p>"_s;
    }
    mail.htmlBody = html + u"</body></html>"_s;
    return mail;
}

// Jobs run in list order, and a failed one does not stop the rest. Both callbacks may be empty.
// goOn is asked before each job with the number of jobs already dealt with, skipped ones included;
// when it returns false, mails already sent stay in the summary. handled is called after success
// and failure alike, but not for a skipped job.
ConfirmRunSummary runConfirmations(SmtpSession& session, const QList<ConfirmJob>& jobs,
                                   const std::function<bool(int done)>& goOn,
                                   const std::function<void(int index, const SendResult& result)>& handled)
{
    ConfirmRunSummary summary;
    summary.total = int(jobs.size());
    for (int i = 0; i < jobs.size(); ++i) {
        if (goOn && !goOn(i)) {
            summary.cancelled = true;
            break;
        }
        const ConfirmJob& job = jobs.at(i);
        // An entry without a dog's name is listed by its id, for example "Meldung 17", so it can
        // still be found in the summary.
        const QString dog = job.entry.dog.isEmpty() ? u"Meldung %1"_s.arg(job.entry.id) : job.entry.dog;
        if (job.mail.hiddenRecipients.isEmpty()) {
            summary.skipped << dog;
            continue;
        }
        const SendResult result = session.send(job.mail);
        if (result.ok()) {
            summary.sent << dog;
            // A mail can be sent although the server refused some of its addresses. These are
            // listed separately, leaving out the sender's own address, and the job still counts as
            // sent.
            for (const QString& address : result.refusedRecipients)
                if (address != session.senderAddress())
                    summary.refused << dog + u": "_s + address;
        } else {
            summary.failed << dog + u": "_s + result.errorText;
        }
        if (handled)
            handled(i, result);
    }
    return summary;
}

QString confirmSendQuestion(int count)
{
    return count == 1 ? u"1 Mail senden?"_s : u"%1 Mails senden?"_s.arg(count);
}

QString confirmProgressText(int done, int total)
{
    return u"%1 von %2 gesendet"_s.arg(done).arg(total);
}

QString confirmSummaryText(const ConfirmRunSummary& summary)
{
    QStringList lines;
    // Sent, skipped and failed together are the jobs finished before the stop: 2 sent, 1 skipped
    // and 1 failed of 10 give "Abgebrochen nach 4 von 10 Meldungen." Refused addresses are not
    // added, as they belong to mails already counted as sent.
    if (summary.cancelled)
        lines << u"Abgebrochen nach %1 von %2 Meldungen."_s.arg(summary.sent.size() + summary.skipped.size()
                                                               + summary.failed.size())
                     .arg(summary.total);
    lines << u"Gesendet: %1"_s.arg(summary.sent.size());
    if (!summary.skipped.isEmpty())
        lines << u"Übersprungen (keine Mailadresse): %1 (%2)"_s.arg(summary.skipped.size())
                     .arg(summary.skipped.join(u", "_s));
    if (!summary.failed.isEmpty())
        lines << u"Fehlgeschlagen: %1"_s.arg(summary.failed.size());
    if (!summary.refused.isEmpty())
        lines << u"Vom Server abgelehnte Adressen: %1"_s.arg(summary.refused.size());
    return lines.join(u'\n');
}

// Empty when nothing failed and no address was refused. Skipped dogs are left out because
// confirmSummaryText already names them.
QString confirmSummaryDetails(const ConfirmRunSummary& summary)
{
    QStringList lines;
    for (const QString& failure : summary.failed)
        lines << u"Fehlgeschlagen – "_s + failure;
    for (const QString& refused : summary.refused)
        lines << u"Abgelehnt – "_s + refused;
    return lines.join(u'\n');
}

} // namespace qenta::mail
