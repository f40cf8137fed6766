#include "inputchecks.h"

#include <QDate>
#include <QRegularExpression>

namespace qenta::checks {

namespace {

const QRegularExpression& emailPattern()
{
    // The widely published RFC 5322 address pattern, used unanchored.
    static const QRegularExpression re(QStringLiteral(
        R"re((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re"));
    return re;
}

} // namespace

bool isValidEmail(const QString& text)
{
    return emailPattern().match(text).hasMatch();
}

bool isValidIban(const QString& text)
{
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    return ibanRemainder(compact) == 1;
}

int ibanRemainder(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        s += (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;

    const qsizetype iban = s.indexOf(QLatin1String("IBAN"));
    if (iban >= 0)
        s.remove(iban, 4);

    // The first four characters go to the end; a shorter text is appended whole and then loses
    // its first four characters, which leaves it shorter still (or empty).
    s = (s + s.left(4)).mid(4);
    if (s.isEmpty())
        return 0;

    QString digits;
    for (const QChar c : s) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            digits += QString::number(c.unicode() - 'A' + 10);
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else
            return 0;
    }

    // Left to right in pieces of at most nine digits.
    qint64 remainder = 0;
    qsizetype pos = 0;
    QString piece = digits.left(9);
    pos = piece.size();
    remainder = piece.toLongLong() % 97;
    while (pos < digits.size()) {
        const QString prefix = QString::number(remainder);
        const qsizetype take = 9 - prefix.size();
        piece = prefix + digits.mid(pos, take);
        pos += take;
        remainder = piece.toLongLong() % 97;
    }
    return static_cast<int>(remainder);
}

bool isValidDate(const QString& text)
{
    // Anchored as a whole: "$" alone would also accept a line break after the year.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([0-9]{2}\.[0-9]{2}\.[0-9]{4})")));
    if (!form.match(text).hasMatch())
        return false;
    return QDate(text.mid(6, 4).toInt(), text.mid(3, 2).toInt(), text.left(2).toInt()).isValid();
}

QString completeDate(const QString& text)
{
    static const QRegularExpression shortForm(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{2}|[0-9]{4}))")));
    const QRegularExpressionMatch m = shortForm.match(text);
    if (!m.hasMatch())
        return text;
    const QString year = m.captured(3);
    return m.captured(1).rightJustified(2, QLatin1Char('0')) + QLatin1Char('.')
        + m.captured(2).rightJustified(2, QLatin1Char('0')) + QLatin1Char('.')
        + (year.size() == 2 ? QStringLiteral("20") + year : year);
}

} // namespace qenta::checks
