#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantHash>
#include <QVariantMap>

#include <optional>

namespace qenta::payment {

// The payment code of the invitation ("GiroCode", EPC069-12 version 002, UTF-8): a credit
// transfer of the entry fee to the registration office, with no amount.

struct GirocodeInput
{
    QString officeFirstName; // mvorname
    QString officeName;      // mname
    QString iban;            // miban
    QString examType;        // pruefungart
    QString place;           // port
    QString date;            // datum
};

// The exam row's columns mvorname, mname, miban, pruefungart, port, datum (a report row is a
// QVariantHash).
GirocodeInput girocodeInputFromExam(const QVariantMap& exam);
GirocodeInput girocodeInputFromExam(const QVariantHash& exam);

// The purpose of the entry fee transfer, as the code carries it and the invitation prints it:
// "Meldegeld " + type + " " + date + " " + the place up to its first comma ("Meldegeld JP
// 17.04.2027 Hundesportplatz Rendsburg"), on one line, at most 140 characters and never cut
// inside a word; empty parts are left out.
QString paymentPurpose(const GirocodeInput& input);

// The amount in cents a fee text begins with, as the entries grid holds it: a whole number of
// euros with up to two decimals after a comma or a point ("45 €", "45,00 EUR", "45.5", "45,-"),
// blanks before it allowed. Nothing when the text does not begin with such a number, when the
// number goes on with a digit, comma or point (thousands separators are not guessed at), or when
// it is zero.
std::optional<qint64> feeAmountCents(const QString& feeText);

// The EPC amount field of an amount in cents: "EUR45.00".
QString epcAmount(qint64 cents);

// The purpose of one entry's fee: paymentPurpose() followed by the dog and its ZB-Nr.
// ("Meldegeld JP 17.04.2027 Rendsburg Asta vom Forst ZB-Nr. 12345/21"), at most 140 characters:
// the exam part gives way by whole words before the dog's part does.
QString entryPaymentPurpose(const GirocodeInput& input, const QString& dog, const QString& zbnr);

// The payload, lines joined by LF: "BCD", "002", "1", "SCT", no BIC, the beneficiary
// (first name + " " + name, at most 70 characters), the IBAN without blanks, no amount, no
// purpose code, no structured reference, and paymentPurpose() as remittance text; at most 331
// bytes (the purpose gives way by whole words). Line breaks inside a value become blanks. Empty
// (no code, no error) when the IBAN fails the IBAN check or the beneficiary is empty.
QByteArray girocodePayload(const GirocodeInput& input);
// The same with a purpose and an amount of the caller's (an empty purpose: none).
QByteArray girocodePayload(const GirocodeInput& input, const QString& purpose, std::optional<qint64> cents);

// The QR code of a payload (error correction level M, byte mode) as a black-on-white picture
// with the standard quiet zone of four modules, moduleSize pixels per module. A null image for an
// empty payload.
QImage girocodeImage(const QByteArray& payload, int moduleSize = 8);

// Both for one exam row: the picture the report layer offers to templates as "girocode"; a null
// image when the exam has no valid IBAN of the registration office.
QImage girocodeForExam(const QVariantMap& exam, int moduleSize = 8);
QImage girocodeForExam(const QVariantHash& exam, int moduleSize = 8);

inline constexpr int maxBeneficiaryLength = 70;
inline constexpr int maxRemittanceLength = 140;
inline constexpr int maxPayloadBytes = 331;

} // namespace qenta::payment
