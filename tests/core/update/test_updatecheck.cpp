/*
 * Tests the update check in two layers: compareWithPage() on page bytes held in memory, then
 * fetchPage() and checkForUpdate() against servers on the loopback address. The HTTPS rows rely on
 * the test CA that initTestCase() sets up. Each _data function fills the rows that Qt Test feeds
 * one by one to the function of the same name. The last two tests use a bare QTcpServer instead of
 * HttpsPeer, since no TLS answer is wanted there.
 */
#include "httpspeer.h"

#include "app/appcontext.h"
#include "update/updatecheck.h"

#include <QtTest>

using namespace qenta;
using namespace qenta::update;

namespace {

// line() spells this path out again inside its link; the two must agree, or its lines would no
// longer match.
const QString downloadPath = QStringLiteral("/download/120/");

QByteArray line(const QString& version)
{
    return "<li><a href=\"https://example.org/download/120/\" title=\"Version " + version.toUtf8() + "\">QENTA</a></li>";
}

} // namespace

class TestUpdateCheck final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The variable has to be set before the reload, which would otherwise miss it. Qt Test
        // runs initTestCase() once, ahead of the other tests.
        qputenv("QENTA_EXTRA_CA", (HttpsPeer::caDir() + QStringLiteral("ca.pem")).toUtf8());
        app::reloadDeployment();
    }

    void compareWithPage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("program");
        QTest::addColumn<VersionState>("expected");
        const QString v = QStringLiteral("0.0.1.6");
        // Has a different download path, so its version 9.9 must never be the one compared.
        const QByteArray other = "<li><a href=\"/download/7/\" title=\"Version 9.9\">Anderes</a></li>";
        QTest::newRow("equal") << other + "\n" + line(v) + "\n" << v << VersionState::Equal;
        QTest::newRow("other version") << line(QStringLiteral("0.0.2.0")) << v << VersionState::Different;
        // Only equality counts, not order: an older version on the page is Different, just like a
        // newer one.
        QTest::newRow("older version") << line(QStringLiteral("0.0.1.5")) << v << VersionState::Different;
        QTest::newRow("letter case only") << line(QStringLiteral("1.0-rc2")) << QStringLiteral("1.0-RC2")
                                          << VersionState::Equal;
        // Together with the row above this limits case folding to ASCII: rc matches RC, but ä does
        // not match Ä.
        QTest::newRow("umlaut case is not folded") << line(QStringLiteral("1.0-ä")) << QStringLiteral("1.0-Ä")
                                                   << VersionState::Different;
        QTest::newRow("no matching line") << other + "\n" << v << VersionState::NoMatchingLine;
        QTest::newRow("empty page") << QByteArray() << v << VersionState::NoMatchingLine;
        QTest::newRow("first of two matching lines: equal") << line(v) + "\n" + line(QStringLiteral("2.0")) << v
                                                            << VersionState::Equal;
        // The second line would be equal, yet the first match decides. The CR LF break is covered
        // here too.
        QTest::newRow("first of two matching lines: other") << line(QStringLiteral("2.0")) + "\r\n" + line(v) << v
                                                            << VersionState::Different;
        // If a lone CR did not end a line, both links would form one line whose first title is
        // 9.9, and the result would not be Equal.
        QTest::newRow("CR line breaks") << other + "\r" + line(v) << v << VersionState::Equal;
        // The tag <a href="xyz"> is 14 characters long, so the version starts at the 15th and runs
        // up to the quote.
        QTest::newRow("no marker: from the 15th character")
            << QByteArray("<a href=\"xyz\">0.0.1.6\" /download/120/") << v << VersionState::Equal;
        QTest::newRow("no marker, other text at the 15th character")
            << QByteArray("/download/120/ 0.0.1.6\"") << v << VersionState::Different;
        // The version text is right, but without a closing quote it must not count as equal.
        QTest::newRow("marker without closing quote") << QByteArray("/download/120/ title=\"Version 0.0.1.6") << v
                                                      << VersionState::Different;
        QTest::newRow("value shorter than the skipped part") << QByteArray("/download/120/ title=\"abc\"") << v
                                                             << VersionState::Different;
    }

    void compareWithPage()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, program);
        QFETCH(VersionState, expected);
        QCOMPARE(update::compareWithPage(page, downloadPath, program), expected);
    }

    void fetchOverHttps_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("path");
        QTest::addColumn<UpdateOutcome>("expected");
        // The status and certificate rows below serve this matching page too, so a Failed result
        // there cannot come from the page text.
        const QByteArray same = line(QStringLiteral("0.0.1.6"));
        QTest::newRow("same version") << same << "server" << "/addonlist" << UpdateOutcome::UpToDate;
        QTest::newRow("new version") << line(QStringLiteral("0.0.2.0")) << "server" << "/addonlist"
                                     << UpdateOutcome::NewVersion;
        // A page that loads but has no matching line is reported as Failed, not as UpToDate.
        QTest::newRow("page without the program") << QByteArray("<html></html>") << "server" << "/addonlist"
                                                  << UpdateOutcome::Failed;
        QTest::newRow("status 404") << same << "server" << "/status/404" << UpdateOutcome::Failed;
        QTest::newRow("status 500") << same << "server" << "/status/500" << UpdateOutcome::Failed;
        QTest::newRow("redirect is not followed") << same << "server" << "/status/301" << UpdateOutcome::Failed;
        QTest::newRow("untrusted certificate") << same << "other" << "/addonlist" << UpdateOutcome::Failed;
        QTest::newRow("certificate for another host") << same << "wrongname" << "/addonlist" << UpdateOutcome::Failed;
    }

    void fetchOverHttps()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, cert);
        QFETCH(QString, path);
        QFETCH(UpdateOutcome, expected);
        // The test CA comes in as the deployment's extra CA file. Qt's Schannel backend hands such
        // certificates to Windows as a PKCS #12 blob without a key, which Wine's PFXImportCertStore
        // refuses ("GnuTLS error: The requested data were not available."): the certificate cannot
        // be trusted there. The cases that must fail still run.
        if (cert == QLatin1String("server") && testsupport::underWine())
            QSKIP("under Wine the extra CA file cannot be trusted (PFXImportCertStore without a key)");
        // A new peer for each row brings its own port and an empty log, so the request counts
        // below cover this row alone.
        HttpsPeer peer;
        QVERIFY(peer.start(page, cert));
        QCOMPARE(checkForUpdate(QUrl(peer.url(path)), downloadPath, QStringLiteral("0.0.1.6")), expected);
        if (cert == QLatin1String("server")) {
            const QList<QJsonObject> requests = peer.requests();
            // One entry means no retry and no followed redirect. QCOMPARE leaves the function on a
            // mismatch, so requests[0] is read only when it exists.
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests[0].value(QStringLiteral("path")).toString(), path);
            QCOMPARE(requests[0].value(QStringLiteral("accept")).toString(),
                     QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
            QCOMPARE(requests[0].value(QStringLiteral("user_agent")).toString(),
                     QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
        } else {
            // With a rejected certificate the TLS handshake fails before any HTTP request is sent,
            // so the log must stay empty.
            QCOMPARE(peer.requests().size(), 0);
        }
    }

    void silentServerEndsWithinLimit()
    {
        QTcpServer silent; // accepted by the system, never answered
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QElapsedTimer timer;
        timer.start();
        const FetchResult r = fetchPage(QUrl(QStringLiteral("https://127.0.0.1:%1/addonlist").arg(silent.serverPort())));
        QVERIFY(!r.ok);
        // No limits were passed, so the default inactivity limit applies; 3000 ms of slack absorbs
        // slow machines.
        QVERIFY2(timer.elapsed() < FetchLimits().inactivityMs + 3000, qPrintable(QString::number(timer.elapsed())));
        qInfo("ended after %lld ms: %s", timer.elapsed(), qPrintable(r.error));
    }

    // A listening server on a plain HTTP address: not even a connection is made, and the message
    // says why.
    void plainHttpIsRefused()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QString url = QStringLiteral("http://127.0.0.1:%1/addonlist").arg(server.serverPort());
        const FetchResult r = fetchPage(QUrl(url), FetchLimits{1000, 2000});
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("Nur HTTPS-Adressen werden abgefragt: ") + url);
        // Waits up to 200 ms for a connection and returns false if none arrives.
        QVERIFY(!server.waitForNewConnection(200));
    }
};

// Runs the tests under a QCoreApplication, which gives the network classes an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "test_updatecheck.moc"
