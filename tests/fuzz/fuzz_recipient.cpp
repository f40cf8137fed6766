// The address taken from a recipient text of the judge group box, "Name, Vorname (adresse)", and
// the recipient list made from it: any text gives a part of itself or nothing, and the list is
// exactly the one the box's rules give for that text.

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

    // Members of the box: one made from the text itself, and one whose item holds a remark in
    // parentheses, so that an item's own address and the address inside its text differ.
    const exam::GroupMember member{text, address};
    const exam::GroupMember remark{QStringLiteral("Hans (sen.) Meier (hans@x.de)"), QStringLiteral("hans@x.de")};
    const bool all = text == QLatin1String("alle");
    const bool remarkItem = text == remark.item;

    // "alle" gives every member's address in list order; an item the address it was made from
    // (the first equal item); any other text the address between its own parentheses.
    FUZZ_CHECK(mail::judgeGroupRecipients(text, {member}) == QStringList{address});
    const QStringList both = mail::judgeGroupRecipients(text, {remark, member});
    if (all)
        FUZZ_CHECK(both == (QStringList{remark.address, address}));
    else
        FUZZ_CHECK(both == QStringList{remarkItem ? remark.address : address});
    const QStringList typed = mail::judgeGroupRecipients(text, {remark});
    FUZZ_CHECK(typed == QStringList{all || remarkItem ? remark.address : address});
    return 0;
}
