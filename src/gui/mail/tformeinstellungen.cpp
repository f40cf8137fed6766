/*
 * Fills the fields from the shared settings record when the window is shown and writes them back
 * only in Button2Click. In between, the edits live in the fields alone: hasUnsavedChanges compares
 * them with the record, and typedAccount reads the mail values from them, so a test mail works
 * before saving. Leaving Edit3 can bring up a Gmail hint by way of the event filter and a zero
 * timer. A new setting has to be added to FormShow, hasUnsavedChanges and Button2Click alike.
 */
#include "tformeinstellungen.h"

#include "ui_tformeinstellungen.h"

#include "app/appcontext.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "data/fieldchecks.h"
#include "mailfeedback.h"
#include "store/settings.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QTimer>

namespace qenta::ui {

QStringList portItems(const QString& storedPort)
{
    QStringList items{QStringLiteral("465"), QStringLiteral("587")};
    // The comparison is by exact text: "587" gives two items, "25" gives three with "25" last, and
    // an empty port adds none.
    if (!storedPort.isEmpty() && !items.contains(storedPort))
        items << storedPort;
    return items;
}

TFormEinstellungen::TFormEinstellungen(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormEinstellungen>())
{
    m_ui->setupUi(this);
    installFieldChecks(this); // Edit7: e-mail check on leaving
    // Brings Edit3's focus events to eventFilter, which needs the reason for the focus change.
    m_ui->Edit3->installEventFilter(this);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TFormEinstellungen::Button1Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TFormEinstellungen::Button3Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TFormEinstellungen::Button2Click);
}

TFormEinstellungen::~TFormEinstellungen() = default;

mail::MailAccount TFormEinstellungen::typedAccount() const
{
    // The values are passed by position, so their order has to match that of MailAccount.
    return {m_ui->Edit3->text(), m_ui->ComboBox1->currentText(), m_ui->Edit5->text(),
            m_ui->Edit6->text(), m_ui->Edit7->text(), m_ui->Edit8->text()};
}

bool TFormEinstellungen::hasUnsavedChanges() const
{
    const store::Settings& s = store::settings();
    // Texts are compared as typed, so even an added trailing blank counts as a change.
    return m_ui->Edit1->text() != s.dbPath || m_ui->Edit2->text() != s.groupName || m_ui->Edit3->text() != s.server
           || m_ui->ComboBox1->currentText() != s.port || m_ui->Edit5->text() != s.user
           || m_ui->Edit6->text() != s.password || m_ui->Edit7->text() != s.sender
           || m_ui->Edit8->text() != s.senderName;
}

void TFormEinstellungen::reject()
{
    // Before the first show the fields do not hold the record yet, so a comparison would mean
    // nothing; a window that is not visible closes without asking.
    if (isVisible() && hasUnsavedChanges()) {
        switch (Prompts::confirmOrCancel(this, QStringLiteral("Änderungen speichern?"))) {
        case Prompts::Choice::Yes:
            // Saves and ends in accept(), so QDialog::reject must not follow.
            Button2Click();
            return;
        case Prompts::Choice::Cancel:
            return;
        case Prompts::Choice::No:
            break;
        }
    }
    QDialog::reject();
}

void TFormEinstellungen::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Filling the fields then would overwrite what the user has typed.
    if (!event->spontaneous())
        guarded(this, [this] { FormShow(); });
    QDialog::showEvent(event);
}

bool TFormEinstellungen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->Edit3 && event->type() == QEvent::FocusOut && !m_hintPending) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup, such as the context menu, does not count
        // as leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // shown once the focus has settled where the user sent it
            m_hintPending = true;
            QTimer::singleShot(0, this, &TFormEinstellungen::Edit3Exit);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormEinstellungen::FormShow()
{
    const store::Settings& s = store::settings();
    m_ui->Edit1->setText(s.dbPath);
    m_ui->Edit2->setText(s.groupName);
    m_ui->Edit3->setText(s.server);
    m_ui->ComboBox1->clear();
    m_ui->ComboBox1->addItems(portItems(s.port));
    // addItems selects the first item of an empty box by itself, so the stored port must be
    // selected explicitly. For an empty port findText gives -1, which clears the selection;
    // currentText is then empty like the record, and an untouched window has no unsaved changes.
    m_ui->ComboBox1->setCurrentIndex(m_ui->ComboBox1->findText(s.port, Qt::MatchExactly));
    m_ui->Edit5->setText(s.user);
    m_ui->Edit6->setText(s.password);
    m_ui->Edit7->setText(s.sender);
    m_ui->Edit8->setText(s.senderName);
    m_dialogFolder = app::programFolder();
}

void TFormEinstellungen::Button1Click()
{
    guarded(this, [this] {
        const QString path = Prompts::openFileName(this, m_dialogFolder, QStringLiteral("Datenbank|*.db"),
                                                   QStringLiteral("QENTA.db"));
        // An empty path or a file that does not exist leaves Edit1 as it was.
        if (!path.isEmpty() && QFileInfo::exists(path))
            m_ui->Edit1->setText(QFileInfo(path).absoluteFilePath());
    });
}

void TFormEinstellungen::Edit3Exit()
{
    // Cleared whether or not the hint appears, so that the next time Edit3 is left the check is
    // scheduled again.
    m_hintPending = false;
    if (m_ui->Edit3->text() == app::deployment().gmailHost)
        Prompts::information(this, QStringLiteral("Um Gmail verwenden zu können, melden Sie sich bei Gmail an und "
                                                  "erstellen ein APP-Kenwort !"));
}

void TFormEinstellungen::Button3Click()
{
    guarded(this, [this] {
        // The failure text below ends in a colon because the last argument of sendWithFeedback,
        // true, appends the cause to it.
        const mail::OutgoingMail mail{{}, QStringLiteral("Testmail QENTA Prüfungsprogramm"), {}, {}, true};
        sendWithFeedback(this, typedAccount(), mail, QStringLiteral("Testmail wurde gesendet"),
                         QStringLiteral("Fehler beim Mailversand. Fehler : "), true);
    });
}

void TFormEinstellungen::Button2Click()
{
    // A reference to the shared record: the new values are visible to its other readers at once.
    store::Settings& s = store::settings();
    s.dbPath = m_ui->Edit1->text();
    s.groupName = m_ui->Edit2->text();
    s.server = m_ui->Edit3->text();
    s.port = m_ui->ComboBox1->currentText();
    s.user = m_ui->Edit5->text();
    s.password = m_ui->Edit6->text();
    s.sender = m_ui->Edit7->text();
    s.senderName = m_ui->Edit8->text();
    // accept() does not pass through reject(), so the question about unsaved changes is not asked.
    accept();
}

} // namespace qenta::ui
