// The title bars as a real window system shows them (run under Xvfb on the xcb platform; the
// offscreen platform never formats a title).

#include "mainwindowfixture.h"

#include "mainwindow/startup.h"

#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The name the X server holds for the window, as a window manager or task bar reads it.
QString shownTitle(QWidget* window)
{
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, {u"getwindowname"_s, QString::number(window->winId())});
    if (!xdotool.waitForFinished(5000))
        return u"<xdotool did not answer>"_s;
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

} // namespace

class TestWindowTitles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs an X server (the test command runs it under xvfb-run)");
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("needs xdotool");
        qenta::ui::setUpApplication();
    }

    void captionsAsGiven()
    {
        fixture::Env env;
        const QString db = env.workPath(u"verein.db"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        const QList<std::pair<QWidget*, QString>> windows = {
            {w.get(), u"Prüfungen QENTA"_s},     {w->settingsWindow(), u"Einstellungen"_s},
            {w->judgesWindow(), u"Richter"_s},   {w->officesWindow(), u"Meldestellen"_s},
            {w->dogsWindow(), u"Hunde"_s},       {w->infoWindow(), u"Info"_s},
        };
        for (const auto& [window, caption] : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(shownTitle(window), caption);
            if (window != w.get())
                window->hide();
        }
    }
};

QTEST_MAIN(TestWindowTitles)
#include "test_windowtitles.moc"
