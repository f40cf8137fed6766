/*
 * Checks the tile arithmetic of a web map and the reading and writing of stored map pictures. The
 * tile tests turn longitude and latitude into world pixels, then ask which tiles a view needs,
 * where they lie and what address they have. The picture tests encode a small generated image,
 * wrap or damage its bytes and compare what the reader returns with an expected size; an invalid
 * size stands for a null image. One test decodes ahead in a second thread, whose result the reader
 * keeps for its next call.
 */
#include "map/mappicture.h"
#include "map/tilemath.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <thread>

using namespace qenta;

namespace {

// The colour follows the position, so a shifted or mirrored picture would not compare equal. At
// the default size the channels stay below 256 (39 * 6 = 234, 29 * 8 = 232); in wider images qRgb
// keeps the low eight bits, so x = 43 gives 258, stored as 2.
QImage sample(QSize size = {40, 30})
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, 120));
    return image;
}

QByteArray encoded(const char* format, QSize size = {40, 30})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sample(size).save(&buffer, format, 75);
    return bytes;
}

// n need not match the length of type, which lets the rows below claim a length that is too large
// or negative.
QByteArray header(qint32 n, const QByteArray& type)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(n, out.data());
    return out + type;
}

} // namespace

Q_DECLARE_METATYPE(qenta::map::Tile)

class TestMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reference values from the OpenStreetMap wiki formulas.
    void lonLatToTile_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("tileX");
        QTest::addColumn<double>("tileY");
        QTest::newRow("exam place") << 9.8765 << 51.2345 << 14 << 8641.490488888889 << 5467.993265781889;
        QTest::newRow("Berlin z10") << 13.405 << 52.52 << 10 << 550.1297777777778 << 335.8260846675106;
        QTest::newRow("origin z0") << 0.0 << 0.0 << 0 << 0.5 << 0.5;
        QTest::newRow("southern hemisphere") << 151.2093 << -33.8688 << 12 << 3768.4258133333333 << 2457.9778619751473;
        // The poles lie outside the square Mercator world, so the latitude is limited first and y
        // ends on the edge: 0 at the top, 8 at the bottom of the 2^3 = 8 rows.
        QTest::newRow("north pole clamped") << 0.0 << 90.0 << 3 << 4.0 << 0.0;
        QTest::newRow("south pole clamped") << 0.0 << -90.0 << 3 << 4.0 << 8.0;
        QTest::newRow("NaN counts as 0") << qQNaN() << qQNaN() << 1 << 1.0 << 1.0;
    }
    void lonLatToTile()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(int, zoom);
        QFETCH(double, tileX);
        QFETCH(double, tileY);
        const QPointF world = map::lonLatToWorld(longitude, latitude, zoom);
        QVERIFY(qAbs(world.x() / map::kTileSize - tileX) < 1e-6);
        QVERIFY(qAbs(world.y() / map::kTileSize - tileY) < 1e-6);
        // The way back is checked only where nothing was limited or replaced: NaN and the poles
        // lose their input on the way in.
        if (qIsFinite(latitude) && qAbs(latitude) < map::kMaxLatitude) {
            const QPointF back = map::worldToLonLat(world, zoom);
            QVERIFY(qAbs(back.x() - longitude) < 1e-9);
            QVERIFY(qAbs(back.y() - latitude) < 1e-9);
        }
    }

    void zoomAndLongitudeLimits()
    {
        QCOMPARE(map::clampZoom(-1), 0);
        QCOMPARE(map::clampZoom(20), 19);
        QCOMPARE(map::clampZoom(14), 14);
        QCOMPARE(map::worldSize(0), 256.0);
        QCOMPARE(map::worldSize(19), 256.0 * 524288);
        // The range is half open, -180 included and 180 not: 190 - 360 = -170, 180 becomes -180,
        // and -540.5 needs two turns to reach 179.5.
        QCOMPARE(map::normalizeLongitude(190.0), -170.0);
        QCOMPARE(map::normalizeLongitude(-180.0), -180.0);
        QCOMPARE(map::normalizeLongitude(180.0), -180.0);
        QCOMPARE(map::normalizeLongitude(-540.5), 179.5);
    }

    void visibleTiles()
    {
        // 416 × 390 view centred on the exam place (tile 8641.49 / 5467.99) at zoom 14: columns
        // 8640 .. 8642, rows 5467 .. 5468, the centre's tile first.
        const QPointF c = map::lonLatToWorld(9.8765, 51.2345, 14);
        // Half the view is 208 / 256 = 0.81 tiles wide and 195 / 256 = 0.76 high, so it spans
        // 8640.68 to 8642.30 and 5467.23 to 5468.75: 3 columns by 2 rows.
        const QList<map::Tile> tiles = map::visibleTiles(c, {416, 390}, 14);
        QCOMPARE(tiles.size(), 6);
        QCOMPARE(tiles.first(), (map::Tile{14, 8641, 5467}));
        for (const map::Tile& t : tiles) {
            QVERIFY(t.x >= 8640 && t.x <= 8642);
            QVERIFY(t.y >= 5467 && t.y <= 5468);
            const QRectF r = map::tileRectInView(t, c, {416, 390});
            QVERIFY(r.intersects(QRectF(0, 0, 416, 390)));
        }
        const QRectF centre = map::tileRectInView(tiles.first(), c, {416, 390});
        // The centre is 0.993 of the way down its tile, so the tile ends less than two pixels
        // below it. Rounding the row instead of flooring it would pick 5468 and fail here.
        QVERIFY(centre.contains(QPointF(208, 195)));

        // Zoom 0: the single tile repeats sideways, nothing above or below the world.
        const QList<map::Tile> world = map::visibleTiles({128, 128}, {800, 600}, 0);
        QCOMPARE(world.size(), 5); // x = -2 .. 2 cover -272 .. 528
        for (const map::Tile& t : world) {
            QCOMPARE(t.y, 0);
            QCOMPARE(t.wrappedX(), 0);
            QCOMPARE(t.key(), (map::Tile{0, 0, 0}).key());
        }
        QVERIFY(map::visibleTiles(c, {0, 0}, 14).isEmpty());
    }

    void tileUrl()
    {
        QCOMPARE(map::tileUrl("https://tile.openstreetmap.org/{z}/{x}/{y}.png", {14, 8641, 5467}),
                 QString("https://tile.openstreetmap.org/14/8641/5467.png"));
        // Zoom 2 has 4 columns, so column -1, the one left of 0, wraps to 3.
        QCOMPARE(map::tileUrl("http://127.0.0.1:8/{z}/{x}/{y}.png", {2, -1, 3}), QString("http://127.0.0.1:8/2/3/3.png"));
        QVERIFY((map::Tile{14, 1, 2}).key() != (map::Tile{14, 2, 1}).key());
        QVERIFY((map::Tile{13, 1, 2}).key() != (map::Tile{14, 1, 2}).key());
    }

    void writtenPictureLayout()
    {
        const QByteArray jpeg = encoded("JPG");
        const QByteArray stored = map::writeMapPicture(jpeg);
        // The explicit length 8 is needed because the literal holds zero bytes, at which the
        // one-argument constructor would stop. The layout is a four-byte little-endian length, the
        // type text of that length, then the image.
        QCOMPARE(stored.left(8), QByteArray("\x04\x00\x00\x00jpeg", 8));
        QCOMPARE(stored.mid(8, 2), QByteArray("\xFF\xD8"));
        QCOMPARE(stored.mid(8), jpeg);
        QCOMPARE(map::readMapPicture(stored).size(), QSize(40, 30));
    }

    void readPicture_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QSize>("size");
        const QByteArray jpeg = encoded("JPG");
        const QByteArray png = encoded("PNG");
        const QByteArray bmp = encoded("BMP");
        const QSize ok(40, 30);
        QTest::newRow("jpeg layout") << map::writeMapPicture(jpeg) << ok;
        QTest::newRow("png layout") << map::writeMapPicture(png, "png") << ok;
        QTest::newRow("upper-case type") << map::writeMapPicture(bmp, "BMP") << ok;
        // The image bytes decide, not the type text: a PNG labelled jpeg still opens. The text
        // must be a known one, though, as the row with xyz shows.
        QTest::newRow("type names another format") << map::writeMapPicture(png, "jpeg") << ok;
        QTest::newRow("raw png, no header") << png << ok;
        QTest::newRow("raw jpeg, no header") << jpeg << ok;
        QTest::newRow("unknown type text") << map::writeMapPicture(png, "xyz") << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
        QTest::newRow("one byte") << QByteArray(1, '\x04') << QSize();
        QTest::newRow("length only") << header(4, {}) << QSize();
        QTest::newRow("cut in type text") << header(4, "jp") << QSize();
        QTest::newRow("header only") << header(4, "jpeg") << QSize();
        QTest::newRow("cut after SOI") << map::writeMapPicture(jpeg.left(2)) << QSize();
        QTest::newRow("jpeg cut in half") << map::writeMapPicture(jpeg.left(jpeg.size() / 2)) << QSize();
        const QByteArray big = encoded("JPG", {416, 390});
        // The larger picture puts the cut inside the compressed image data, where a tolerant
        // decoder could hand back a half-filled image; the reader must return null instead.
        QTest::newRow("jpeg cut in the image data") << map::writeMapPicture(big.left(big.size() * 4 / 5)) << QSize();
        QTest::newRow("png cut in half") << map::writeMapPicture(png.left(png.size() / 2), "png") << QSize();
        QTest::newRow("length beyond column") << header(1000, "jpeg") + jpeg << QSize();
        // Adding the four length bytes to this value would overflow 32 bits, and with -4 the sum
        // would be 0, so the length has to be checked before it serves as an offset.
        QTest::newRow("length 2^31-1") << header(0x7FFFFFFF, "jpeg") + jpeg << QSize();
        QTest::newRow("negative length") << header(-4, "jpeg") + jpeg << QSize();
        QTest::newRow("foreign header") << QByteArray("GIF8garbage-not-an-image-at-all") << QSize();
        QTest::newRow("zeros") << QByteArray(64, '\0') << QSize();
    }
    // A picture decoded ahead in another thread is taken by the next read of the same bytes, and
    // only of those: reading another picture shows that one and drops the kept one.
    void pictureReadAhead()
    {
        const QByteArray a = map::writeMapPicture(encoded("PNG"), "png");
        const QByteArray b = map::writeMapPicture(encoded("PNG", {50, 20}), "png");
        // PNG loses nothing, so the pixels can be compared exactly. Both sides are converted to
        // one format because the decoder may choose another.
        const QImage expected = sample().convertToFormat(QImage::Format_RGB32);

        std::thread ahead([&] { map::readMapPictureAhead(a); });
        // The bytes are copied into new storage, so a match has to rest on their content, not
        // their address. This read may fall before, during or after the decoding in the thread and
        // must give the same picture in each case.
        const QImage whileDecoding = map::readMapPicture(QByteArray(a.constData(), a.size()));
        // Joined before the comparison: QCOMPARE returns from the function on failure, and
        // destroying a thread that is still joinable ends the program.
        ahead.join();
        QCOMPARE(whileDecoding.convertToFormat(QImage::Format_RGB32), expected);

        std::thread([&] { map::readMapPictureAhead(a); }).join();
        QCOMPARE(map::readMapPicture(b).size(), QSize(50, 20));
        QCOMPARE(map::readMapPicture(a).convertToFormat(QImage::Format_RGB32), expected);

        std::thread([&] { map::readMapPictureAhead(QByteArray()); }).join();
        QVERIFY(map::readMapPicture(QByteArray()).isNull());
        QCOMPARE(map::readMapPicture(a).size(), QSize(40, 30));
    }

    void readPicture()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QSize, size);
        // A copy without spare capacity, so a read past the end shows up under the sanitizers.
        const QByteArray exact(stored.constData(), stored.size());
        const QImage image = map::readMapPicture(exact);
        QCOMPARE(image.isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(image.size(), size);
    }
};

QTEST_MAIN(TestMap)
#include "test_map.moc"
