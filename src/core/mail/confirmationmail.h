#pragma once

#include "invitationmail.h"
#include "mailaccount.h"
#include "payment/girocode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qenta::mail {

// Rules of the mails to each entry of an exam, one mail per entry: the confirmation of the entry
// ("Meldebestätigung") and the reminder of an open fee ("Zahlungserinnerung"). Plain functions;
// the page "Meldebestätigung" feeds them from the exam record and the entries.

enum class ConfirmKind { Confirmation, Reminder };

// "Meldebestätigung" / "Zahlungserinnerung": the names in the page's choice and in the subject.
QString confirmKindName(ConfirmKind kind);

// What the mail of one entry says about the exam.
struct ConfirmExam
{
    QString title;        // pruefung
    QString type;         // pruefungart
    QString place;        // port
    QString date;         // datum
    QString time;         // puhrzeit
    QString latitude;     // platitude
    QString longitude;    // plongitude
    payment::GirocodeInput office; // registration office and the parts of the payment purpose
};

// One entry as the mail needs it, the columns as stored.
struct ConfirmEntry
{
    qint64 id = 0;
    QString dog;            // name
    QString zbnr;           // zbnr
    QString runningNumber;  // reihenfolge
    QString ownerFirstName; // bvorname
    QString ownerName;      // bname
    QString handlerFirstName; // fvorname
    QString handlerName;    // fname
    EntryAddresses addresses;
    bool paid = false;      // zahlung "Y"
    QString paidDate;       // betragdatum
    QString fee;            // preis
};

// A placeholder of the texts: what the user inserts ("{Hund}") and what the list says of it.
struct Placeholder
{
    QString token;
    QString description;
};
// Every placeholder in the order the page lists them.
const QList<Placeholder>& placeholders();

// The default text of each kind (German, with placeholders).
QString defaultConfirmText(ConfirmKind kind);

// "eingegangen am 12.03.2027" (the paid date as stored; without one "eingegangen") or "offen".
QString feeStatusText(const ConfirmEntry& entry);
// The IBAN in blocks of four ("DE89 3704 0044 0532 0130 00"), as written without blanks, upper case.
QString ibanInBlocks(const QString& iban);
// "Vorname Name", either part may be missing.
QString personName(const QString& firstName, const QString& name);
// The meeting point: the place as stored, with the coordinates in brackets when both are given.
QString meetingPoint(const ConfirmExam& exam);

// The text with every placeholder replaced by the entry's and the exam's value; unknown
// "{...}" stay as written. The handler is the owner when the entry says so.
QString fillConfirmText(const QString& text, const ConfirmExam& exam, const ConfirmEntry& entry);

// "Meldebestätigung <Art> <Ort> <Datum>: <Hund>" / "Zahlungserinnerung <Art> <Ort> <Datum>: <Hund>",
// the values as stored.
QString confirmSubject(ConfirmKind kind, const ConfirmExam& exam, const ConfirmEntry& entry);

// Recipients of one entry's mail: the rules of the participants' mail for that entry alone (the
// owner, then the handler when marked as someone else; empty addresses left out), each address
// once.
QStringList confirmRecipients(const ConfirmEntry& entry);

// The entries a run goes to: all for the confirmation, the unpaid ones for the reminder; with
// onlyId set, that entry alone (when it is of the kind's choice).
QList<ConfirmEntry> entriesToSend(ConfirmKind kind, const QList<ConfirmEntry>& entries, qint64 onlyId = 0);

// The payment code of one entry: purpose with dog and ZB-Nr., amount from the fee text. Empty
// when the office has no valid IBAN.
QByteArray entryGirocodePayload(const ConfirmExam& exam, const ConfirmEntry& entry);

// The mail of one entry: the subject, the filled text, as HTML too with the entry's payment code
// shown in it, the code as a picture "GiroCode.png" (when the office has a valid IBAN), the given
// attachments; recipients as confirmRecipients(). test: to the sender alone, the subject after
// "Testmail ! ".
OutgoingMail confirmMail(ConfirmKind kind, const ConfirmExam& exam, const ConfirmEntry& entry, const QString& text,
                         const QStringList& attachments, bool test = false);

// "24 Mails senden?"
QString confirmSendQuestion(int count);
// "12 von 24 gesendet"
QString confirmProgressText(int done, int total);

// The outcome of one run, entry by entry.
struct ConfirmRunSummary
{
    int total = 0;                 // entries the run was to go to
    QStringList sent;              // dog names
    QStringList skipped;           // no address
    QStringList failed;            // "dog: reason"
    QStringList refused;           // "dog: address" refused while others got the mail
    bool cancelled = false;
};
// The summary's text: how many sent, skipped (named), failed; a cancelled run says how far it came.
QString confirmSummaryText(const ConfirmRunSummary& summary);
// The details: the failures with the server's reason, the refused addresses.
QString confirmSummaryDetails(const ConfirmRunSummary& summary);

class SmtpSession;
struct SendResult;

// One run: the mails in order through one session. A mail without recipients is skipped (listed,
// not failed); a failed one is listed with the server's reason and the run goes on. Before each
// mail goOn(done) is asked (done: mails handled so far); false ends the run there (cancelled).
// After each mail handled(index, result) is called (skipped ones: not). Returns the summary.
struct ConfirmJob
{
    ConfirmEntry entry;
    OutgoingMail mail;
};
ConfirmRunSummary runConfirmations(SmtpSession& session, const QList<ConfirmJob>& jobs,
                                   const std::function<bool(int done)>& goOn,
                                   const std::function<void(int index, const SendResult& result)>& handled);

} // namespace qenta::mail
