/*
 * Fills a MailAccount from the settings record; the values match its fields by position.
 */
#include "mailaccount.h"

#include "store/settings.h"

namespace qenta::mail {

MailAccount accountFromSettings()
{
    const store::Settings& s = store::settings();
    return {s.server, s.port, s.user, s.password, s.sender, s.senderName};
}

} // namespace qenta::mail
