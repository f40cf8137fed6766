/*
 * Exercises the map widget against a local tile server run as a separate process, checking
 * positions, zooming, dragging, loading order, caching, TLS checks and the exported picture. Tests
 * that need tiles start a server, point a view at it, set the exam place and spin the event loop
 * until loading ends. They then compare the view's own state with the request counters read back
 * from the server. Before each test the environment overrides, the tile cache and the prompt log
 * are reset, so a tile found in the cache was stored by the same test.
 */
#include "app/appcontext.h"
#include "common/prompts.h"
#include "documents/mapview.h"
#include "map/mappicture.h"
#include "peers/peerprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using namespace qenta;

namespace {

// At zoom 14 this longitude gives (9.8765 + 180) / 360 × 16384 ≈ 8641.49, so the place lies in
// tile column 8641. The tile numbers expected in the tests follow from these two coordinates and
// must change with them.
constexpr double kLon = 9.8765;
constexpr double kLat = 51.2345;
// The centre is pixel (208, 195), the base of the pixel positions in the tests. With 256 pixel
// tiles the view spans columns 8640 to 8642 and rows 5467 and 5468 at zoom 14, hence the 6 tiles
// counted below.
const QSize kViewSize(416, 390);

// tests/peers/tile_server.py on a free loopback port.
class TileServer
{
public:
    explicit TileServer(const QStringList& args = {})
    {
        // The certificate option alone decides the scheme, so the tile URL and the stats URL both
        // follow it.
        if (args.contains(QStringLiteral("--cert")))
            m_scheme = QStringLiteral("https");
        const int port = PeerProcess::freePort();
        // The port is stored only after a successful start. A failed one leaves 0, which running()
        // reports as false, so tests check that before using the URL.
        if (m_peer.start(QStringLiteral("tile_server.py"), QStringList{QStringLiteral("--port"), QString::number(port)} + args,
                         "tile"))
            m_port = port;
    }
    bool running() const { return m_port > 0; }
    QString tileUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/{z}/{x}/{y}.png").arg(m_scheme).arg(m_port);
    }
    // Blocks the caller in a local event loop, while timers and the events of any live view keep
    // being handled.
    QJsonObject stats() const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("%1://127.0.0.1:%2/stats").arg(m_scheme).arg(m_port)));
        // The counters only: the map's own requests are the ones whose certificate checks count.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // A server with a certificate from an untrusted CA must still answer here, otherwise the
        // rejected TLS cases could not be told from a server that is down.
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        request.setSslConfiguration(ssl);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends the wait after 5 s if no answer comes; the body is then empty or incomplete and
        // parses to an empty object.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    // Yields -1 when the counter could not be read, so a test expecting 0 requests fails instead
    // of passing on a dead server.
    int requests() const { return stats().value(QStringLiteral("requests")).toInt(-1); }

private:
    PeerProcess m_peer;
    QString m_scheme = QStringLiteral("http");
    int m_port = 0;
};

// Polls with qWait, which keeps the event loop running; a plain sleep would stop the replies from
// arriving. The result tells only that loading ended, not that tiles arrived: failed tiles end it
// as well, so callers check hasTile() where it matters.
bool waitLoaded(MapView& view, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (view.isLoading() && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return !view.isLoading();
}

void showExamPlace(MapView& view)
{
    // What the window adaptation does when an exam becomes current.
    view.setCenter(kLon, kLat);
    // Replaces group 1 with a single point, so repeated calls must not pile up markers.
    view.setPoints(1, {{QStringLiteral("Treffpunkt"), kLon, kLat}});
}

int countPixels(const QImage& image, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}

} // namespace

class TestMapView : public QObject
{
    Q_OBJECT

private:
    // The cache directory and the URL are set before show(), so the first requests already use
    // them. The caller still has to set the place.
    std::unique_ptr<MapView> makeView(const QString& tileUrl, const QString& cacheDir)
    {
        auto view = std::make_unique<MapView>();
        view->setCacheDirectory(cacheDir);
        view->setTileUrl(tileUrl);
        view->resize(kViewSize);
        view->show();
        return view;
    }

private Q_SLOTS:
    void init()
    {
        // The variables outlive the test that set them, so they are removed first and the
        // deployment is read again; otherwise the URL or CA of an earlier test would carry over.
        qunsetenv("QENTA_EXTRA_CA");
        qunsetenv("QENTA_TILE_URL");
        app::reloadDeployment();
        // A new empty directory for each test function and data row; the assignment deletes the
        // previous one. By then the views of the previous test, being locals, are gone.
        m_cache = std::make_unique<QTemporaryDir>();
        ui::Prompts::clearLog();
    }

    void defaults()
    {
        MapView view;
        QCOMPARE(view.zoom(), 14);
        QCOMPARE(view.toolTip(), QString("Use Mousewheel to Zoom\nLeft Mouse Klick to move"));
        QCOMPARE(view.tileUrl(), QString("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
        // The variable takes effect through reloadDeployment(), and a view built afterwards picks
        // it up as its default URL.
        qputenv("QENTA_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
        app::reloadDeployment();
        MapView local;
        QCOMPARE(local.tileUrl(), QString("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    }

    void centresOnExamPlaceWithOneMeetingPoint()
    {
        TileServer server;
        QVERIFY(server.running());
        auto view = makeView(server.tileUrl(), m_cache->path());
        // Setting the same place three times must leave one point and still request each tile
        // once.
        for (int i = 0; i < 3; ++i)
            showExamPlace(*view);
        QCOMPARE(view->centerLongitude(), kLon);
        QCOMPARE(view->centerLatitude(), kLat);
        QCOMPARE(view->zoom(), 14);
        const QList<MapView::Point> points = view->points(1);
        QCOMPARE(points.size(), 1);
        QCOMPARE(points.first().name, QString("Treffpunkt"));
        const QPointF at = view->viewPosition(kLon, kLat);
        QVERIFY(qAbs(at.x() - 208) < 1e-6 && qAbs(at.y() - 195) < 1e-6);

        QVERIFY(waitLoaded(*view));
        const QJsonObject stats = server.stats();
        QStringList paths;
        for (const QJsonValue& p : stats.value("paths").toArray())
            paths << p.toString();
        QVERIFY2(paths.contains("/14/8641/5467.png"), qPrintable(paths.join(' ')));
        QCOMPARE(paths.size(), 6); // each tile of the view once
        // The list must hold exactly one entry, so a tile request sent with another user agent
        // fails the test.
        QCOMPARE(stats.value("agents").toArray().toVariantList(),
                 QVariantList{QString("QENTA-Pruefungen/") + app::programVersion()});

        // Drawn: tiles (not the neutral background), the red marker, the aqua label.
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // RGB32 pixels read back as fully opaque, as qRgb() builds them, so whole values can be
        // compared. Zero matches means the tiles cover the view without a gap.
        QCOMPARE(countPixels(shot, [](QRgb c) { return c == qRgb(0xE5, 0xE3, 0xDF); }), 0);
        QVERIFY(countPixels(shot, [](QRgb c) { return c == qRgb(0, 255, 255); }) > 200);
        QCOMPARE(shot.pixel(208, 195 - 15), qRgb(0xE0, 0x20, 0x20)); // inside the pin above its tip
        // Optional: with the variable set to a file name, the picture is kept for a look by eye.
        if (const QByteArray out = qgetenv("QENTA_MAP_SCREENSHOT"); !out.isEmpty())
            shot.save(QString::fromLocal8Bit(out));
        QVERIFY(ui::Prompts::log().isEmpty());
    }

    void zoomStopsAtTheLimits()
    {
        MapView view;
        view.setTileUrl(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
        view.setCacheDirectory(m_cache->path());
        view.resize(kViewSize);
        view.setCenter(kLon, kLat);
        // 25 steps are more than the range from 0 to 19 has, so the loops run into both limits and
        // the surplus steps must do nothing.
        for (int i = 0; i < 25; ++i)
            view.zoomOut();
        QCOMPARE(view.zoom(), 0);
        view.zoomIn();
        QCOMPARE(view.zoom(), 1);
        for (int i = 0; i < 25; ++i)
            view.zoomIn();
        QCOMPARE(view.zoom(), 19);
        view.zoomIn();
        QCOMPARE(view.zoom(), 19);
        // Buttons zoom about the centre: the place stays put.
        QVERIFY(qAbs(view.centerLongitude() - kLon) < 1e-9 && qAbs(view.centerLatitude() - kLat) < 1e-9);

        // The wheel: one notch is one step, the place under the cursor stays under it.
        view.setZoom(14);
        // Off the centre on purpose: at (208, 195) zooming about the cursor and about the centre
        // would give the same result.
        const QPointF cursor(100, 80);
        const auto wheel = [&](int delta) {
            // A vertical angle delta of 120 is one notch of a usual wheel. sendEvent() delivers at
            // once, so the zoom can be checked right after the call.
            QWheelEvent event(cursor, view.mapToGlobal(cursor), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &event);
        };
        const double lonBefore = view.centerLongitude();
        wheel(120);
        QCOMPARE(view.zoom(), 15);
        // The place under the cursor stays: the former centre moves twice as far from the cursor.
        const QPointF moved = view.viewPosition(kLon, kLat);
        QVERIFY2(qAbs(moved.x() - 316) < 1e-6 && qAbs(moved.y() - 310) < 1e-6,
                 qPrintable(QString("%1 %2").arg(moved.x()).arg(moved.y())));
        // Zooming out at the same cursor position must undo the step, including the shift of the
        // centre.
        wheel(-120);
        QCOMPARE(view.zoom(), 14);
        QVERIFY(qAbs(view.centerLongitude() - lonBefore) < 1e-9);
        wheel(60);
        QCOMPARE(view.zoom(), 14); // half a notch waits for the other half
        wheel(60);
        QCOMPARE(view.zoom(), 15);
        view.setZoom(0);
        wheel(-120);
        QCOMPARE(view.zoom(), 0);
    }

    void leftDragMovesTheMap()
    {
        MapView view;
        view.setTileUrl(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
        view.setCacheDirectory(m_cache->path());
        view.resize(kViewSize);
        view.setCenter(kLon, kLat);
        const auto mouse = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, pos, view.mapToGlobal(pos), button, held, Qt::NoModifier);
            QApplication::sendEvent(&view, &event);
        };
        // A drag with the right button must leave the map where it is.
        mouse(QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
        mouse(QEvent::MouseMove, {260, 200}, Qt::NoButton, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, {260, 200}, Qt::RightButton, Qt::NoButton);
        QCOMPARE(view.centerLongitude(), kLon);

        mouse(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
        // Two moves add up to (100, -40), so the place goes from (208, 195) to (308, 155). A drag
        // that counted only the last step would end elsewhere.
        mouse(QEvent::MouseMove, {250, 180}, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, {300, 160}, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, {300, 160}, Qt::LeftButton, Qt::NoButton);
        const QPointF at = view.viewPosition(kLon, kLat);
        QVERIFY2(qAbs(at.x() - 308) < 1e-6 && qAbs(at.y() - 155) < 1e-6,
                 qPrintable(QString("%1 %2").arg(at.x()).arg(at.y())));
        mouse(QEvent::MouseMove, {400, 100}, Qt::NoButton, Qt::NoButton); // released: no more moving
        QCOMPARE(view.viewPosition(kLon, kLat), at);
    }

    void loadsTwoAtATimeWithoutBlocking()
    {
        TileServer server({"--delay", "0.4"});
        QVERIFY(server.running());
        auto view = makeView(server.tileUrl(), m_cache->path());
        QElapsedTimer clock;
        clock.start();
        showExamPlace(*view);
        // The limit is half of one tile's delay, so waiting for even a single reply here would
        // exceed it.
        QVERIFY(clock.elapsed() < 200); // the call only queues the tiles

        int ticks = 0;
        int mostInFlight = 0;
        QTimer timer;
        timer.setInterval(20);
        // Runs in the same thread as the view: it samples the number of open requests and, by its
        // tick count, shows whether loading holds up the event loop.
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            mostInFlight = std::max(mostInFlight, view->requestsInFlight());
        });
        timer.start();
        QVERIFY(view->isLoading());
        QVERIFY(waitLoaded(*view));
        const qint64 took = clock.elapsed();
        timer.stop();

        const QJsonObject stats = server.stats();
        QCOMPARE(stats.value("requests").toInt(), 6);
        QCOMPARE(stats.value("max_concurrent").toInt(), 2);
        QCOMPARE(mostInFlight, 2);
        // Three rounds of 0.4 s make 1.2 s; the limit of 1100 ms leaves some room for timer
        // inaccuracy.
        QVERIFY2(took >= 1100, qPrintable(QString::number(took))); // 6 tiles × 0.4 s, two at a time
        // A quarter of the possible ticks is enough: 1200 ms would allow 60 ticks at 20 ms, and 15
        // are required. A blocked event loop would stay far below.
        QVERIFY2(ticks >= took / 20 / 4, qPrintable(QString("%1 ticks in %2 ms").arg(ticks).arg(took)));
    }

    void fetchesOnlyWhileShown()
    {
        TileServer server;
        QVERIFY(server.running());
        MapView view;
        view.setCacheDirectory(m_cache->path());
        view.setTileUrl(server.tileUrl());
        view.resize(kViewSize);
        showExamPlace(view);
        // Gives a wrongly started request time to reach the server before the counter is read.
        QTest::qWait(200);
        QVERIFY(!view.isLoading());
        QCOMPARE(server.requests(), 0);
        view.show();
        QVERIFY(waitLoaded(view));
        QCOMPARE(server.requests(), 6);
    }

    // The tiles are asked for from the map's first paint on: a window shows at once, without
    // waiting for the connection and the cache to be set up.
    void fetchesOnceFirstPainted()
    {
        TileServer server;
        QVERIFY(server.running());
        MapView view;
        view.setUpdatesEnabled(false); // shown, but not painted yet
        view.setCacheDirectory(m_cache->path());
        view.setTileUrl(server.tileUrl());
        view.resize(kViewSize);
        showExamPlace(view);
        view.show();
        QTest::qWait(200);
        // Unlike a hidden view, a shown but unpainted one already counts as loading, though
        // nothing has been requested. waitLoaded() therefore cannot return early between show()
        // and the first paint.
        QVERIFY(view.isLoading());
        QCOMPARE(server.requests(), 0);
        view.setUpdatesEnabled(true);
        QVERIFY(waitLoaded(view));
        QCOMPARE(server.requests(), 6);
    }

    void secondViewComesFromTheCache()
    {
        TileServer server;
        QVERIFY(server.running());
        {
            // The inner scope destroys the first view before the second opens the same directory,
            // so the tiles can only come from what was stored on disk.
            auto first = makeView(server.tileUrl(), m_cache->path());
            showExamPlace(*first);
            QVERIFY(waitLoaded(*first));
        }
        QCOMPARE(server.requests(), 6);

        auto second = makeView(server.tileUrl(), m_cache->path());
        showExamPlace(*second);
        QVERIFY(waitLoaded(*second));
        QVERIFY(second->hasTile({14, 8641, 5467}));
        // Still the 6 requests of the first view: fresh entries are used without asking the server
        // again.
        QCOMPARE(server.requests(), 6);
    }

    void offlineShowsWhatTheCacheHolds()
    {
        QString url;
        {
            TileServer server({"--max-age", "0"}); // stored, but stale at once
            QVERIFY(server.running());
            // Kept beyond the server's life, because the second view must ask for exactly the same
            // URL, port included, as the first.
            url = server.tileUrl();
            auto first = makeView(url, m_cache->path());
            showExamPlace(*first);
            QVERIFY(waitLoaded(*first));
        }
        auto offline = makeView(url, m_cache->path()); // nobody listens there any more
        showExamPlace(*offline);
        QVERIFY(waitLoaded(*offline));
        QVERIFY(offline->hasTile({14, 8641, 5467}));
        offline->zoomOut(); // never fetched: stays empty, without any message
        QVERIFY(waitLoaded(*offline));
        // The parent of the tile above: halving 8641 and 5467 and rounding down gives 4320 and
        // 2733.
        QVERIFY(!offline->hasTile({13, 4320, 2733}));
        QVERIFY(ui::Prompts::log().isEmpty());
    }

    void pictureOfTheView()
    {
        TileServer server;
        QVERIFY(server.running());
        auto view = makeView(server.tileUrl(), m_cache->path());
        showExamPlace(*view);
        QVERIFY(waitLoaded(*view));

        QElapsedTimer clock;
        clock.start();
        const QByteArray stored = view->takePicture();
        const qint64 took = clock.nsecsElapsed() / 1000;
        qInfo("takePicture: %lld us, %lld bytes", took, qint64(stored.size()));

        // The length is given because the header contains zero bytes, at which a plain C string
        // would end. The last two bytes compared are the JPEG start marker, and the data has to
        // close with the end marker FF D9.
        QCOMPARE(stored.left(10), QByteArray("\x04\x00\x00\x00jpeg\xFF\xD8", 10));
        QVERIFY(stored.endsWith("\xFF\xD9"));
        const QImage image = map::readMapPicture(stored);
        QCOMPARE(image.size(), kViewSize);
        // The meeting point's label survives the JPEG round trip.
        QVERIFY(countPixels(image, [](QRgb c) { return qBlue(c) > 200 && qGreen(c) > 200 && qRed(c) < 60; }) > 100);
    }

    void tlsChecksTheTileServer_data()
    {
        // The server's certificate and the trust in the test CA vary independently; only a
        // matching name signed by a trusted CA may load.
        QTest::addColumn<QString>("cert");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<bool>("loads");
        QTest::newRow("test CA trusted") << "server" << true << true;
        QTest::newRow("test CA not trusted") << "server" << false << false;
        QTest::newRow("name does not match") << "wrongname" << true << false;
        QTest::newRow("signed by another CA") << "other" << true << false;
    }
    void tlsChecksTheTileServer()
    {
        QFETCH(QString, cert);
        QFETCH(bool, trustTestCa);
        QFETCH(bool, loads);
        // Skips only the row that has to load; the rows expecting a refusal still run there.
        if (loads && testsupport::underWine())
            QSKIP("under Wine the extra CA file cannot be trusted (PFXImportCertStore without a key)");
        QVERIFY(QFile::exists(PeerProcess::caDir() + "ca.pem"));
        TileServer server({"--cert", PeerProcess::caDir() + cert + ".pem", "--key", PeerProcess::caDir() + cert + ".key"});
        QVERIFY(server.running());
        // This view gets no setTileUrl(), so the URL and the extra CA both come from the
        // deployment. They have to be set before the reload, and the view built after it.
        qputenv("QENTA_TILE_URL", server.tileUrl().toUtf8());
        if (trustTestCa)
            qputenv("QENTA_EXTRA_CA", (PeerProcess::caDir() + "ca.pem").toUtf8());
        app::reloadDeployment();

        MapView view;
        view.setCacheDirectory(m_cache->path());
        view.resize(kViewSize);
        view.show();
        showExamPlace(view);
        QVERIFY(waitLoaded(view));
        QCOMPARE(view.hasTile({14, 8641, 5467}), loads);
        // A refused certificate ends the connection before any tile request is sent, so the
        // counter stays at 0 and not merely the tiles missing.
        QCOMPARE(server.requests(), loads ? 6 : 0);
        // A refused server is said on the map, and the view counts as incomplete.
        QCOMPARE(view.isViewComplete(), loads);
        QCOMPARE(view.unavailableHint().isEmpty(), loads);
    }

    // A tile reply larger than a tile can be is cut off and counts as a failed tile, also a body
    // that never ends (the inactivity timeout never fires while data keeps coming).
    void oversizedTileFails_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::newRow("endless body") << QStringList{"--endless"};
        QTest::newRow("endless body, 2 GB announced") << QStringList{"--endless", "--declare-length"};
    }
    void oversizedTileFails()
    {
        QFETCH(QStringList, serverArgs);
        // Both variants keep sending data; the second also announces a length, so the limit has to
        // hold with and without one.
        TileServer server(serverArgs);
        QVERIFY(server.running());
        auto view = makeView(server.tileUrl(), m_cache->path());
        showExamPlace(*view);
        // Without a limit the first replies never end, and no tile ever counts as failed.
        QTRY_COMPARE_WITH_TIMEOUT(view->unavailableHint(),
                                  QStringLiteral("Die Karte kann nicht geladen werden: keine Verbindung zum Kartenserver."),
                                  15000);
        QVERIFY(!view->hasTile({14, 8641, 5467}));
        QVERIFY(!view->isViewComplete());
    }

private:
    // Holds the tile cache on disk, so that several views within one test can share it.
    std::unique_ptr<QTemporaryDir> m_cache;
};

QTEST_MAIN(TestMapView)
#include "test_mapview.moc"
