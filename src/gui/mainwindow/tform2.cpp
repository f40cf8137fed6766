/*
 * Fills the info window with a fixed text in which author, contact, update host and map address
 * come from the deployment. infoLines puts the lines together without touching a widget; the
 * constructor joins them with newlines, centres the finished document and then adjusts the
 * colours.
 */
#include "tform2.h"

#include "ui_tform2.h"

#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

namespace qenta::ui {

QStringList infoLines(const app::Deployment& d)
{
    // QUrl finds the host only behind a scheme. host() drops a port or path, so "name:8443/app" is
    // shown as "name"; an empty updateHost gives an empty host.
    const QString host = QUrl(QStringLiteral("https://") + d.updateHost).host();
    QStringList lines{
        QString(),
        QStringLiteral("Erstellt von ") + d.infoAuthor,
        d.infoContact,
        QString(),
        QStringLiteral("Das Programm dient dazu, die Einladungen für Prüfungen der"),
        QStringLiteral("Landesgruppen des QENTA e.V. zu erstellen. Die Einladung kann"),
        QStringLiteral("danach an die Teilnehmer und Richter per E-Mail geandt werden."),
        QStringLiteral("Weiter können die Ergebnisse zu den Prüfungen eingegeben"),
        QStringLiteral("werden, um den benötigten EDV-Bericht zu erstellen."),
        QString(),
        QStringLiteral("Die Nutzung des Programmes ist kostenlos."),
        QString(),
        QStringLiteral("Es besteht kein Rechtsanspruch auf die Funktionen des Programmes,"),
        QStringLiteral("die Nutzung erfolgt auf eigene Gefahr."),
        QStringLiteral("Beim Start des Programmes wird auf eine neue Version geprüft."),
        QStringLiteral("Dazu wird eine Anfrage an ") + host + QStringLiteral(" gesendet."),
        QStringLiteral("Das Kartenmaterial wird von OpenStreet Map verwendet."),
        QStringLiteral("(") + d.infoMapUrl + QStringLiteral(")"),
        QStringLiteral("Ansonsten werden keine weiteren Daten an den Entwickler oder"),
        QStringLiteral("sonstigen Dritten gesendet."),
    };
    // A build without an update server makes no request; the window must not claim one.
    if (host.isEmpty()) {
        // The indices count from the leading empty line as 0. Both lines are replaced, not
        // removed, so the list keeps its twenty lines; a line added further up shifts both
        // indices.
        lines[14] = QStringLiteral("Diese Programmversion prüft beim Start nicht auf eine neue Version");
        lines[15] = QStringLiteral("und sendet dazu keine Anfrage.");
    }
    return lines;
}

TForm2::TForm2(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TForm2>())
{
    m_ui->setupUi(this);
    m_ui->Memo1->setPlainText(infoLines(app::deployment()).join(QLatin1Char('\n')));
    QTextCursor cursor(m_ui->Memo1->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Reaches only the blocks that exist now, so the text has to be set first; merging changes the
    // alignment alone.
    cursor.mergeBlockFormat(centred);
    // The text stays out of reach (disabled: no cursor, no scrolling) but reads as normal text,
    // not in the greyed colours of a disabled control.
    QPalette palette = m_ui->Memo1->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText, QPalette::Window})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    m_ui->Memo1->setPalette(palette);
}

// Defined here because unique_ptr needs the complete Ui::TForm2 to delete it.
TForm2::~TForm2() = default;

} // namespace qenta::ui
