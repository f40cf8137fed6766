/*
 * Exercises the program's mail sending end to end: cases build an account and an outgoing mail,
 * send it to a local SMTP peer, then check what the peer recorded. Three records serve as
 * evidence: the envelopes, the login log and a parsed summary of the stored message. Setup
 * installs the test CA before any case sends, and the case that checks for lazy library loading
 * has to come before the other sending cases. Failure cases use either a misconfigured peer or a
 * bare listening socket, so they can also show that nothing was delivered or that no connection
 * was made.
 */
#include "smtppeer.h"

#include "app/appcontext.h"
#include "mail/confirmationmail.h"
#include "mail/mimewriter.h"
#include "mail/smtpsender.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

using namespace qenta;
using namespace qenta::mail;

namespace {

const QString senderAddress = QStringLiteral("versand@lg-test.de");
// The peer logs OK for this password. failures_data repeats the literal in its own variable, so
// both have to change together.
const QString password = QStringLiteral("geheim");

// The sender address serves as login name and as From address, which is why the login log shows it
// after LOGIN or PLAIN. The port text matters only where endpointFor reads it, as in sendMail;
// sendMailTo gets its port from the endpoint argument.
MailAccount account(const QString& port = QStringLiteral("465"))
{
    return {SmtpPeer::host(), port, senderAddress, password, senderAddress,
            QStringLiteral("Landesgruppe Süd-West, Prüfungswesen")};
}

// Sets the TLS mode independently of the port number. The peer listens on whatever port it
// reports, while endpointFor chooses implicit TLS only for the text "465", so implicit TLS against
// the peer has to go through sendMailTo with this.
SmtpEndpoint endpoint(int port, bool implicitTls, const QString& host = SmtpPeer::host())
{
    return {host, port, implicitTls};
}

// Lower-case hex, the form in which the summary's "sha256" values are compared.
QString sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A missing "parts" key yields an empty array, so a message that could not be parsed shows up as a
// wrong part count rather than a crash.
QJsonArray parts(const QJsonObject& summary)
{
    return summary.value(QStringLiteral("parts")).toArray();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name. The functions in the plain private section are helpers
// and are not run as tests. Moving a sending case above libraryLoadedWithTheFirstMail would break
// that case.
class TestSmtpSender final : public QObject
{
    Q_OBJECT

private:
    // Holds the attachment files. The directory is deleted with the test object, so returned paths
    // stay valid for the whole run.
    QTemporaryDir m_files;

    // Returns the full path, ready for OutgoingMail::attachments. Writing the same name again
    // replaces the earlier content.
    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        // A short write counts as a failure too. qFatal ends the whole run, because a truncated
        // attachment would otherwise look like a fault in the sender.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The size is also the seed, so equal sizes give equal bytes in every run and a failure can be
    // repeated. The size must be a multiple of 4: the buffer starts uninitialized and is filled in
    // whole 32-bit words, so with 10 bytes only the first 8 would be set.
    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray data(size, Qt::Uninitialized);
        QRandomGenerator rng(size);
        rng.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
        return data;
    }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase stops the run before the first case, so a missing CA file
        // is reported once here and not as a certificate error in each delivery.
        QVERIFY(QFile::exists(SmtpPeer::caDir() + QStringLiteral("ca.pem")));
        // The variable is set before the deployment is reloaded, so that the reload can see it.
        // Both steps come before the first TLS connection.
        qputenv("QENTA_EXTRA_CA", (SmtpPeer::caDir() + QStringLiteral("ca.pem")).toUtf8());
        app::reloadDeployment();
        QVERIFY(m_files.isValid());
    }

    // On Linux the mail library is not part of the start: it is loaded with the first mail. This
    // case runs before any other that sends.
    void libraryLoadedWithTheFirstMail()
    {
#ifndef Q_OS_LINUX
        QSKIP("the program is linked against libcurl here");
#else
        // Looks for the library among the files mapped into this process. An unreadable maps file
        // also gives false, which would satisfy the first check, but the second check after the
        // send would then fail.
        const auto curlMapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl");
        };
        QVERIFY(!curlMapped());
        SmtpPeer peer;
        QVERIFY(peer.start({}));
        // The fields are hidden recipients, subject, body, attachments and the test mail flag.
        // With no hidden recipients the message goes to the sender alone.
        const SendResult r = sendMailTo(endpoint(peer.port(), true), account(), {{}, QStringLiteral("x"), {}, {}, false});
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QVERIFY(curlMapped());
#endif
    }

    void endpointFromPortText_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("number"); // 0: not a whole number
        QTest::addColumn<bool>("implicitTls");
        QTest::newRow("465 implicit TLS") << "465" << 465 << true;
        QTest::newRow("587 STARTTLS") << "587" << 587 << false;
        QTest::newRow("25 like 587") << "25" << 25 << false;
        // The number is read with surrounding blanks ignored, but the TLS mode depends on the
        // exact text. So " 465" gives port 465 with STARTTLS, not implicit TLS.
        QTest::newRow("blank before 465 is not 465") << " 465" << 465 << false;
        QTest::newRow("465 with trailing blank") << "465 " << 465 << false;
        QTest::newRow("letters") << "abc" << 0 << false;
        QTest::newRow("empty selection") << "" << 0 << false;
        QTest::newRow("sign") << "-465" << 0 << false;
        // TCP ports end at 65535, so 70000 is rejected although it is a whole number.
        QTest::newRow("out of range") << "70000" << 0 << false;
        QTest::newRow("fraction") << "465.0" << 0 << false;
    }

    void endpointFromPortText()
    {
        QFETCH(QString, port);
        QFETCH(int, number);
        QFETCH(bool, implicitTls);
        const std::optional<SmtpEndpoint> e = endpointFor(account(port));
        // An expected number of 0 stands for "no endpoint": "abc" must give an empty optional,
        // while "465 " must give a value holding 465.
        QCOMPARE(e.has_value(), number != 0);
        if (e) {
            QCOMPARE(e->port, number);
            QCOMPARE(e->implicitTls, implicitTls);
        }
    }

    // No peer is started, since the port text is rejected before there is anything to connect to.
    // The status differs from the general Failed, and the text quotes the input so the user can
    // see what was wrong.
    void invalidPortFailsAtOnce()
    {
        const SendResult r = sendMail(account(QStringLiteral("abc")), {{}, QStringLiteral("x"), {}, {}, false});
        QCOMPARE(r.status, SendResult::Status::InvalidPort);
        QVERIFY2(r.errorText.contains(QStringLiteral("\"abc\"")), qPrintable(r.errorText));
    }

    // Everything the server received, decoded by an independent parser.
    void implicitTlsDelivery()
    {
        SmtpPeer peer;
        QVERIFY(peer.start({}));
        const QByteArray pdf = randomBytes(100 * 1024);
        QByteArray allBytes;
        // 2560 bytes are ten rounds of all 256 byte values, including NUL, CR and LF, so any text
        // conversion on the way would change the hash.
        for (int i = 0; i < 2560; ++i)
            allBytes += char(i % 256);
        // Long and with umlauts, so the file name has to be encoded and folded across header
        // lines.
        const QString longName = QStringLiteral("Prüfungsordnung_für_Jugendprüfungen_und_Herbstzuchtprüfungen_2026_Ergänzung.pdf");
        OutgoingMail mail;
        mail.hiddenRecipients = {QStringLiteral("a@example.org"), QStringLiteral("b@example.org"),
                                 QStringLiteral("a@example.org")};
        // The emoji takes two UTF-16 units and four UTF-8 bytes, and the subject is too long for
        // one header line. Splitting it in the middle of a character would garble the decoded
        // text.
        mail.subject = QStringLiteral("Einladung JP in Groß Grönau am 01.05.2026 – Übersicht für alle "
                                      "Teilnehmerinnen und Teilnehmer 😀 der Prüfung");
        // Each piece aims at one encoding rule: mixed CRLF and LF line ends, a literal "=" and a
        // trailing blank that quoted-printable must escape, a run of 200 characters that needs
        // soft line breaks, and a line with a single dot, which would end the SMTP data if it were
        // not doubled.
        mail.body = QStringLiteral("Liebe Teilnehmer,\r\nanbei die Einladung für die Prüfung.\n"
                                   "a=b mit Leerzeichen am Ende \n")
                    + QString(200, QLatin1Char('x')) + QStringLiteral("ä\n.\nEnde");
        mail.attachments = {writeFile(QStringLiteral("Einladung_JP_Groß_Grönau.pdf"), pdf),
                            writeFile(QStringLiteral("daten.bin"), allBytes), writeFile(longName, pdf.left(10))};

        const SendResult r = sendMailTo(endpoint(peer.port(), true), account(), mail);
        QVERIFY2(r.ok(), qPrintable(r.errorText));

        const QList<QJsonObject> envelopes = peer.envelopes();
        QCOMPARE(envelopes.size(), 1);
        QCOMPARE(envelopes[0].value(QStringLiteral("mail_from")).toString(), senderAddress);
        // The sender is the first envelope recipient, followed by the hidden ones in their given
        // order. The visible To header names only the sender.
        QCOMPARE(SmtpPeer::rcpts(envelopes[0]), QStringList({senderAddress, QStringLiteral("a@example.org"),
                                                             QStringLiteral("b@example.org"),
                                                             QStringLiteral("a@example.org")}));
        QVERIFY(envelopes[0].value(QStringLiteral("tls")).toBool());
        QCOMPARE(peer.authLog(), QStringList{QStringLiteral("LOGIN versand@lg-test.de OK")});

        const QJsonObject s = SmtpPeer::summarize(peer.emlPath(1));
        QVERIFY(!s.isEmpty());
        QCOMPARE(s.value(QStringLiteral("defects")).toArray().size(), 0);
        // SMTP lines end in CRLF; a lone LF anywhere in the stored message fails here.
        QVERIFY(!s.value(QStringLiteral("bare_lf")).toBool());
        // 76 is the longest line that RFC 2047 allows for a header containing encoded words. On
        // failure the raw headers are printed.
        QVERIFY2(s.value(QStringLiteral("max_header_line")).toInt() <= 76,
                 qPrintable(s.value(QStringLiteral("raw_headers")).toString()));
        // only the plain fallback of a very long file name may pass 78 characters
        QVERIFY(s.value(QStringLiteral("max_line")).toInt() <= 998);
        const QStringList headers = s.value(QStringLiteral("headers")).toVariant().toStringList();
        // Hidden recipients may appear in the envelope only. A Bcc header would reveal them to
        // everyone who gets the message.
        QVERIFY(!headers.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
        QVERIFY(!headers.contains(QStringLiteral("X-Mailer"), Qt::CaseInsensitive));
        for (const char* h : {"Date", "Message-ID", "MIME-Version"})
            QVERIFY2(headers.contains(QLatin1String(h), Qt::CaseInsensitive), h);
        QCOMPARE(s.value(QStringLiteral("subject")).toString(), mail.subject);
        QCOMPARE(s.value(QStringLiteral("from_name")).toString(), account().senderName);
        QCOMPARE(s.value(QStringLiteral("from_addr")).toString(), senderAddress);
        QCOMPARE(s.value(QStringLiteral("to")).toString(), senderAddress);
        QCOMPARE(s.value(QStringLiteral("type")).toString(), QStringLiteral("multipart/mixed"));
        // The preamble stands before the first boundary and is seen only by readers that do not
        // understand MIME.
        QVERIFY(s.value(QStringLiteral("preamble")).toString().contains(
            QStringLiteral("This is a multi-part message in MIME format")));

        const QJsonArray p = parts(s);
        // One text part plus three attachments.
        QCOMPARE(p.size(), 4);
        const QJsonObject text = p[0].toObject();
        QCOMPARE(text.value(QStringLiteral("type")).toString(), QStringLiteral("text/plain"));
        QCOMPARE(text.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
        QCOMPARE(text.value(QStringLiteral("cte")).toString(), QStringLiteral("quoted-printable"));
        // Line ends are reduced to LF on both sides, because the body mixes CRLF and LF while the
        // transport uses CRLF. Everything else, including the trailing blank, must match exactly.
        QString expectedBody = mail.body;
        expectedBody.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(text.value(QStringLiteral("text")).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                 expectedBody);

        // Listed in the order of mail.attachments. Part 0 is the text, so attachment i is found at
        // part i + 1. Only the .pdf and .bin extensions differ in the expected type.
        const struct
        {
            QString name;
            QString type;
            QByteArray data;
        } expected[] = {{QStringLiteral("Einladung_JP_Groß_Grönau.pdf"), QStringLiteral("application/pdf"), pdf},
                        {QStringLiteral("daten.bin"), QStringLiteral("application/octet-stream"), allBytes},
                        {longName, QStringLiteral("application/pdf"), pdf.left(10)}};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject a = p[i + 1].toObject();
            QCOMPARE(a.value(QStringLiteral("filename")).toString(), expected[i].name);
            QCOMPARE(a.value(QStringLiteral("type")).toString(), expected[i].type);
            QCOMPARE(a.value(QStringLiteral("disposition")).toString(), QStringLiteral("attachment"));
            QCOMPARE(a.value(QStringLiteral("cte")).toString(), QStringLiteral("base64"));
            QCOMPARE(a.value(QStringLiteral("sha256")).toString(), sha256(expected[i].data));
        }
    }

    // A body of nothing but blanks, tabs and line ends counts as empty: the attachment is then the
    // only part. startTlsTestMail covers the other side, where there is no attachment and an empty
    // text message is still sent.
    void blankBodyHasNoTextPart()
    {
        SmtpPeer peer;
        QVERIFY(peer.start({}));
        OutgoingMail mail{{}, QStringLiteral("Einladung"), QStringLiteral(" \t\r\n \n\t"),
                          {writeFile(QStringLiteral("Einladung.pdf"), "%PDF-1.4 test")}, false};
        const SendResult r = sendMailTo(endpoint(peer.port(), true), account(), mail);
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        const QJsonObject s = SmtpPeer::summarize(peer.emlPath(1));
        const QJsonArray p = parts(s);
        QCOMPARE(p.size(), 1);
        QCOMPARE(p[0].toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Einladung.pdf"));
        // value(0) gives an empty object when nothing arrived, so the case fails in the comparison
        // instead of reading past the end of the list.
        QCOMPARE(SmtpPeer::rcpts(peer.envelopes().value(0)), QStringList{senderAddress});
    }

    // The settings window's test mail: any port but "465" goes over STARTTLS, which is required.
    void startTlsTestMail()
    {
        SmtpPeer peer;
        SmtpPeer::Options o;
        o.mode = QStringLiteral("starttls");
        QVERIFY(peer.start(o));
        const OutgoingMail mail{{}, QStringLiteral("Testmail QENTA Prüfungsprogramm"), {}, {}, true};
        // Goes through sendMail, so the peer's port travels as text through endpointFor, the same
        // path a configured account takes.
        const SendResult r = sendMail(account(QString::number(peer.port())), mail);
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QCOMPARE(peer.authLog(), QStringList{QStringLiteral("LOGIN versand@lg-test.de OK")});
        const QJsonObject envelope = peer.envelopes().value(0);
        QVERIFY(envelope.value(QStringLiteral("tls")).toBool());
        QCOMPARE(SmtpPeer::rcpts(envelope), QStringList{senderAddress});

        const QJsonObject s = SmtpPeer::summarize(peer.emlPath(1));
        QCOMPARE(s.value(QStringLiteral("type")).toString(), QStringLiteral("text/plain"));
        // Without attachments the message is not multipart: the part list is empty and the content
        // is found under "single".
        QCOMPARE(s.value(QStringLiteral("parts")).toArray().size(), 0);
        // The single quotes belong to the header value. The last field of the mail is true here;
        // implicitTlsDelivery leaves it at its default and expects no X-Mailer header.
        QCOMPARE(s.value(QStringLiteral("x_mailer")).toString(), QStringLiteral("'QENTA SMTP Client'"));
        QCOMPARE(s.value(QStringLiteral("subject")).toString(), mail.subject);
        const QJsonObject single = s.value(QStringLiteral("single")).toObject();
        QCOMPARE(single.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
        // Trimmed because an empty body may still arrive as a line end.
        QCOMPARE(single.value(QStringLiteral("text")).toString().trimmed(), QString());
    }

    // The other cases log LOGIN when the server offers it. With LOGIN withdrawn, the same
    // credentials must go through PLAIN instead of the send failing.
    void plainWhenLoginIsNotOffered()
    {
        SmtpPeer peer;
        SmtpPeer::Options o;
        o.noLogin = true;
        QVERIFY(peer.start(o));
        const SendResult r = sendMailTo(endpoint(peer.port(), true), account(), {{}, QStringLiteral("x"), {}, {}, false});
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QCOMPARE(peer.authLog(), QStringList{QStringLiteral("PLAIN versand@lg-test.de OK")});
    }

    // An empty authLog column is a claim of its own: no login attempt reached the server, so the
    // password was not sent. Rows that fail after the login list the attempt with its result.
    void failures_data()
    {
        QTest::addColumn<QString>("mode");       // peer mode, or "listener": a socket nobody answers on
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<bool>("missingAttachment");
        QTest::addColumn<QString>("error");      // part of the error text
        QTest::addColumn<QStringList>("authLog");
        const QString u = senderAddress;
        const QString ok = QStringLiteral("geheim");
        const QStringList none;
        QTest::newRow("587 server without STARTTLS: password never sent")
            << "plain" << "server" << u << ok << none << false << "STARTTLS" << none;
        QTest::newRow("wrong password")
            << "starttls" << "server" << u << "falsch" << none << false << "Anmeldung"
            << QStringList{QStringLiteral("LOGIN versand@lg-test.de FAIL")};
        // The login succeeds because recipients are only named after it. The sender's own address
        // is accepted, but that alone does not count as a delivery.
        QTest::newRow("the only recipient refused: nobody receives")
            << "implicit" << "server" << u << ok << QStringList{QStringLiteral("refused@example.org")} << false
            << "Empfängeradresse <refused@example.org> abgelehnt"
            << QStringList{QStringLiteral("LOGIN versand@lg-test.de OK")};
        QTest::newRow("every recipient refused: nobody receives")
            << "implicit" << "server" << u << ok
            << QStringList{QStringLiteral("refused@example.org"), QStringLiteral("also-refused@example.org")} << false
            << "alle Empfängeradressen abgelehnt (<refused@example.org>, <also-refused@example.org>)"
            << QStringList{QStringLiteral("LOGIN versand@lg-test.de OK")};
        QTest::newRow("untrusted CA") << "implicit" << "other" << u << ok << none << false << "Zertifikat" << none;
        QTest::newRow("wrong host name") << "starttls" << "wrongname" << u << ok << none << false << "Zertifikat" << none;
        QTest::newRow("server offers no AUTH: nothing is sent")
            << "starttls-noauth" << "server" << u << ok << none << false << "Anmeldeverfahren" << none;
        // With an empty user the client skips the login, and the server then turns down the sender
        // address, which is the error expected.
        QTest::newRow("no user name: no AUTH, server refuses")
            << "implicit" << "server" << "" << "" << none << false << "Absenderadresse" << none;
        QTest::newRow("empty hidden recipient") << "listener" << "" << u << ok << QStringList{QString()} << false
                                                << "Empfängeradresse" << none;
        // The listener makes it possible to prove that the attachments are checked before any
        // connection is opened.
        QTest::newRow("missing attachment: before connecting")
            << "listener" << "" << u << ok << none << true << "Anhang" << none;
    }

    void failures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, cert);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, hidden);
        QFETCH(bool, missingAttachment);
        QFETCH(QString, error);
        QFETCH(QStringList, authLog);

        SmtpPeer peer;
        QTcpServer listener;
        int port = 0;
        if (mode == QLatin1String("listener")) {
            QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
            port = listener.serverPort();
        } else {
            SmtpPeer::Options o;
            // The text before the first dash is the peer mode and the suffix sets noAuth:
            // "starttls-noauth" gives mode "starttls" with noAuth true, while "implicit" has no
            // dash and is used whole.
            o.mode = mode.section(QLatin1Char('-'), 0, 0);
            o.noAuth = mode.endsWith(QLatin1String("-noauth"));
            o.cert = cert;
            o.refuse = {QStringLiteral("refused@example.org"), QStringLiteral("also-refused@example.org")};
            QVERIFY(peer.start(o));
            port = peer.port();
        }
        MailAccount a = account();
        a.user = user;
        a.password = password;
        OutgoingMail mail{hidden, QStringLiteral("Einladung"), QStringLiteral("Text"), {}, false};
        // The first file exists and the second does not, so checking only the first attachment
        // would let this mail through.
        if (missingAttachment)
            mail.attachments = {writeFile(QStringLiteral("da.pdf"), "x"), m_files.filePath(QStringLiteral("fehlt.pdf"))};

        const SendResult r = sendMailTo(endpoint(port, mode == QLatin1String("implicit")), a, mail);
        QCOMPARE(r.status, SendResult::Status::Failed);
        QVERIFY2(r.errorText.contains(error), qPrintable(r.errorText));
        // Every string contains the empty string, so the row without a password has to be
        // exempted.
        QVERIFY2(!r.errorText.contains(password) || password.isEmpty(), "the password must not show up");
        qInfo("%s", qPrintable(r.errorText));
        if (mode == QLatin1String("listener")) {
            // A connection made during the blocking send would still be waiting in the backlog, so
            // a timeout after 200 ms shows that none was opened. The peer was not started in these
            // rows, hence the return before its checks.
            QVERIFY(!listener.waitForNewConnection(200));
            return;
        }
        QCOMPARE(peer.envelopes().size(), 0);
        QCOMPARE(peer.authLog(), authLog);
    }

    // Recipients the server refuses are skipped: the others get the message, the result names the
    // refused ones in the order sent. Only when no hidden recipient is left does the send fail.
    // Many mails through one session use one connection (TLS and login once), and each still
    // arrives with its own envelope.
    void sessionKeepsTheConnection()
    {
        SmtpPeer peer;
        SmtpPeer::Options o;
        o.mode = QStringLiteral("starttls");
        QVERIFY(peer.start(o));
        // The session is given its endpoint once, and all four sends share it. The peer runs in
        // STARTTLS mode, so the flag must be false.
        SmtpSession session(endpoint(peer.port(), false), account(QString::number(peer.port())));
        for (int i = 1; i <= 4; ++i) {
            const OutgoingMail mail{{QStringLiteral("e%1@example.org").arg(i)}, QStringLiteral("Nr. %1").arg(i),
                                    QStringLiteral("Text"), {}, false};
            const SendResult r = session.send(mail);
            QVERIFY2(r.ok(), qPrintable(r.errorText));
        }
        // The counter is compared with a long literal because QCOMPARE needs both sides to have
        // the same type. The single login entry confirms the reuse from the server's side.
        QCOMPARE(session.connectionsMade(), 1L);
        QCOMPARE(peer.authLog().size(), 1);
        QCOMPARE(peer.envelopes().size(), 4);
        // Index 2 is the third mail. Only e3 may appear beside the sender; recipients left over
        // from e1 or e2 would show up here.
        QCOMPARE(SmtpPeer::rcpts(peer.envelopes().at(2)), QStringList({senderAddress, QStringLiteral("e3@example.org")}));
    }

    // One mail per entry: all entries, an entry without address (skipped, not failed), one whose
    // only address the server refuses (failed with the reason, the others still delivered),
    // umlauts in the subject, the payment code inline; and a run cancelled after the third mail.
    void confirmationRun_data()
    {
        QTest::addColumn<int>("cancelAfter"); // -1: not cancelled
        QTest::newRow("whole run") << -1;
        QTest::newRow("cancelled after the third mail") << 3;
    }
    void confirmationRun()
    {
        QFETCH(int, cancelAfter);
        SmtpPeer peer;
        SmtpPeer::Options o;
        o.refuse = {QStringLiteral("refused@example.org")};
        QVERIFY(peer.start(o));
        ConfirmExam exam;
        exam.type = QStringLiteral("JP");
        exam.place = QStringLiteral("Groß Süstedt");
        exam.date = QStringLiteral("17.04.2027");
        exam.office = {QStringLiteral("Maria"), QStringLiteral("Müller"), QStringLiteral("DE89370400440532013000"),
                       exam.type, exam.place, exam.date};
        // An empty owner and an empty handler leave an entry without any address, which is how
        // entry 2 comes to be skipped.
        const auto entry = [](qint64 id, const QString& dog, const QString& owner, const QString& handler) {
            ConfirmEntry e;
            e.id = id;
            e.dog = dog;
            e.fee = QStringLiteral("45 €");
            e.addresses = {QStringLiteral("N"), handler, owner};
            return e;
        };
        const QList<ConfirmEntry> entries{
            entry(1, QStringLiteral("Asta"), QStringLiteral("a@example.org"), {}),
            entry(2, QStringLiteral("Bero"), {}, {}),
            entry(3, QStringLiteral("Cora"), QStringLiteral("refused@example.org"), {}),
            entry(4, QStringLiteral("Ärwin vom Höllental"), QStringLiteral("d@example.org"), QStringLiteral("e@example.org")),
            entry(5, QStringLiteral("Edda"), QStringLiteral("f@example.org"), {})};
        QList<ConfirmJob> jobs;
        for (const ConfirmEntry& e : entries)
            jobs << ConfirmJob{e, confirmMail(ConfirmKind::Confirmation, exam, e, QStringLiteral("Hallo {Hund}"), {})};
        SmtpSession session(endpoint(peer.port(), true), account());
        QList<int> handled;
        // The first callback is asked whether to go on, with the number of entries done so far.
        // For cancelAfter 3 it agrees at 0, 1 and 2 and stops the run at 3. The second callback
        // records the zero-based job index of each mail that was attempted.
        const ConfirmRunSummary summary = runConfirmations(
            session, jobs, [&](int done) { return cancelAfter < 0 || done < cancelAfter; },
            [&](int index, const SendResult&) { handled << index; });
        if (cancelAfter >= 0) {
            QVERIFY(summary.cancelled);
            // The three entries done are Asta sent, Bero skipped and Cora refused. Skipped entries
            // therefore count towards "3 von 5", but index 1 is missing from handled because no
            // send took place for it.
            QCOMPARE(summary.sent, QStringList{QStringLiteral("Asta")});
            QCOMPARE(summary.skipped, QStringList{QStringLiteral("Bero")});
            QCOMPARE(summary.failed.size(), 1);
            QCOMPARE(handled, QList<int>({0, 2}));
            QCOMPARE(peer.envelopes().size(), 1);
            QVERIFY(confirmSummaryText(summary).startsWith(QStringLiteral("Abgebrochen nach 3 von 5 Meldungen.")));
            return;
        }
        QVERIFY(!summary.cancelled);
        QCOMPARE(summary.sent, QStringList({QStringLiteral("Asta"), QStringLiteral("Ärwin vom Höllental"), QStringLiteral("Edda")}));
        QCOMPARE(summary.skipped, QStringList{QStringLiteral("Bero")});
        QCOMPARE(summary.failed.size(), 1);
        // A failure line starts with the entry's name and carries the server's refusal, so the
        // user can tell which address to correct.
        QVERIFY2(summary.failed.first().startsWith(QStringLiteral("Cora: "))
                     && summary.failed.first().contains(QStringLiteral("<refused@example.org>")),
                 qPrintable(summary.failed.first()));
        QCOMPARE(handled, QList<int>({0, 2, 3, 4}));
        const QList<QJsonObject> envelopes = peer.envelopes();
        QCOMPARE(envelopes.size(), 3);
        // Bero and Cora produced no message, so the second envelope belongs to entry 4. The
        // owner's address comes before the handler's. emlPath counts from 1, so emlPath(2) below
        // is the same message.
        QCOMPARE(SmtpPeer::rcpts(envelopes.at(1)),
                 QStringList({senderAddress, QStringLiteral("d@example.org"), QStringLiteral("e@example.org")}));
        const QJsonObject s = SmtpPeer::summarize(peer.emlPath(2));
        QCOMPARE(s.value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Meldebestätigung JP Groß Süstedt 17.04.2027: Ärwin vom Höllental"));
        QCOMPARE(s.value(QStringLiteral("defects")).toArray().size(), 0);
        // The text and the inline payment code are wrapped in one multipart/related part, so only
        // one part is seen at the top level.
        QVERIFY2(parts(s).size() == 1, QJsonDocument(s).toJson().constData());
        QCOMPARE(parts(s).first().toObject().value(QStringLiteral("type")).toString(), QStringLiteral("multipart/related"));
        QVERIFY(s.value(QStringLiteral("max_line")).toInt() <= 998);
    }

    void refusedRecipientsAreSkipped_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("received"); // envelope of the one message; empty: none arrives
        QTest::addColumn<QStringList>("refused");
        const QString a = QStringLiteral("a@example.org");
        const QString b = QStringLiteral("b@example.org");
        const QString r1 = QStringLiteral("refused@example.org");
        const QString r2 = QStringLiteral("also-refused@example.org");
        QTest::newRow("one of two refused") << QStringList{a, r1} << QStringList{senderAddress, a} << QStringList{r1};
        // Refusals are reported once per attempt and in sending order: r1, a, r2, b, r1 gives the
        // refused list r1, r2, r1, with the duplicate kept, while a and b still receive the mail.
        QTest::newRow("refused between accepted ones")
            << QStringList{r1, a, r2, b, r1} << QStringList{senderAddress, a, b} << QStringList{r1, r2, r1};
        QTest::newRow("none refused") << QStringList{a, b} << QStringList{senderAddress, a, b} << QStringList{};
        // The empty received list selects the failure branch. The refused column is not compared
        // in that branch, so it stays empty.
        QTest::newRow("all hidden refused, sender accepted") << QStringList{r1, r2} << QStringList{} << QStringList{};
    }

    void refusedRecipientsAreSkipped()
    {
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, received);
        QFETCH(QStringList, refused);
        SmtpPeer peer;
        SmtpPeer::Options o;
        o.mode = QStringLiteral("starttls");
        o.refuse = {QStringLiteral("refused@example.org"), QStringLiteral("also-refused@example.org")};
        QVERIFY(peer.start(o));
        const OutgoingMail mail{hidden, QStringLiteral("Einladung"), QStringLiteral("Text"), {}, false};
        const SendResult r = sendMailTo(endpoint(peer.port(), false), account(QString::number(peer.port())), mail);
        if (received.isEmpty()) {
            QCOMPARE(r.status, SendResult::Status::Failed);
            // The text has to say that nothing was sent, so the user knows that the whole mail can
            // be sent again.
            QVERIFY2(r.errorText.contains(QStringLiteral("es wurde nichts gesendet")), qPrintable(r.errorText));
            QCOMPARE(peer.envelopes().size(), 0);
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        QCOMPARE(r.refusedRecipients, refused);
        QCOMPARE(peer.envelopes().size(), 1);
        QCOMPARE(SmtpPeer::rcpts(peer.envelopes().first()), received);
    }

    // A server that accepts the connection and never says anything, with the program's limits.
    void silentServerEndsWithinLimits_data()
    {
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<int>("limitSeconds");
        // Default-constructed limits are the ones the program uses, so the allowed time follows
        // when they are changed. Both rows wait for the first answer of the server and so fall
        // under the connect limit.
        const SmtpLimits limits;
        QTest::newRow("465: no TLS handshake") << true << int(limits.connectSeconds);
        QTest::newRow("587: no greeting") << false << int(limits.connectSeconds);
    }

    void silentServerEndsWithinLimits()
    {
        QFETCH(bool, implicitTls);
        QFETCH(int, limitSeconds);
        QTcpServer silent; // connections wait in the backlog: accepted by the system, never answered
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QElapsedTimer timer;
        timer.start();
        const SendResult r = sendMailTo(endpoint(silent.serverPort(), implicitTls), account(),
                                        {{}, QStringLiteral("x"), {}, {}, false});
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(r.status, SendResult::Status::Failed);
        // Three seconds of slack cover a slow machine: a limit of 10 s would have to end in under
        // 13000 ms. Only the upper bound is checked.
        QVERIFY2(elapsed < (limitSeconds + 3) * 1000, qPrintable(QString::number(elapsed)));
        QVERIFY2(r.errorText.contains(QStringLiteral("nicht rechtzeitig")), qPrintable(r.errorText));
        qInfo("ended after %lld ms: %s", elapsed, qPrintable(r.errorText));
    }

    // 10 MB of attachments arrive whole (bench_mail measures the time, beside curl's own tool).
    void tenMegabytesArriveWhole()
    {
        SmtpPeer peer;
        QVERIFY(peer.start({}));
        // The two sizes differ, so the seeds and contents differ as well, and swapped attachments
        // would fail the hash checks. Base64 turns these 10485760 bytes into 13981016 characters
        // before line breaks.
        const QByteArray first = randomBytes(6 * 1024 * 1024);
        const QByteArray second = randomBytes(4 * 1024 * 1024);
        OutgoingMail mail{{QStringLiteral("a@example.org")}, QStringLiteral("Einladung"), QStringLiteral("Text"),
                          {writeFile(QStringLiteral("gross1.pdf"), first), writeFile(QStringLiteral("gross2.pdf"), second)},
                          false};
        const SendResult r = sendMailTo(endpoint(peer.port(), true), account(), mail);
        QVERIFY2(r.ok(), qPrintable(r.errorText));
        const QJsonArray p = parts(SmtpPeer::summarize(peer.emlPath(1)));
        // The text comes first, then the two files in the order given.
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[1].toObject().value(QStringLiteral("sha256")).toString(), sha256(first));
        QCOMPARE(p[2].toObject().value(QStringLiteral("sha256")).toString(), sha256(second));
    }
};

// Creates a QCoreApplication, so the tests need no display. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSmtpSender)
#include "test_smtpsender.moc"
