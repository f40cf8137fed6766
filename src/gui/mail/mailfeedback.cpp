#include "mailfeedback.h"

#include "common/prompts.h"
#include "mail/invitationmail.h"
#include "mail/smtpsender.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

// Blocks the window for the length of a send. Input that arrives meanwhile is delivered while
// the window is still disabled, so an impatient second click cannot start a second send.
class BusyWindow final
{
public:
    explicit BusyWindow(QWidget* parent)
        : m_window(parent ? parent->window() : nullptr)
    {
        if (m_window && m_window->isEnabled()) {
            m_window->setEnabled(false);
            m_reenable = true;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    ~BusyWindow()
    {
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        QApplication::restoreOverrideCursor();
        if (m_window && m_reenable)
            m_window->setEnabled(true);
    }

private:
    QPointer<QWidget> m_window;
    bool m_reenable = false;
};

} // namespace

bool sendWithFeedback(QWidget* parent, const mail::MailAccount& account, const mail::OutgoingMail& mail,
                      const QString& successText, const QString& failureText, bool appendErrorText)
{
    mail::SendResult result;
    {
        BusyWindow busy(parent);
        result = mail::sendMail(account, mail);
    }
    switch (result.status) {
    case mail::SendResult::Status::Sent:
        if (result.refusedRecipients.isEmpty())
            Prompts::information(parent, successText);
        else
            Prompts::information(parent, successText + u"\n\n"_s + mail::refusedRecipientsNote(result.refusedRecipients));
        return true;
    case mail::SendResult::Status::InvalidPort:
        Prompts::error(parent, result.errorText);
        return false;
    case mail::SendResult::Status::Failed:
        break;
    }
    // The failure text stays as the operation names it; the cause goes into the box's details. The
    // cause holds server replies and our own command verbs only, never the AUTH lines.
    if (appendErrorText)
        Prompts::error(parent, failureText + result.errorText);
    else
        Prompts::error(parent, failureText, result.errorText);
    return false;
}

} // namespace qenta::ui
