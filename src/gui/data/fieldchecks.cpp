#include "fieldchecks.h"

#include "app/error.h"
#include "checks/inputchecks.h"
#include "common/prompts.h"

#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace qenta::ui {

namespace {

// Set while a check shows its message or puts the focus back: the focus moves this causes are
// not the user leaving a field.
bool s_checkRunning = false;

constexpr const char* installedMark = "fieldCheckInstalled";

class FieldCheck final : public QObject
{
public:
    FieldCheck(QLineEdit* field, const QString& kind) : QObject(field), m_field(field), m_kind(kind)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_field || event->type() != QEvent::FocusOut || s_checkRunning)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // Judged and reported right here, before whatever took the focus acts: a click into a
        // list has not yet moved to another record, a button has not yet closed the window.
        const QString message = fieldCheckMessage(m_kind, m_field->text());
        if (!message.isEmpty())
            complain(message);
        return false;
    }

private:
    void complain(const QString& message)
    {
        s_checkRunning = true;
        Prompts::information(m_field->window(), message);
        // Taking the focus back inside the focus change is safe: the widget that was about to
        // get it is not given it any more once the field holds it again.
        if (m_field && m_field->isVisible()) {
            m_field->activateWindow();
            m_field->setFocus(Qt::OtherFocusReason);
        }
        s_checkRunning = false;
    }

    QPointer<QLineEdit> m_field;
    QString m_kind;
};

} // namespace

QString fieldCheckMessage(const QString& kind, const QString& text)
{
    if (text.isEmpty())
        return {};
    if (kind == QLatin1String("email"))
        return checks::isValidEmail(text) ? QString() : QString::fromUtf8(checks::invalidEmailText);
    if (kind == QLatin1String("iban"))
        return checks::isValidIban(text) ? QString() : QString::fromUtf8(checks::invalidIbanText);
    if (kind == QLatin1String("date"))
        return checks::isValidDate(text) ? QString() : QString::fromUtf8(checks::invalidDateText);
    if (kind == QLatin1String("file"))
        return QFileInfo(text).isFile() ? QString() : QStringLiteral("Datei nicht vorhanden !");
    throw Error(QStringLiteral("Unbekannte Eingabeprüfung \"%1\".").arg(kind));
}

void installFieldChecks(QWidget* root)
{
    QList<QLineEdit*> fields = root->findChildren<QLineEdit*>();
    if (auto* self = qobject_cast<QLineEdit*>(root))
        fields.prepend(self);
    for (QLineEdit* field : std::as_const(fields)) {
        const QVariant kind = field->property("inputCheck");
        if (!kind.isValid() || field->property(installedMark).toBool())
            continue;
        const QString name = kind.toString();
        if (name != QLatin1String("email") && name != QLatin1String("iban") && name != QLatin1String("date")
            && name != QLatin1String("file"))
            throw Error(QStringLiteral("Das Feld \"%1\" hat die unbekannte Eingabeprüfung \"%2\".")
                            .arg(field->objectName(), name));
        new FieldCheck(field, name);
        field->setProperty(installedMark, true);
    }
}

} // namespace qenta::ui
