#pragma once

#include "exam/examrules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qenta::mail {

// Rules of the two invitation mails of an exam: to its participants and to its judge group.
// Plain functions, no state; the main window's mail pages feed them from the exam record.

// "Einladung " + type + " in " + place + " am " + date, each value exactly as stored.
QString participantSubject(const QString& type, const QString& place, const QString& date);
// "Testmail ! " + the participants' subject
QString participantTestSubject(const QString& type, const QString& place, const QString& date);
// "Einladung Richter " + type + " in " + place + " am " + date
QString judgeGroupSubject(const QString& type, const QString& place, const QString& date);
// "Testmail ! " + the judge group's subject
QString judgeGroupTestSubject(const QString& type, const QString& place, const QString& date);

// Attachments of the participants' mail, in order: the invitation PDF, "System/ZSO.pdf" when zso
// is ticked, "System/FCI_339.pdf" when fci is ticked, then extraFile when it is not empty.
// programFolder ends with "/"; stem is the exam file stem.
QStringList participantAttachments(const QString& programFolder, const QString& stem, bool zso, bool fci,
                                   const QString& extraFile);

// The attachment choices of the judge group page (check boxes and the extra file).
struct JudgeGroupChoices
{
    bool zso = false;        // rmailzpo: "System/ZSO.pdf"
    bool fci = false;        // rmailfci: "System/FCI_339.pdf"
    bool regulation = false; // rmailpo: the regulation file of the exam type
    bool notes = false;      // rmailpl: "System/Merkblatt_PL.pdf"
    QString extraFile;       // any path; empty: none
};

// "System/VStPO.pdf" for "VStP", "System/LZ-SJG.pdf" for "SJG", "System/PO.pdf" for every other
// type and for none; with the program folder in front.
QString regulationFile(const QString& programFolder, const QString& type);
// "System/" + type + "_A4_zum_falten.pdf" for JP, BP, GP and ZP (any text occurring within
// "JPBPGPZP", the empty one excepted); empty for every other type.
QString scoreTableFile(const QString& programFolder, const QString& type);

// Attachments of the judge group mail, in order: invitation PDF, overview PDF, ZSO, FCI, notes for
// the exam management, regulation file, score table file, "System/Reisekostenabrechnung.pdf",
// extra file.
QStringList judgeGroupAttachments(const QString& programFolder, const QString& type, const QString& stem,
                                  const JudgeGroupChoices& choices);

// The three columns of one entry that decide who gets the participants' mail, as stored.
struct EntryAddresses
{
    QString handlerIsOwner; // wieeigentuemer: "Y" when the handler is the owner
    QString handlerEmail;   // femail
    QString ownerEmail;     // bemail
};

// Hidden recipients of the participants' mail, entry by entry in the order given: the owner's
// address when not empty, then the handler's when not empty and the handler is not marked as the
// owner (anything but "Y"). Addresses as stored: no trimming, no check, duplicates kept.
QStringList participantRecipients(const QList<EntryAddresses>& entries);

// The address of a recipient text: the characters after its first "(" up to the one before its
// first ")". Empty when there is no ")" or the first ")" comes before the first "("; a text with
// a ")" but no "(" gives the characters before that ")".
QString addressFromText(const QString& text);

// Hidden recipients of the judge group mail. choice is the text of the recipient box, members the
// people of its list (the items after "alle"). "alle" (exactly) gives every member's address in
// list order; a text equal to a member's item gives the address that item was made from; any
// other text gives addressFromText(choice), which may be empty (the send then fails).
QStringList judgeGroupRecipients(const QString& choice, const QList<exam::GroupMember>& members);

// Addresses of a mailing split by the program's e-mail check (checks::isValidEmail) and by what
// an SMTP command can carry (isUsableAddress): the valid ones in order with duplicates kept, the
// invalid ones in order, each once.
struct RecipientSplit
{
    QStringList valid;
    QStringList invalid;
};
RecipientSplit splitRecipients(const QStringList& addresses);

// "Diese Adressen sind ungültig und werden ausgelassen: „a“, „b“. Trotzdem an die übrigen senden?"
QString invalidRecipientsQuestion(const QStringList& invalid);

// Informative line of the send question: how many addresses the mail goes to (each counted once,
// whatever its letter case), and that they are hidden from each other; none: only the sender's.
QString recipientCountText(const QStringList& addresses);

// Added to the success message when the server refused some recipients (each named once, in
// order); empty when none.
QString refusedRecipientsNote(const QStringList& refused);

// One attachment of a mail as the page lists it before sending: the file name, and whether the
// file is there (a missing one fails the send).
struct AttachmentState
{
    QString path;
    QString name;
    bool found = false;
};
QList<AttachmentState> attachmentStates(const QStringList& paths);

// The line of one attachment in the list: its name, with " – fehlt" when it is missing.
QString attachmentLine(const AttachmentState& attachment);

// Said before a mail is sent when one of its files is missing: the file, and the folder it belongs in.
QString missingAttachmentText(const AttachmentState& attachment);
// Whether a missing attachment is one of the program's documents in "System/" (the club adds those
// itself), which the user may fetch into its place from anywhere.
bool isProgramDocument(const QString& programFolder, const QString& path);
// Copies source to target, a missing attachment in its place, creating its folder. An existing
// target is never replaced. Returns the German reason when it fails, else an empty text.
QString copyIntoPlace(const QString& source, const QString& target);

} // namespace qenta::mail
