// One participants' invitation mail to 60 recipients with 10 MB of attachments, sent over
// STARTTLS to the loopback SMTP peer, beside the curl command-line tool sending the same message
// to the same peer. Also reports the peak memory of one send, measured in a fresh process.
//
//   bench_mail [--runs N] [--mb SIZE] [--recipients N]
//
// Needs the test CA (build/tests/ca, made by the make_test_ca test or here by make_ca.sh).

#include "../core/mail/smtppeer.h"

#include "mail/invitationmail.h"
#include "mail/mimewriter.h"
#include "mail/smtpsender.h"
#include "app/appcontext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace qenta;

namespace {

// This user and password go to the test peer, the program's account and curl's --user alike. They
// must stay one shared pair, since a peer that expects other credentials would refuse the login
// and end the run.
const QString sender = QStringLiteral("versand@lg-test.de");
const QString password = QStringLiteral("geheim");

// Takes the first line that starts with the key, drops the key and reads the first word of the
// rest: "VmHWM:   51234 kB" gives 51234. The key has to include the colon, or the number would not
// convert and 0 would come back. Without /proc or a matching line the result is -1.
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Writes exactly size bytes in blocks of 1 MiB, the last one cut to what is left: 2.5 MiB are two
// full blocks and a half one. The generator is seeded with the size, so files of equal size have
// equal content in repeated runs.
void writeRandom(const QString& path, qsizetype size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng{quint32(size)};
    for (qsizetype done = 0; done < size; done += block.size()) {
        // fillRange counts in 32-bit words, not bytes, hence the division by 4: one block is
        // 262,144 words.
        rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        f.write(block.constData(), std::min<qsizetype>(block.size(), size - done));
    }
}

// Carried from main() into participantsMail(), and as command-line words into the child process.
// sendOnce() fills it by position, so the order folder, port, recipients must not change on one
// side alone.
struct Setup
{
    QString folder; // program folder, ends with "/"
    int port = 0;
    int recipients = 60;
};

mail::MailAccount account(int port)
{
    return {SmtpPeer::host(), QString::number(port), sender, password, sender,
            QStringLiteral("Landesgruppe Süd")};
}

// The participants' mail as the page builds it: invitation, ZSO, FCI standard and an extra file;
// owners and handlers of the entries.
mail::OutgoingMail participantsMail(const Setup& s)
{
    // The stem must come from the same type, place and date as in main(), where the invitation PDF
    // is written under a path made from it. With other values the attachment list would name a
    // different file.
    const QString stem = exam::examFileStem(QStringLiteral("JP"), QStringLiteral("Groß Süstedt"),
                                            QStringLiteral("12.04.2025"));
    QList<mail::EntryAddresses> entries;
    // An entry brings two addresses, so the loop stops once twice the entries cover the wanted
    // number: 60 recipients need 30 entries. For 5 it makes 3 entries with six addresses, and
    // mid() below cuts the list to 5.
    for (int i = 0; entries.size() * 2 < s.recipients; ++i)
        entries << mail::EntryAddresses{QStringLiteral("N"), QStringLiteral("fuehrer%1@x.de").arg(i),
                                        QStringLiteral("eigner%1@x.de").arg(i)};
    mail::OutgoingMail m;
    m.hiddenRecipients = mail::participantRecipients(entries).mid(0, s.recipients);
    m.subject = mail::participantSubject(QStringLiteral("JP"), QStringLiteral("Groß Süstedt"),
                                         QStringLiteral("12.04.2025"));
    m.body = QStringLiteral("Liebe Teilnehmer,\nanbei die Einladung.\n\nMit freundlichen Grüßen");
    m.attachments = mail::participantAttachments(s.folder, stem, true, true, s.folder + QStringLiteral("Anfahrt.pdf"));
    return m;
}

// --send-once FOLDER PORT RECIPIENTS: one send in this fresh process; prints the peak resident
// memory before and after, in KiB, and the time.
int sendOnce(const QStringList& args)
{
    // Words 0 and 1 are the program and --send-once, so the values start at 2. A missing word
    // reads as an empty text or 0.
    Setup s{args.value(2), args.value(3).toInt(), args.value(4).toInt()};
    const mail::OutgoingMail m = participantsMail(s);
    // The mail is put together before this first reading, so the difference to the second one
    // belongs to sendMail() alone. The kernel's peak value does not fall, so memory that
    // sendMail() frees again still shows.
    const long before = statusKb("VmHWM:");
    QElapsedTimer t;
    t.start();
    const mail::SendResult r = mail::sendMail(account(s.port), m);
    const qint64 ms = t.elapsed();
    // main() splits this line at the blanks and takes the first two numbers as before and after,
    // so their order and the single blanks are a fixed format between the two processes.
    std::printf("%ld %ld %lld %d\n", before, statusKb("VmHWM:"), ms, r.ok() ? 1 : 0);
    if (!r.ok())
        std::fprintf(stderr, "%s\n", qPrintable(r.errorText));
    return r.ok() ? 0 : 1;
}

// Sorts its own copy, so the caller's list keeps its order. With an even count it takes the upper
// of the two middle values: 10, 20, 30, 40 gives 30. An empty list gives 0.
double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : double(values[values.size() / 2]);
}

} // namespace

// Measures in one process building the message, sending it and sending it by curl, then starts
// itself again with --send-once for the memory figure. The peer has to run until that child has
// finished. A peer that does not start, or a failed timed send, ends the program with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Set before the branch to sendOnce(), so the child process works with the same CA file as the
    // parent.
    qputenv("QENTA_EXTRA_CA", (SmtpPeer::caDir() + QStringLiteral("ca.pem")).toUtf8());
    app::reloadDeployment();
    if (args.value(1) == QLatin1String("--send-once"))
        return sendOnce(args);

    int runs = 5;
    int mb = 10;
    int recipients = 60;
    // Options are read in pairs of name and value. An unknown name is skipped together with its
    // value, and a last name without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--mb"))
            mb = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--recipients"))
            recipients = args[i + 1].toInt();
    }

    if (!QFile::exists(SmtpPeer::caDir() + QStringLiteral("ca.pem"))) {
        QProcess ca;
        ca.start(QStringLiteral("bash"), {QStringLiteral(QENTA_PEERS_DIR "/make_ca.sh"), SmtpPeer::caDir()});
        ca.waitForFinished(60000);
    }

    QTemporaryDir dir;
    Setup s;
    s.folder = dir.path() + QLatin1Char('/');
    s.recipients = recipients;
    // QFile::open() makes no folders, so both must exist before the attachments are written into
    // them.
    QDir().mkpath(s.folder + QStringLiteral("PDF"));
    QDir().mkpath(s.folder + QStringLiteral("System"));
    // 10 MB: invitation 10 %, ZSO 40 %, FCI standard 30 %, extra file 20 %
    const qsizetype total = qsizetype(mb) << 20;
    writeRandom(exam::invitationPdfPath(s.folder, exam::examFileStem(QStringLiteral("JP"), QStringLiteral("Groß Süstedt"),
                                                                     QStringLiteral("12.04.2025"))),
                total / 10);
    writeRandom(s.folder + QStringLiteral("System/ZSO.pdf"), total * 4 / 10);
    writeRandom(s.folder + QStringLiteral("System/FCI_339.pdf"), total * 3 / 10);
    // The last file takes the remainder, because the divisions round down. With --mb 1 the others
    // get 104,857, 419,430 and 314,572 bytes and this one 209,717, which adds up to exactly
    // 1,048,576.
    writeRandom(s.folder + QStringLiteral("Anfahrt.pdf"), total - total / 10 - total * 4 / 10 - total * 3 / 10);

    SmtpPeer peer;
    SmtpPeer::Options o;
    o.mode = QStringLiteral("starttls");
    o.user = sender;
    o.password = password;
    if (!peer.start(o))
        return 1;
    // The port is known once the peer runs, so the account and the curl arguments are built after
    // this line.
    s.port = peer.port();

    const mail::OutgoingMail m = participantsMail(s);
    const mail::MailAccount acc = account(s.port);

    // The message alone, without the network.
    QList<qint64> buildTimes;
    QByteArray message;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // The message of the last run is kept: curl sends it later, and its size goes into the
        // report.
        message = mail::buildMessage(acc, m);
        buildTimes << t.elapsed();
    }

    // The program's send procedure.
    mail::sendMail(acc, m); // warm-up
    QList<qint64> sendTimes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const mail::SendResult r = mail::sendMail(acc, m);
        sendTimes << t.elapsed();
        if (!r.ok()) {
            std::fprintf(stderr, "send failed: %s\n", qPrintable(r.errorText));
            return 1;
        }
    }

    // The same message through the curl command-line tool.
    const QString eml = s.folder + QStringLiteral("message.eml");
    {
        // The block closes the file, and so flushes it, before curl reads it.
        QFile f(eml);
        if (!f.open(QIODevice::WriteOnly) || f.write(message) != message.size())
            return 1;
    }
    QStringList curlArgs{QStringLiteral("-sS"),
                         QStringLiteral("--url"), QStringLiteral("smtp://%1:%2").arg(SmtpPeer::host()).arg(s.port),
                         QStringLiteral("--ssl-reqd"),
                         QStringLiteral("--cacert"), SmtpPeer::caDir() + QStringLiteral("ca.pem"),
                         QStringLiteral("--user"), sender + QLatin1Char(':') + password,
                         QStringLiteral("--login-options"), QStringLiteral("AUTH=LOGIN"),
                         QStringLiteral("--mail-from"), sender,
                         QStringLiteral("--mail-rcpt"), sender};
    for (const QString& r : m.hiddenRecipients)
        curlArgs << QStringLiteral("--mail-rcpt") << r;
    curlArgs << QStringLiteral("--upload-file") << eml;
    QList<qint64> curlTimes;
    for (int i = 0; i < runs; ++i) {
        QProcess curl;
        QElapsedTimer t;
        t.start();
        // The clock already runs when the process is created, so the curl times include process
        // start, unlike those of sendMail().
        curl.start(QStringLiteral("curl"), curlArgs);
        curl.waitForFinished(120000);
        curlTimes << t.elapsed();
        if (curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return 1;
        }
    }
    // Peak memory of one more curl run, measured by GNU time (package "time").
    long curlPeakKb = -1;
    if (QFile::exists(QStringLiteral("/usr/bin/time"))) {
        QProcess curl;
        // GNU time writes its line to stderr, where curl's own messages go too. The word PEAK
        // marks the number, so that section() can take what follows it: "PEAK 15230" gives 15230.
        curl.start(QStringLiteral("/usr/bin/time"),
                   QStringList{QStringLiteral("-f"), QStringLiteral("PEAK %M"), QStringLiteral("curl")} + curlArgs);
        curl.waitForFinished(120000);
        curlPeakKb = QString::fromLatin1(curl.readAllStandardError()).section(QStringLiteral("PEAK "), 1).trimmed().toLong();
    }

    // Peak memory of one send of the program, in a fresh process.
    QProcess once;
    // A new process is needed because the peak of this one already contains the builds and sends
    // above.
    once.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--send-once"), s.folder, QString::number(s.port), QString::number(recipients)});
    once.waitForFinished(120000);
    const QStringList numbers = QString::fromLatin1(once.readAllStandardOutput()).split(QLatin1Char(' '));

    // With 5 runs the peer is handed the warm-up, 5 program sends, 5 curl sends, the child's send
    // and, where GNU time exists, one more curl send: 13 messages.
    const int received = int(peer.envelopes().size());
    std::printf("attachments: %d MiB in %lld files; message %.1f MiB; %lld hidden recipients; %d runs\n", mb,
                qlonglong(m.attachments.size()), message.size() / 1048576.0, qlonglong(m.hiddenRecipients.size()),
                runs);
    std::printf("buildMessage (no network):     median %6.0f ms\n", median(buildTimes));
    std::printf("sendMail (program):            median %6.0f ms\n", median(sendTimes));
    std::printf("curl command line, same .eml:  median %6.0f ms (process start included)\n", median(curlTimes));
    std::printf("peak memory of one send:       %ld KiB before, %ld KiB after (+%ld KiB)\n", numbers.value(0).toLong(),
                numbers.value(1).toLong(), numbers.value(1).toLong() - numbers.value(0).toLong());
    std::printf("peak memory of curl:           %ld KiB%s\n", curlPeakKb, curlPeakKb < 0 ? " (no /usr/bin/time)" : "");
    std::printf("messages received by the peer: %d\n", received);
    return 0;
}
