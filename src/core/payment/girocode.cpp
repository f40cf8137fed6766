/*
 * Builds the text of a payment code from an exam row and draws it as a QR picture. The row's
 * columns become a GirocodeInput, from which the purpose is put together; girocodePayload() then
 * checks, cuts and joins the fields, and girocodeImage() turns the bytes into pixels. Failure
 * travels as an empty value: no payload leads to a null image, so callers have one thing to test.
 * Lengths are counted in code points for the text limits and in UTF-8 bytes for the payload limit.
 */
#include "girocode.h"

#include "app/librarytable.h"
#include "checks/inputchecks.h"

#include <QRegularExpression>

#include <qrencode.h>

#include <memory>

namespace {

// girocodeImage() reaches the library only through the table built from this list, so a further
// function has to be added here before it can be called there.
#define QRENCODE_FUNCTIONS(X) X(QRcode_encodeData) X(QRcode_free)

QENTA_LIBRARY_API(QrencodeApi, qrencode, "qrencode", 4, QRENCODE_FUNCTIONS)

} // namespace

namespace qenta::payment {

namespace {

// A value on one line: line breaks would shift the fields that follow.
QString oneLine(const QString& text)
{
    QString s = text;
    // The pair goes first so that it becomes one blank; replaced singly, CR and LF would leave
    // two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// The first max characters (code points, never half a surrogate pair).
QString cutToCharacters(const QString& text, int max)
{
    // QString::size() counts UTF-16 units, so a character outside the basic plane would count
    // twice; the UCS-4 list has one entry for each code point.
    const QList<uint> points = text.toUcs4();
    if (points.size() <= max)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), max);
}

// The words of text that fit into max characters; a single word longer than that is cut.
QString wholeWords(const QString& text, int max)
{
    if (text.toUcs4().size() <= max)
        return text;
    // One character more than allowed is looked at, so a word that ends exactly at the limit is
    // kept: "Hallo Welt" with max 5 is cut to "Hallo " and gives "Hallo".
    const QString cut = cutToCharacters(text, max + 1);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    return space > 0 ? cut.left(space).trimmed() : cutToCharacters(text, max);
}

QString compactIban(const QString& text)
{
    // Upper case comes first because the removal below is case-sensitive: "iban de12 34" becomes
    // "DE1234".
    QString s = text.toUpper();
    s.remove(QLatin1Char(' '));
    s.remove(QStringLiteral("IBAN")); // the check allows the word before the number
    return s;
}

template <class Row>
GirocodeInput inputFromRow(const Row& exam)
{
    // A missing column yields an invalid QVariant and so an empty text, the same as an empty
    // column.
    const auto v = [&](const char* column) { return exam.value(QString::fromLatin1(column)).toString(); };
    // The order must follow the fields of GirocodeInput; all are QString, so a swap would compile.
    return {v("mvorname"), v("mname"), v("miban"), v("pruefungart"), v("port"), v("datum")};
}

} // namespace

GirocodeInput girocodeInputFromExam(const QVariantMap& exam)
{
    return inputFromRow(exam);
}

GirocodeInput girocodeInputFromExam(const QVariantHash& exam)
{
    return inputFromRow(exam);
}

QString paymentPurpose(const GirocodeInput& input)
{
    // The place up to its first comma: the name, not the street and postcode behind it.
    const QString place = oneLine(input.place).section(QLatin1Char(','), 0, 0);
    QStringList parts{QStringLiteral("Meldegeld")};
    for (const QString& part : {oneLine(input.examType), oneLine(input.date), place})
        if (!part.trimmed().isEmpty())
            parts << part.simplified();
    return wholeWords(parts.join(QLatin1Char(' ')), maxRemittanceLength);
}

std::optional<qint64> feeAmountCents(const QString& feeText)
{
    // The lookahead refuses a number that goes on. In "1.234,50" neither "1", "1.2" nor "1.23" may
    // end where it does, so nothing matches. Seven digits at most keep the cents far inside
    // qint64.
    static const QRegularExpression amount(
        QStringLiteral("^\\s*(\\d{1,7})(?:[,.](\\d{1,2}|-))?(?![\\d,.])"));
    const QRegularExpressionMatch m = amount.match(feeText);
    if (!m.hasMatch())
        return std::nullopt;
    qint64 cents = m.captured(1).toLongLong() * 100;
    const QString decimals = m.captured(2);
    // A single decimal means tenths: "45,5" gives 4500 + 50 = 4550, "45,05" gives 4505, and "45,-"
    // adds nothing.
    if (!decimals.isEmpty() && decimals != QLatin1String("-"))
        cents += decimals.size() == 1 ? decimals.toLongLong() * 10 : decimals.toLongLong();
    if (cents <= 0)
        return std::nullopt;
    return cents;
}

QString epcAmount(qint64 cents)
{
    // The remainder is padded to two digits, so 4505 gives "EUR45.05" and not "EUR45.5".
    return QStringLiteral("EUR%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString entryPaymentPurpose(const GirocodeInput& input, const QString& dog, const QString& zbnr)
{
    QStringList dogParts;
    if (!oneLine(dog).trimmed().isEmpty())
        dogParts << oneLine(dog).simplified();
    if (!oneLine(zbnr).trimmed().isEmpty())
        dogParts << QStringLiteral("ZB-Nr. ") + oneLine(zbnr).simplified();
    const QString dogPart = wholeWords(dogParts.join(QLatin1Char(' ')), maxRemittanceLength);
    if (dogPart.isEmpty())
        return paymentPurpose(input);
    // The 1 is the blank between the two parts: a dog part of 30 characters leaves 109 for the
    // exam part. At 139 or more no room is left and the exam part is dropped.
    const int room = maxRemittanceLength - int(dogPart.toUcs4().size()) - 1;
    const QString examPart = room > 0 ? wholeWords(paymentPurpose(input), room) : QString();
    return examPart.isEmpty() ? dogPart : examPart + QLatin1Char(' ') + dogPart;
}

QByteArray girocodePayload(const GirocodeInput& input)
{
    return girocodePayload(input, paymentPurpose(input), std::nullopt);
}

QByteArray girocodePayload(const GirocodeInput& input, const QString& purpose, std::optional<qint64> cents)
{
    if (!checks::isValidIban(input.iban))
        return {};
    const QString iban = compactIban(input.iban);
    // The form is tested on the compacted text, since that is what goes into the payload.
    static const QRegularExpression ibanForm(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{1,30}$"));
    if (!ibanForm.match(iban).hasMatch())
        return {};
    const QString beneficiary
        = cutToCharacters(oneLine(input.officeFirstName + QLatin1Char(' ') + input.officeName).trimmed(),
                          maxBeneficiaryLength);
    if (beneficiary.isEmpty())
        return {};
    QString remittance = wholeWords(oneLine(purpose), maxRemittanceLength);
    const QString amount = cents && *cents > 0 ? epcAmount(*cents) : QString();

    // The position of a line gives it its meaning, so unused fields stay as empty lines and the
    // remittance text remains the eleventh. The lambda captures by reference and picks up each
    // shortened remittance.
    const auto build = [&] {
        const QStringList lines{QStringLiteral("BCD"), QStringLiteral("002"), QStringLiteral("1"),
                                QStringLiteral("SCT"), QString(), beneficiary, iban, amount, QString(),
                                QString(), remittance};
        return lines.join(QLatin1Char('\n')).toUtf8();
    };
    QByteArray payload = build();
    // Many multi-byte characters could pass the byte limit: the remittance text gives way, by
    // whole words where it has them. An entry's "ZB-Nr. …" at the end, by which the office matches
    // the payment, stays: the words before it go.
    const qsizetype number = remittance.lastIndexOf(QStringLiteral(" ZB-Nr. "));
    const QString kept = number > 0 ? remittance.mid(number + 1) : QString();
    QString head = number > 0 ? remittance.left(number) : remittance;
    // Each pass takes at least one character away, so the loop ends. Once the head is used up, the
    // kept number itself is shortened.
    while (payload.size() > maxPayloadBytes && !remittance.isEmpty()) {
        if (!head.isEmpty()) {
            head = wholeWords(head, int(head.toUcs4().size()) - 1);
            remittance = QStringList{head, kept}.join(QLatin1Char(' ')).trimmed();
        } else {
            remittance = wholeWords(remittance, int(remittance.toUcs4().size()) - 1);
        }
        payload = build();
    }
    return payload;
}

QImage girocodeImage(const QByteArray& payload, int moduleSize)
{
    if (payload.isEmpty() || moduleSize < 1)
        return {};
    const QrencodeApi& qr = qrencode();
    // The deleter comes from the same table as the encoder, so the library that allocated the
    // symbol frees it. Version 0 lets it choose the symbol size; a null result, as for too much
    // data, becomes a null image.
    const std::unique_ptr<QRcode, decltype(&::QRcode_free)> code(
        qr.QRcode_encodeData(int(payload.size()), reinterpret_cast<const unsigned char*>(payload.constData()), 0,
                             QR_ECLEVEL_M),
        qr.QRcode_free);
    if (!code)
        return {};
    constexpr int quiet = 4;
    // The quiet zone counts on both sides: 25 modules at 8 pixels give (25 + 8) * 8 = 264 pixels.
    const int modules = code->width + 2 * quiet;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of a module's byte is its colour, 1 for black; the other bits
            // describe its role.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                // Rows are fetched through scanLine() because QImage may pad them. Within a row
                // this format has one byte per pixel.
                uchar* line = image.scanLine((y + quiet) * moduleSize + dy);
                std::fill_n(line + (x + quiet) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    return image;
}

QImage girocodeForExam(const QVariantMap& exam, int moduleSize)
{
    return girocodeImage(girocodePayload(girocodeInputFromExam(exam)), moduleSize);
}

QImage girocodeForExam(const QVariantHash& exam, int moduleSize)
{
    return girocodeImage(girocodePayload(girocodeInputFromExam(exam)), moduleSize);
}

} // namespace qenta::payment
