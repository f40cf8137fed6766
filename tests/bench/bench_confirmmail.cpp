// One mail per entry (confirmation with the entry's payment code) to the loopback SMTP peer over
// STARTTLS: the same mails through one connection (SmtpSession) and through one connection per
// mail (sendMail), then 100 mails through one session.
//
//   bench_confirmmail [--mails N] [--runs N]
//
// Needs the test CA (build/tests/ca, made by the make_test_ca test or here by make_ca.sh).

#include "../core/mail/smtppeer.h"

#include "app/appcontext.h"
#include "mail/confirmationmail.h"
#include "mail/smtpsender.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace qenta;

namespace {

// The peer's options and the account below both take this pair, so the login the client sends
// matches what the peer is told to expect.
const QString sender = QStringLiteral("versand@lg-test.de");
const QString password = QStringLiteral("geheim");

QList<mail::OutgoingMail> mails(int count)
{
    mail::ConfirmExam exam;
    exam.title = QStringLiteral("Frühjahrsprüfung");
    exam.type = QStringLiteral("JP");
    exam.place = QStringLiteral("Groß Süstedt");
    exam.date = QStringLiteral("17.04.2027");
    // Repeats type, place and date from the exam, so those fields must be set before this line.
    exam.office = {QStringLiteral("Maria"), QStringLiteral("Müller"), QStringLiteral("DE89370400440532013000"),
                   exam.type, exam.place, exam.date};
    QList<mail::OutgoingMail> list;
    for (int i = 0; i < count; ++i) {
        mail::ConfirmEntry e;
        e.id = i + 1;
        e.dog = QStringLiteral("Hund Nr. %1 vom Höllental").arg(i + 1);
        e.zbnr = QStringLiteral("DD %1/21").arg(1000 + i);
        e.fee = QStringLiteral("45,00 €");
        e.addresses = {QStringLiteral("N"), QStringLiteral("fuehrer%1@x.de").arg(i), QStringLiteral("eigner%1@x.de").arg(i)};
        list << mail::confirmMail(mail::ConfirmKind::Confirmation, exam, e,
                                  mail::defaultConfirmText(mail::ConfirmKind::Confirmation), {});
    }
    return list;
}

// Takes the list by value, so sorting leaves the caller's order alone. An even number of values
// gives the upper of the two middle ones (index 2 of 4), an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

// The exit code tells which step failed: 1 the start of the peer, 2 a mail through the session, 3
// a mail with its own connection, 4 one of the 100 mails.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The path is set even when ca.pem does not exist yet; the script further down makes the file
    // before the first connection.
    qputenv("QENTA_EXTRA_CA", (SmtpPeer::caDir() + QStringLiteral("ca.pem")).toUtf8());
    app::reloadDeployment();
    int count = 24;
    int runs = 3;
    // Reads the options as pairs of name and value. A last name without a value is ignored, and an
    // unknown name is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--mails"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
    }
    if (!QFile::exists(SmtpPeer::caDir() + QStringLiteral("ca.pem"))) {
        QProcess ca;
        ca.start(QStringLiteral("bash"), {QStringLiteral(QENTA_PEERS_DIR "/make_ca.sh"), SmtpPeer::caDir()});
        // Blocks for up to 60 seconds, since the peer is started right afterwards.
        ca.waitForFinished(60000);
    }
    SmtpPeer peer;
    SmtpPeer::Options o;
    o.mode = QStringLiteral("starttls");
    o.user = sender;
    o.password = password;
    if (!peer.start(o))
        return 1;
    // Account and endpoint take the port from the peer, so they can only be built after it has
    // started.
    const mail::MailAccount account{SmtpPeer::host(), QString::number(peer.port()), sender, password, sender,
                                    QStringLiteral("Landesgruppe Süd")};
    const mail::SmtpEndpoint endpoint{SmtpPeer::host(), peer.port(), false};

    // Built once before the clock starts, so both ways send the same mails and putting the mail
    // data together is not timed.
    const QList<mail::OutgoingMail> some = mails(count);
    QList<double> session;
    QList<double> each;
    long connections = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        {
            // The session ends with this block, before the time is read, so closing it counts as
            // well. The number of connections must therefore be fetched inside; the value printed
            // is that of the last run.
            mail::SmtpSession s(endpoint, account);
            for (const mail::OutgoingMail& m : some)
                if (!s.send(m).ok())
                    return 2;
            connections = s.connectionsMade();
        }
        session << double(t.nsecsElapsed()) / 1e6;
        t.restart();
        for (const mail::OutgoingMail& m : some)
            if (!mail::sendMailTo(endpoint, account, m).ok())
                return 3;
        each << double(t.nsecsElapsed()) / 1e6;
    }
    std::printf("%d mails, one connection (%ld made): %.0f ms (median of %d)\n", count, connections, median(session),
                runs);
    std::printf("%d mails, one connection per mail:   %.0f ms (median of %d)\n", count, median(each), runs);

    const QList<mail::OutgoingMail> hundred = mails(100);
    QElapsedTimer t;
    t.start();
    {
        mail::SmtpSession s(endpoint, account);
        for (const mail::OutgoingMail& m : hundred)
            if (!s.send(m).ok())
                return 4;
    }
    std::printf("100 mails, one connection: %.0f ms\n", double(t.nsecsElapsed()) / 1e6);
    return 0;
}
