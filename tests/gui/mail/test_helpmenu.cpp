/*
 * Runs the update check, the opening of the manual and program page, and the info window, with a
 * local HTTPS peer as the server and hooks in place of real prompts and the system shell. Tests
 * that depend on an update host set it through useUpdateHost(), then call the function under test
 * and compare what the hooks recorded: prompt texts in the Prompts log and URLs in m_opened. The
 * hooks are installed once in initTestCase(), while init() empties both records before each test
 * and each data row, so a comparison sees only what the current run produced.
 */
#include "../../core/update/httpspeer.h"

#include "app/appcontext.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "mainwindow/helpmenu.h"
#include "mainwindow/tform2.h"
#include "store/settings.h"

#include <QAction>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace qenta;
using namespace qenta::ui;

namespace {

const QString newVersionText = QStringLiteral("Neue Programmversion vorhanden. Download unter Hilfe -> Update.");
const QString offlineText = QStringLiteral("Keine Internetverbindung. Kann nicht auf Update prüfen.");

// Builds the list page the peer serves. The first entry has version 9.9 and another link text, so
// a check that simply took the first version on the page would report an update in the "same
// version" row and fail there.
QByteArray page(const QString& version)
{
    return "<ul>\n<li><a href=\"/download/7/\" title=\"Version 9.9\">Anderes</a></li>\n"
           "<li><a href=\"/download/120/\" title=\"Version "
           + version.toUtf8() + "\">QENTA</a></li>\n</ul>\n";
}

// Switches the update host for the running program. The environment variable has to be set before
// reloadDeployment(), which is what makes the new value take effect. The settings are loaded here
// as well, so a test that needs its own settings values must set them after this call.
void useUpdateHost(const QString& host)
{
    qputenv("QENTA_UPDATE_HOST", host.toUtf8());
    app::reloadDeployment();
    store::loadSettings();
}

} // namespace

class TestHelpMenu final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // URLs handed to the shell opener, in the order of the calls; nothing is really opened.
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        app::setProgramFolder(m_folder.path());
        qputenv("QENTA_EXTRA_CA", (HttpsPeer::caDir() + QStringLiteral("ca.pem")).toUtf8());
        // Every prompt gets a default answer at once, so no dialog waits for a user; the tests
        // read the texts from the log.
        Prompts::setHook([](const PromptRequest&) { return PromptAnswer{}; });
        // The return value tells the caller whether the system could open the URL. True is the
        // normal case here, and manualWithoutAPdfProgram() swaps in false for one call.
        setShellOpener([this](const QUrl& url) { m_opened << url; return true; });
    }

    void init()
    {
        Prompts::clearLog();
        m_opened.clear();
    }

    void updateCheck_data()
    {
        QTest::addColumn<QString>("offered"); // empty: no update server in this build
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("program"); // the version the settings hold; empty: the built one
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QStringList>("messages");
        const QString own = app::programVersion();
        QTest::newRow("no update server: no request, no message") << QString() << 0 << QString() << false
                                                                  << QStringList();
        QTest::newRow("same version") << own << 0 << QString() << false << QStringList();
        // The built version has no letters: a version with letters makes the case real.
        QTest::newRow("same version, other letter case") << QStringLiteral("0.0.1.6-RC2") << 0
                                                         << QStringLiteral("0.0.1.6-rc2") << false << QStringList();
        QTest::newRow("other version") << QStringLiteral("0.0.2.0") << 0 << QString() << true
                                       << QStringList{newVersionText};
        // The server does answer here, and its page offers the program's own version, but an error
        // status leads to the same message as a missing connection.
        QTest::newRow("error status") << own << 404 << QString() << false << QStringList{offlineText};
    }

    void updateCheck()
    {
        QFETCH(QString, offered);
        QFETCH(int, status);
        QFETCH(QString, program);
        QFETCH(bool, visible);
        QFETCH(QStringList, messages);
        // Only rows with a server need the extra CA, so the row without one still runs under Wine.
        if (!offered.isEmpty() && testsupport::underWine())
            QSKIP("under Wine the extra CA file cannot be trusted (PFXImportCertStore without a key)");
        HttpsPeer peer;
        if (offered.isEmpty()) {
            useUpdateHost(QString());
        } else {
            QVERIFY(peer.start(page(offered), QStringLiteral("server"), status));
            useUpdateHost(peer.host());
        }
        // Set after useUpdateHost(), because that call loads the settings again.
        if (!program.isEmpty())
            store::settings().programVersion = program;
        QAction menuItem11(QStringLiteral("Update"));
        // Starts hidden, so a visible entry afterwards can only come from runUpdateCheck().
        menuItem11.setVisible(false);
        QWidget parent;
        runUpdateCheck(&menuItem11, &parent);
        QCOMPARE(menuItem11.isVisible(), visible);
        QCOMPARE(Prompts::loggedTexts(), messages);
        if (!offered.isEmpty()) {
            // One check makes exactly one request. An extra one, such as a retry, fails here even
            // when the messages are right.
            QCOMPARE(peer.requests().size(), 1);
            QCOMPARE(peer.requests().first().value(QStringLiteral("path")).toString(), QStringLiteral("/addonlist"));
        }
    }

    void unreachableServer()
    {
        QTcpServer probe;
        // Port 0 lets the system choose a free port. The number is read while the socket still
        // listens, since it is gone after close().
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        useUpdateHost(QStringLiteral("127.0.0.1:%1").arg(port));
        QAction menuItem11(QStringLiteral("Update"));
        menuItem11.setVisible(false);
        runUpdateCheck(&menuItem11, nullptr);
        QVERIFY(!menuItem11.isVisible());
        QCOMPARE(Prompts::loggedTexts(), QStringList{offlineText});
    }

    void manualAndProgramPage()
    {
        useUpdateHost(QStringLiteral("qenta.example.org"));
        openManual(nullptr); // the file is missing: still no message
        openProgramPage();
        // The list comparison covers the order too: first the manual as a local file URL, then the
        // program page on the configured host.
        QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(app::programFolder() + QStringLiteral("System/Anleitung.pdf")),
                                        QUrl(QStringLiteral("https://qenta.example.org/qenta"))}));
        QVERIFY(Prompts::log().isEmpty());
    }

    // The manual is there, but the system has no program for PDF files: said, with the path as
    // the system writes it.
    void manualWithoutAPdfProgram()
    {
        const QString manual = app::programFolder() + QStringLiteral("System/Anleitung.pdf");
        QVERIFY(QDir().mkpath(QFileInfo(manual).path()));
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0);
        file.close();
        // False stands for a system that has no program for the file. The usual opener is put back
        // and the file removed before the first comparison, because a failing QCOMPARE leaves the
        // function at once and later tests would inherit both.
        setShellOpener([this](const QUrl& url) { m_opened << url; return false; });
        openManual(nullptr);
        setShellOpener([this](const QUrl& url) { m_opened << url; return true; });
        QFile::remove(manual);
        QCOMPARE(m_opened.size(), 1);
        const QStringList shown = Prompts::loggedTexts();
        QCOMPARE(shown.size(), 1);
        // Only the start of the message is compared. The path inside it must be absolute and use
        // the system's separators, so backslashes on Windows.
        QVERIFY2(shown.first().startsWith(QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: auf diesem "
                                                         "Computer ist kein Programm")
                                              .arg(QDir::toNativeSeparators(QFileInfo(manual).absoluteFilePath()))),
                 qPrintable(shown.first()));
        QCOMPARE(Prompts::log().first().kind, PromptRequest::Kind::Error);
    }

    void infoWindow()
    {
        // The port is given on purpose: the line about the request, lines[15], must name the host
        // without ":8443".
        useUpdateHost(QStringLiteral("qenta.example.org:8443"));
        TForm2 info;
        QCOMPARE(info.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(info.size(), QSize(559, 447));
        auto* memo = info.findChild<QTextEdit*>(QStringLiteral("Memo1"));
        QVERIFY(memo);
        QVERIFY(memo->isReadOnly());
        QVERIFY(!memo->isEnabled());
        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 20);
        QCOMPARE(lines, infoLines(app::deployment()));
        QCOMPARE(lines[1], QStringLiteral("Erstellt von ") + app::deployment().infoAuthor);
        QCOMPARE(lines[6], QStringLiteral("danach an die Teilnehmer und Richter per E-Mail geandt werden."));
        QCOMPARE(lines[14], QStringLiteral("Beim Start des Programmes wird auf eine neue Version geprüft."));
        QCOMPARE(lines[15], QStringLiteral("Dazu wird eine Anfrage an qenta.example.org gesendet."));
        QCOMPARE(lines[16], QStringLiteral("Das Kartenmaterial wird von OpenStreet Map verwendet."));
        QCOMPARE(lines[17], QLatin1Char('(') + app::deployment().infoMapUrl + QLatin1Char(')'));
        QCOMPARE(lines[19], QStringLiteral("sonstigen Dritten gesendet."));
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
            QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

        // Drawn in the normal text colours: the background is the base colour of an enabled
        // field, and the letters are drawn in the text colour (not in a disabled grey).
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        // RGB32 has no transparency, so the pixels can be compared directly with palette colours.
        const QImage drawn = memo->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The memo is disabled, so the colours are asked for from the Active group by name; its
        // current group would give the disabled ones.
        const QPalette normal = QApplication::palette(memo);
        QCOMPARE(QColor(drawn.pixel(2, 2)), normal.color(QPalette::Active, QPalette::Base));
        int textPixels = 0;
        // Counts only pixels that match the text colour exactly. Smoothed letter edges have mixed
        // colours and do not count, hence a low limit of 100 instead of an exact number.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                textPixels += QColor(drawn.pixel(x, y)) == normal.color(QPalette::Active, QPalette::Text);
        QVERIFY2(textPixels > 100, qPrintable(QString::number(textPixels)));
        info.hide();

        // without an update server the window does not claim a request
        app::Deployment none = app::deployment();
        // Works on a copy, so the deployment in use keeps its host.
        none.updateHost.clear();
        QVERIFY(!infoLines(none).join(QLatin1Char(' ')).contains(QStringLiteral("Anfrage an ")));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc code has to be included
// below it.
QTEST_MAIN(TestHelpMenu)
#include "test_helpmenu.moc"
