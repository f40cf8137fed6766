// The address taken from a recipient text of the judge group box, "Name, Vorname (adresse)", and
// the recipient list made from it: any text gives a part of itself or nothing.

#include "exam/examrules.h"
#include "fuzzcheck.h"
#include "mail/invitationmail.h"

using namespace qenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString address = mail::addressFromText(text);
    FUZZ_CHECK(address.size() <= text.size());
    if (!address.isEmpty())
        FUZZ_CHECK(text.contains(address));
    FUZZ_CHECK(!address.contains(QLatin1Char(')')));

    // The text as the box's choice, with one member made from the text itself.
    exam::GroupMember member;
    member.item = text;
    member.address = address;
    const QStringList recipients = mail::judgeGroupRecipients(text, {member});
    FUZZ_CHECK(recipients.size() == 1);
    return 0;
}
