#pragma once

#include "mailaccount.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace qenta::mail {

// Time limits of one send. connectSeconds covers everything up to the logged-in session (TCP,
// TLS handshake, greeting, EHLO, STARTTLS, AUTH): a server that accepts and never answers ends
// the attempt there. After that every reply must come within responseSeconds, and an upload
// that stalls below 1 byte/s ends after lowSpeedSeconds.
struct SmtpLimits
{
    long connectSeconds = 20;
    long responseSeconds = 30;
    long lowSpeedSeconds = 30;
    long totalSeconds = 600;
};

struct SendResult
{
    enum class Status {
        Sent,
        InvalidPort, // the port text is no whole number: nothing was tried at all
        Failed,
    };
    Status status = Status::Failed;
    QString errorText; // German; the server's reply or the connection/TLS error where there is one
    // Sent: the envelope addresses the server refused, in the order they were sent; everyone else
    // got the message.
    QStringList refusedRecipients;

    bool ok() const { return status == Status::Sent; }
};

// Where and how to connect: the port text as a whole number (1..65535, blanks around it
// allowed), implicit TLS for the exact text "465" and STARTTLS, required, for every other port.
struct SmtpEndpoint
{
    QString host;
    int port = 0;
    bool implicitTls = false;
};

// Whether an address can go into SMTP commands and headers verbatim: not blank, and no line
// breaks, controls, blanks or angle brackets.
bool isUsableAddress(const QString& address);

// nullopt when the port text is not a whole number: the send must not even start then.
std::optional<SmtpEndpoint> endpointFor(const MailAccount& account);

// German error report for a port text that is not a whole number.
QString invalidPortText(const QString& portText);

// The one send procedure. Builds the message (attachments are read before connecting), connects
// with TLS required on every port ("465" implicit TLS, any other port STARTTLS), authenticates
// with AUTH LOGIN when the user name is not empty (PLAIN only where LOGIN is not offered), sends
// RCPT TO for the sender and then every hidden recipient, and always closes the connection.
// A recipient the server refuses does not stop the others: the message goes to every accepted
// one, and the refused ones are listed in the result. When every hidden recipient (or, without
// any, the sender) is refused, nothing is sent and the send fails.
SendResult sendMail(const MailAccount& account, const OutgoingMail& mail, const SmtpLimits& limits = {});

// The same to an endpoint already decided (tests reach loopback peers on free ports this way).
SendResult sendMailTo(const SmtpEndpoint& endpoint, const MailAccount& account, const OutgoingMail& mail,
                      const SmtpLimits& limits = {});

// Many messages through one connection where the server allows it: the same checks, envelope
// and error texts as sendMail, but the connection (TLS and login included) stays open between the
// messages and is used again; a connection the server or a failure closed is made anew on the
// next send. The destructor sends QUIT. One session belongs to one thread at a time.
class SmtpSession final
{
public:
    SmtpSession(const SmtpEndpoint& endpoint, const MailAccount& account, const SmtpLimits& limits = {});
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    SendResult send(const OutgoingMail& mail);
    // Connections made so far (1 for a whole run on a server that keeps the connection).
    long connectionsMade() const { return m_connections; }
    QString senderAddress() const { return m_account.sender; }

private:
    struct Handle;
    SmtpEndpoint m_endpoint;
    MailAccount m_account;
    SmtpLimits m_limits;
    std::unique_ptr<Handle> m_handle;
    const char* m_mechanism = "AUTH=LOGIN";
    long m_connections = 0;
    bool m_loggedIn = false; // a login succeeded on this session's connection
};

} // namespace qenta::mail
