#pragma once

#include "mail/mailaccount.h"

class QWidget;

namespace qenta::ui {

// The send procedure as the windows run it: synchronously on the UI thread with the wait cursor
// and the window blocked, then the outcome in a message box. successText is shown on success;
// on failure failureText with the cause (the server's reply, the connection or TLS error, the
// unreadable attachment with its path) in the box's details, or, when appendErrorText is set (the
// settings window's "Fehler beim Mailversand. Fehler : "), with the cause appended to the text.
// The password never appears in either. A port text that is no whole number is reported with its
// own error text and nothing is sent. Recipients the server refused are named below the success
// text (the others got the message). Returns whether the message was sent.
bool sendWithFeedback(QWidget* parent, const mail::MailAccount& account, const mail::OutgoingMail& mail,
                      const QString& successText, const QString& failureText, bool appendErrorText = false);

} // namespace qenta::ui
