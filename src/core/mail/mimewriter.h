#pragma once

#include "mailaccount.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace qenta::mail {

// The wire form of one message: CRLF lines, headers within 78 characters where they can be
// folded, non-ASCII header text as RFC 2047 UTF-8 B-words. Attachments are read here, so a
// file that cannot be read fails before any connection is made (throws qenta::Error).
QByteArray buildMessage(const MailAccount& account, const OutgoingMail& mail,
                        const QDateTime& now = QDateTime::currentDateTime());

// True when the body holds nothing but blanks, tabs and line breaks: no text part then.
bool isBlankBody(const QString& body);

// Building blocks, kept public for the tests.
QList<QByteArray> encodedWords(const QString& text);               // split on UTF-8 character boundaries
QByteArray foldHeader(const QByteArray& name, const QList<QByteArray>& tokens); // "Name: a b\r\n c\r\n"
QByteArray quotedPrintable(const QString& text);                    // any line breaks -> CRLF
QByteArray base64Lines(const QByteArray& data);                     // 76 characters a line
QByteArray dateHeaderValue(const QDateTime& local);                 // "Tue, 16 Dec 2025 09:05:00 +0100"
QString asciiFileName(const QString& name);                         // fallback for filename=

} // namespace qenta::mail
