#include "smtpsender.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "curlapi.h"
#include "mimewriter.h"

#include <QFile>

#include <memory>
#include <mutex>

namespace qenta::mail {

namespace {

using Status = SendResult::Status;

SendResult failure(const QString& text)
{
    return {Status::Failed, text, {}};
}

// Whole number 1..65535, blanks around it allowed; the TLS mode still goes by the exact text.
int parsePort(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    for (QChar c : trimmed)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const int port = trimmed.toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

QByteArray readFile(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// What the server said, collected from curl's protocol trace. Only server replies and the verbs
// of our own commands are kept: AUTH continuation lines carry the credentials.
struct Trace
{
    QByteArray lastReply;
    QByteArray lastCommand;
    QByteArray errorReply;   // the last 4xx/5xx reply and the command it answered
    QByteArray errorCommand;
    QByteArray authLine; // "AUTH PLAIN LOGIN" from the last EHLO answer
    bool authSucceeded = false;
    bool greeted = false; // EHLO/HELO went out: a new connection, not one kept from an earlier message
    bool noMechanism = false;
    // RCPT TO commands in the order sent (index 0 is the sender), and the final reply to each.
    int rcptSent = 0;
    QList<int> refusedRcpts;
    int acceptedRcpts = 0;
    bool acceptedHidden = false; // a recipient after the sender was accepted
};

int onTrace(CURL*, curl_infotype type, char* data, size_t size, void* userp)
{
    auto* trace = static_cast<Trace*>(userp);
    const QByteArray chunk(data, qsizetype(size));
    switch (type) {
    case CURLINFO_HEADER_IN:
        for (const QByteArray& raw : chunk.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.size() < 3)
                continue;
            trace->lastReply = line;
            if (line.at(0) == '4' || line.at(0) == '5') {
                trace->errorReply = line;
                trace->errorCommand = trace->lastCommand;
            }
            // The last line of the reply to a RCPT TO decides about that recipient.
            const bool lastLine = line.size() == 3 || line.at(3) == ' ';
            if (lastLine && trace->lastCommand.toUpper().startsWith("RCPT TO:")) {
                if (line.at(0) == '2') {
                    ++trace->acceptedRcpts;
                    trace->acceptedHidden = trace->acceptedHidden || trace->rcptSent > 1;
                } else {
                    trace->refusedRcpts << trace->rcptSent - 1;
                }
            }
            if (line.startsWith("235"))
                trace->authSucceeded = true;
            if (line.size() > 9 && line.startsWith("250") && line.mid(4, 5).toUpper() == "AUTH ")
                trace->authLine = line.mid(4).toUpper();
        }
        break;
    case CURLINFO_HEADER_OUT: {
        const QByteArray line = chunk.trimmed();
        const QByteArray upper = line.toUpper();
        if (upper.startsWith("RCPT TO:"))
            ++trace->rcptSent;
        if (upper.startsWith("EHLO") || upper.startsWith("HELO"))
            trace->greeted = true;
        if (upper.startsWith("MAIL FROM:") || upper.startsWith("RCPT TO:"))
            trace->lastCommand = line;
        else if (upper.startsWith("AUTH ") || upper.startsWith("EHLO") || upper.startsWith("HELO")
                 || upper == "STARTTLS" || upper == "DATA" || upper == "QUIT")
            trace->lastCommand = upper.left(upper.indexOf(' ') < 0 ? upper.size() : upper.indexOf(' '));
        break;
    }
    case CURLINFO_TEXT:
        if (chunk.contains("No known authentication mechanisms supported"))
            trace->noMechanism = true;
        break;
    default:
        break;
    }
    return 0;
}

struct Upload
{
    const QByteArray* data = nullptr;
    qsizetype pos = 0;
    const Trace* trace = nullptr;
    bool authRequired = false;
    bool refused = false;
    bool hasHidden = false;   // recipients besides the sender
    bool noneAccepted = false; // every hidden recipient was refused: stopped before any byte
    bool loggedInBefore = false; // a kept connection whose login succeeded with an earlier message
};

size_t onRead(char* buffer, size_t size, size_t count, void* userp)
{
    auto* upload = static_cast<Upload*>(userp);
    // Should curl ever go on without AUTH (server offers none), a user name still requires a
    // successful login: caught here before any byte of the message leaves.
    const bool keptLogin = upload->loggedInBefore && !upload->trace->greeted;
    if (upload->authRequired && !upload->trace->authSucceeded && !keptLogin) {
        upload->refused = true;
        return CURL_READFUNC_ABORT;
    }
    // curl goes on to DATA while any RCPT was accepted; the sender's own copy alone is no mailing.
    if (upload->hasHidden && !upload->trace->acceptedHidden) {
        upload->noneAccepted = true;
        return CURL_READFUNC_ABORT;
    }
    const qsizetype n = std::min(qsizetype(size * count), upload->data->size() - upload->pos);
    memcpy(buffer, upload->data->constData() + upload->pos, size_t(n));
    upload->pos += n;
    return size_t(n);
}

// The library's functions; loaded by prepare(), which every send runs first.
const CurlApi& lib()
{
    return *curlApi();
}

struct CurlDeleter
{
    void operator()(CURL* c) const { lib().curl_easy_cleanup(c); }
    void operator()(CURLU* u) const { lib().curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { lib().curl_slist_free_all(l); }
};

QString serverText(const QByteArray& reply)
{
    return QStringLiteral(" Antwort des Servers: ") + QString::fromUtf8(reply);
}

// The addresses of the refused RCPT commands, in the order sent.
QStringList refusedAddresses(const Trace& trace, const QStringList& recipients)
{
    QStringList addresses;
    for (int index : trace.refusedRcpts)
        if (index >= 0 && index < recipients.size())
            addresses << recipients.at(index);
    return addresses;
}

QString describe(CURLcode code, const Trace& trace, const Upload& upload, const char* errorBuffer,
                 const SmtpEndpoint& endpoint, const QStringList& recipients)
{
    const QString where = QStringLiteral("%1:%2").arg(endpoint.host).arg(endpoint.port);
    const QString detail = QString::fromUtf8(*errorBuffer ? errorBuffer : lib().curl_easy_strerror(code));
    const bool everyoneRefused = upload.noneAccepted
                                 || (code == CURLE_SEND_ERROR && trace.rcptSent > 0
                                     && trace.refusedRcpts.size() == trace.rcptSent);
    const QStringList refused = refusedAddresses(trace, recipients);
    if (everyoneRefused && refused.size() > 1)
        return QStringLiteral("Der Mail-Server hat alle Empfängeradressen abgelehnt (<%1>); es wurde nichts gesendet.")
                   .arg(refused.join(QStringLiteral(">, <")))
               + serverText(trace.errorReply);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Der Mail-Server \"%1\" wurde nicht gefunden.").arg(endpoint.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Keine Verbindung zum Mail-Server %1 möglich (%2).").arg(where, detail);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Der Mail-Server %1 hat nicht rechtzeitig geantwortet (%2).").arg(where, detail);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Das Zertifikat des Mail-Servers ist nicht vertrauenswürdig oder gehört nicht "
                              "zu \"%1\" (%2).")
            .arg(endpoint.host, detail);
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("Der Mail-Server %1 bietet keine verschlüsselte Verbindung (STARTTLS) an; "
                              "es wurde nichts gesendet.")
            .arg(where);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
        return QStringLiteral("Die TLS-Verbindung zum Mail-Server %1 ist fehlgeschlagen (%2).").arg(where, detail);
    case CURLE_LOGIN_DENIED:
        if (trace.noMechanism)
            return QStringLiteral("Der Mail-Server bietet kein passendes Anmeldeverfahren (LOGIN oder PLAIN) an.");
        return QStringLiteral("Die Anmeldung am Mail-Server ist fehlgeschlagen.")
               + (trace.errorReply.isEmpty() ? QString() : serverText(trace.errorReply));
    case CURLE_ABORTED_BY_CALLBACK:
        if (upload.refused)
            return QStringLiteral("Der Mail-Server hat keine Anmeldung angeboten; die Nachricht wurde nicht gesendet.");
        break;
    default:
        break;
    }
    if (!trace.errorReply.isEmpty()) {
        const QByteArray command = trace.errorCommand.toUpper();
        QString what = QStringLiteral("Der Mail-Server hat den Auftrag abgelehnt.");
        // "<address>" without the parameters that follow it (SIZE=...)
        const QString address = QString::fromUtf8(trace.errorCommand.mid(trace.errorCommand.indexOf(':') + 1))
                                    .section(QLatin1Char('>'), 0, 0)
                                    .trimmed()
                                + QLatin1Char('>');
        if (command.startsWith("RCPT TO:"))
            what = QStringLiteral("Der Mail-Server hat die Empfängeradresse %1 abgelehnt.").arg(address);
        else if (command.startsWith("MAIL FROM:"))
            what = QStringLiteral("Der Mail-Server hat die Absenderadresse %1 abgelehnt.").arg(address);
        else if (command == "DATA")
            what = QStringLiteral("Der Mail-Server hat die Nachricht abgelehnt.");
        return what + serverText(trace.errorReply);
    }
    if (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING)
        return QStringLiteral("Die Verbindung zum Mail-Server %1 wurde unterbrochen (%2).").arg(where, detail);
    return QStringLiteral("Fehler beim Senden an den Mail-Server %1 (%2).").arg(where, detail);
}

// System roots plus the deployment's extra CA file. CURLOPT_CAINFO would replace the bundle, so
// both go in as one blob.
bool trustBundle(CURL* curl, QByteArray* bundle, QString* error)
{
    const QString extra = app::deployment().extraCaFile;
    if (extra.isEmpty())
        return true;
    bool ok = false;
    const QByteArray extraPem = readFile(extra, &ok);
    if (!ok) {
        *error = QStringLiteral("Die Zertifikatsdatei \"%1\" kann nicht gelesen werden.").arg(extra);
        return false;
    }
    char* systemPath = nullptr;
    QByteArray systemPem;
    if (lib().curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemPath) == CURLE_OK && systemPath)
        systemPem = readFile(QString::fromLocal8Bit(systemPath), &ok);
    *bundle = systemPem + "\n" + extraPem;
    return true;
}

// One message on the handle: a handle of its own (closed right after the message) or, with keep
// set, one that keeps the connection open for the next message of a run.
SendResult attempt(const SmtpEndpoint& endpoint, const MailAccount& account, const QByteArray& message,
                   const QStringList& recipients, const SmtpLimits& limits, const char* mechanism,
                   Trace* trace, CURL* kept = nullptr, long* connects = nullptr, bool loggedInBefore = false)
{
    std::unique_ptr<CURL, CurlDeleter> own(kept ? nullptr : lib().curl_easy_init());
    std::unique_ptr<CURLU, CurlDeleter> url(lib().curl_url());
    if ((!kept && !own) || !url)
        return failure(QStringLiteral("Die Mail-Bibliothek konnte nicht gestartet werden."));
    if (kept)
        lib().curl_easy_reset(kept); // options only: the open connection stays in the handle
    CURL* const handle = kept ? kept : own.get();

    lib().curl_url_set(url.get(), CURLUPART_SCHEME, endpoint.implicitTls ? "smtps" : "smtp", 0);
    if (lib().curl_url_set(url.get(), CURLUPART_HOST, endpoint.host.toUtf8().constData(), 0) != CURLUE_OK)
        return failure(QStringLiteral("Der Mail-Server \"%1\" ist kein gültiger Servername.").arg(endpoint.host));
    lib().curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(endpoint.port).constData(), 0);

    QByteArray bundle;
    QString bundleError;
    if (!trustBundle(handle, &bundle, &bundleError))
        return failure(bundleError);

    curl_slist* list = nullptr;
    for (const QString& r : recipients) {
        curl_slist* next = lib().curl_slist_append(list, ('<' + r.toUtf8() + '>').constData());
        if (!next) {
            lib().curl_slist_free_all(list);
            return failure(QStringLiteral("Zu wenig Speicher für die Empfängerliste."));
        }
        list = next;
    }
    std::unique_ptr<curl_slist, CurlDeleter> rcpt(list);
    const QByteArray from = '<' + account.sender.toUtf8() + '>';
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();

    Upload upload{&message, 0, trace, !account.user.isEmpty(), false, recipients.size() > 1, false, loggedInBefore};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = handle;
    lib().curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    lib().curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    lib().curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    lib().curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    lib().curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib().curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!bundle.isEmpty()) {
        curl_blob blob{bundle.data(), size_t(bundle.size()), CURL_BLOB_COPY};
        lib().curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
#ifdef Q_OS_WIN
    lib().curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA));
#endif
    if (!account.user.isEmpty()) {
        lib().curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        lib().curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        lib().curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, mechanism);
    }
    lib().curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    lib().curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // Go on past refused recipients (curl before 8.2 spells the option with three L); the refused ones
    // are read from the replies (onTrace), and onRead stops when no hidden recipient is left.
#if LIBCURL_VERSION_NUM >= 0x080200
    lib().curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
    lib().curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
    lib().curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    lib().curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
    lib().curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    lib().curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    lib().curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    lib().curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.responseSeconds);
    lib().curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib().curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    lib().curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.totalSeconds);
    if (!kept)
        lib().curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L); // QUIT and close right after the message
    lib().curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib().curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    lib().curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds onTrace only; nothing is printed or kept
    lib().curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onTrace);
    lib().curl_easy_setopt(c, CURLOPT_DEBUGDATA, trace);

    const CURLcode code = lib().curl_easy_perform(c);
    long made = 0;
    if (connects && lib().curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &made) == CURLE_OK)
        *connects += made;
    if (code == CURLE_OK)
        return {Status::Sent, {}, refusedAddresses(*trace, recipients)};
    return failure(describe(code, *trace, upload, errorBuffer, endpoint, recipients));
}

} // namespace

std::optional<SmtpEndpoint> endpointFor(const MailAccount& account)
{
    const int port = parsePort(account.port);
    if (port == 0)
        return std::nullopt;
    return SmtpEndpoint{account.server, port, account.port == QLatin1String("465")};
}

QString invalidPortText(const QString& portText)
{
    return QStringLiteral("Der Mail-Port \"%1\" ist keine gültige Zahl. Es wurde nichts gesendet.").arg(portText);
}

bool isUsableAddress(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    for (QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

SendResult sendMail(const MailAccount& account, const OutgoingMail& mail, const SmtpLimits& limits)
{
    const std::optional<SmtpEndpoint> endpoint = endpointFor(account);
    if (!endpoint)
        return {Status::InvalidPort, invalidPortText(account.port), {}};
    return sendMailTo(*endpoint, account, mail, limits);
}

namespace {

// What every send checks before it builds the message: server, sender and recipients usable.
// Fills the envelope (the sender first) and the message; returns the failure otherwise.
std::optional<SendResult> prepare(const SmtpEndpoint& endpoint, const MailAccount& account, const OutgoingMail& mail,
                                  QStringList* recipients, QByteArray* message)
{
    if (endpoint.host.trimmed().isEmpty())
        return failure(QStringLiteral("Es ist kein Mail-Server eingetragen."));
    if (!isUsableAddress(account.sender))
        return failure(QStringLiteral("Die Absenderadresse \"%1\" ist nicht verwendbar.").arg(account.sender));
    *recipients = QStringList{account.sender};
    for (const QString& r : mail.hiddenRecipients) {
        if (!isUsableAddress(r))
            return failure(QStringLiteral("Die Empfängeradresse \"%1\" ist nicht verwendbar; "
                                          "es wurde nichts gesendet.")
                               .arg(r));
        *recipients << r;
    }
    try {
        *message = buildMessage(account, mail);
    } catch (const Error& e) {
        return failure(e.text());
    }
    QString missing;
    const CurlApi* api = curlApi(&missing);
    if (!api)
        return failure(QStringLiteral("Die Mail-Bibliothek konnte nicht geladen werden (%1).").arg(missing));
    static std::once_flag init;
    std::call_once(init, [api] { api->curl_global_init(CURL_GLOBAL_DEFAULT); });
    return std::nullopt;
}

} // namespace

struct SmtpSession::Handle
{
    std::unique_ptr<CURL, CurlDeleter> curl;
};

SmtpSession::SmtpSession(const SmtpEndpoint& endpoint, const MailAccount& account, const SmtpLimits& limits)
    : m_endpoint(endpoint)
    , m_account(account)
    , m_limits(limits)
    , m_handle(std::make_unique<Handle>())
{
}

SmtpSession::~SmtpSession() = default; // cleaning up the handle sends QUIT on an open connection

SendResult SmtpSession::send(const OutgoingMail& mail)
{
    QStringList recipients;
    QByteArray message;
    if (std::optional<SendResult> refused = prepare(m_endpoint, m_account, mail, &recipients, &message))
        return *refused;
    if (!m_handle->curl)
        m_handle->curl.reset(lib().curl_easy_init());
    if (!m_handle->curl)
        return failure(QStringLiteral("Die Mail-Bibliothek konnte nicht gestartet werden."));
    Trace trace;
    SendResult result = attempt(m_endpoint, m_account, message, recipients, m_limits, m_mechanism,
                                &trace, m_handle->curl.get(), &m_connections, m_loggedIn);
    if (!result.ok() && trace.noMechanism && trace.authLine.contains(" PLAIN")
        && !trace.authLine.contains(" LOGIN")) {
        m_mechanism = "AUTH=PLAIN";
        Trace second;
        result = attempt(m_endpoint, m_account, message, recipients, m_limits, m_mechanism, &second,
                         m_handle->curl.get(), &m_connections, m_loggedIn);
        m_loggedIn = m_loggedIn || second.authSucceeded;
    }
    // A connection kept for the next message was logged in by this one (or an earlier one).
    m_loggedIn = m_loggedIn || trace.authSucceeded;
    return result;
}

SendResult sendMailTo(const SmtpEndpoint& endpoint, const MailAccount& account, const OutgoingMail& mail,
                      const SmtpLimits& limits)
{
    QStringList recipients;
    QByteArray message;
    if (std::optional<SendResult> refused = prepare(endpoint, account, mail, &recipients, &message))
        return *refused;

    Trace trace;
    SendResult result = attempt(endpoint, account, message, recipients, limits, "AUTH=LOGIN", &trace);
    // A server that does not offer LOGIN but PLAIN: nothing was sent yet, ask again with PLAIN.
    if (!result.ok() && trace.noMechanism && trace.authLine.contains(" PLAIN")
        && !trace.authLine.contains(" LOGIN")) {
        Trace second;
        result = attempt(endpoint, account, message, recipients, limits, "AUTH=PLAIN", &second);
    }
    return result;
}

} // namespace qenta::mail
