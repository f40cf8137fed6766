#pragma once

#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>

namespace qenta::mail {

// The six SMTP values. The port is kept as text: its exact text selects the TLS mode.
struct MailAccount
{
    QString server;
    QString port;
    QString user;     // empty: no authentication
    QString password;
    QString sender;   // From, To and envelope sender
    QString senderName;
};

// A picture made by the program (the payment code of one entry): attached under its file name
// and, with an HTML text, shown in it where the HTML names "cid:" + contentId.
struct MailPicture
{
    QString fileName;  // "Zahlung.png"
    QByteArray png;
    QByteArray contentId; // ASCII, without angle brackets
};

// One message as the callers describe it; the MIME form is made by the mime writer.
struct OutgoingMail
{
    QStringList hiddenRecipients; // envelope only, in order, duplicates kept
    QString subject;
    QString body;                 // any line breaks; sent as CRLF lines
    QStringList attachments;      // full paths, in order
    bool withXMailer = false;     // "'QENTA SMTP Client'" (the settings window's test mail)
    QString htmlBody = {};        // not empty: sent beside body as its HTML form
    QList<MailPicture> pictures = {}; // after the text, before the attachments
};

// The main window's account: the six values of the settings record.
MailAccount accountFromSettings();

inline constexpr auto xMailerText = "'QENTA SMTP Client'";

} // namespace qenta::mail
