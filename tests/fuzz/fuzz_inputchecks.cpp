// The e-mail, IBAN and date checks on any text a user can type or paste: no crash, no runaway
// regular expression, and the rules that hold for every text.

#include "checks/inputchecks.h"
#include "fuzzcheck.h"

#include <QStringList>

using namespace qenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const bool email = checks::isValidEmail(text);
    // The check is a search: text around an address does not matter.
    if (email)
        FUZZ_CHECK(checks::isValidEmail(QStringLiteral("An: ") + text + QStringLiteral(" ")));

    const int remainder = checks::ibanRemainder(text);
    FUZZ_CHECK(remainder >= 0 && remainder <= 96);
    // Blanks never count in the IBAN check.
    QString spaced = text;
    spaced.replace(QLatin1Char(' '), QStringLiteral("  "));
    FUZZ_CHECK(checks::isValidIban(spaced) == checks::isValidIban(text));

    if (checks::isValidDate(text))
        FUZZ_CHECK(text.size() == 10 && text.at(2) == QLatin1Char('.') && text.at(5) == QLatin1Char('.'));

    // Completing a date: a whole date stays as it is; a completed text has the checked form, the
    // same day, month and year numbers, and is complete itself; anything else is left alone.
    const QString completed = checks::completeDate(text);
    FUZZ_CHECK(checks::completeDate(completed) == completed);
    if (checks::isValidDate(text))
        FUZZ_CHECK(completed == text);
    if (completed != text) {
        FUZZ_CHECK(completed.size() == 10 && completed.at(2) == QLatin1Char('.') && completed.at(5) == QLatin1Char('.'));
        const QStringList parts = text.split(QLatin1Char('.'));
        FUZZ_CHECK(parts.size() == 3);
        FUZZ_CHECK(parts.at(0).toInt() == completed.left(2).toInt() && parts.at(1).toInt() == completed.mid(3, 2).toInt());
        const int year = parts.at(2).toInt();
        FUZZ_CHECK((parts.at(2).size() == 2 ? 2000 + year : year) == completed.mid(6).toInt());
        for (const QChar c : completed)
            FUZZ_CHECK(c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    }
    return 0;
}
