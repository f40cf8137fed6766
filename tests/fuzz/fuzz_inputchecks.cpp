// The e-mail, IBAN and date checks on any text a user can type or paste: no crash, no runaway
// regular expression, and the rules that hold for every text.

#include "checks/inputchecks.h"
#include "fuzzcheck.h"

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
    return 0;
}
