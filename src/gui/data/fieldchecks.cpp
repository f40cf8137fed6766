#include "fieldchecks.h"

#include "app/error.h"
#include "checks/inputchecks.h"
#include "common/prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace qenta::ui {

namespace {

// Set while a check shows its message or puts the focus back: the focus moves this causes are
// not the user leaving a field.
bool s_checkRunning = false;

// A click that left a field with a failed check: its press reaches the widget clicked only after
// the message was closed, and its release came while the message was up, where the window below
// never saw it. The next press (the one going on) is followed by that release, so the click acts.
class ReleaseAfterMessage final : public QObject
{
public:
    ReleaseAfterMessage() : QObject(QCoreApplication::instance())
    {
        QCoreApplication::instance()->installEventFilter(this);
        // Only the press under way counts; nothing else is given a release.
        QTimer::singleShot(0, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        QCoreApplication::postEvent(watched, new QMouseEvent(QEvent::MouseButtonRelease, press->position(),
                                                             press->scenePosition(), press->globalPosition(),
                                                             press->button(), Qt::NoButton, press->modifiers(),
                                                             press->pointingDevice()));
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        return false;
    }
};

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
        // A short date is completed first ("17.4.27" -> "17.04.2027"), through the field, so a
        // bound column gets the whole date; what cannot be completed is checked as it stands.
        if (m_kind == QLatin1String("date") && !m_field->isReadOnly()) {
            const QString completed = checks::completeDate(m_field->text());
            if (completed != m_field->text())
                m_field->setText(completed);
        }
        // Judged and reported right here, before whatever took the focus acts: a click into a
        // list has not yet moved to another record, a button has not yet closed the window.
        const QString message = fieldCheckMessage(m_kind, m_field->text());
        if (!message.isEmpty())
            complain(message, reason == Qt::MouseFocusReason);
        return false;
    }

private:
    // byClick: the field was left with the mouse. The warning comes once and the click then acts
    // (another row becomes current, a button does its work); leaving with the keyboard, or with a
    // click into another field to type into, brings the focus back into the field instead: what
    // the user types next, after reading the warning, is the corrected text, and it must not land
    // in the field clicked (whether the click still reaches it after the warning differs between
    // window systems).
    void complain(const QString& message, bool byClick)
    {
        // During the focus change the application's focus widget is already the one taking it.
        const QWidget* taking = QApplication::focusWidget();
        if (byClick && taking && taking != m_field && taking->testAttribute(Qt::WA_InputMethodEnabled))
            byClick = false;
        s_checkRunning = true;
        Prompts::information(m_field->window(), message);
        if (byClick) {
            if (QGuiApplication::mouseButtons() == Qt::NoButton)
                new ReleaseAfterMessage;
        } else if (m_field && m_field->isVisible()) {
            // Taking the focus back inside the focus change is safe: the widget that was about to
            // get it is not given it any more once the field holds it again.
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
