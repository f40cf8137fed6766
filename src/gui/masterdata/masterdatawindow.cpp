/*
 * Runs a master data dialog from Show to close over one Dataset. A derived window calls wire()
 * once after its controls exist; each Show then reads the selection state, calls beforeOpen() and
 * opens the query. takeOverClick() writes the result into the selection, which it shares with its
 * opener through a pointer, and leaves by accept(). That path and the close button both end in
 * done(), where the query is closed.
 */
#include "masterdatawindow.h"

#include "common/guarded.h"
#include "common/shell.h"
#include "data/binder.h"
#include "data/datasetmodel.h"
#include "data/dbnavigator.h"
#include "data/fieldchecks.h"
#include "store/schema.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QUrl>

namespace qenta::ui {

namespace {

// The text a column default of the schema ("'N'") stands for.
QString defaultText(const QString& literal)
{
    QString t = literal.trimmed();
    // "'N'" gives N and "'it''s'" gives it's, while an unquoted 0 stays as it is. The length test
    // keeps a lone quote, which both starts and ends with one, from being cut.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))
        t = t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return t;
}

} // namespace

QString personName(const QString& firstName, const QString& name)
{
    QStringList parts;
    for (const QString& part : {firstName.trimmed(), name.trimmed()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QLatin1Char(' '));
}

MasterDataWindow::MasterDataWindow(const QString& table, const QString& sql, QWidget* parent)
    : QDialog(parent)
{
    m_query = new Dataset(this);
    m_query->setObjectName(QStringLiteral("ZQuery1"));
    m_query->setTable(table);
    m_query->setSql(sql);
}

MasterDataWindow::~MasterDataWindow() = default;

void MasterDataWindow::setSelection(MasterSelection* selection)
{
    // Only the pointer is kept, so the selection must outlive its use here; null goes back to the
    // window's own.
    m_selection = selection ? selection : &m_ownSelection;
}

void MasterDataWindow::wire(const Controls& controls, std::function<QString()> describe)
{
    m_controls = controls;
    // Bindings first: the window's own handlers must see the values already in the row.
    bind(this, QStringLiteral("ZQuery1"), m_query);
    bindGrid(controls.grid, m_query);
    controls.navigator->setDataset(m_query);
    installFieldChecks(this);
    m_query->setDeleteDescription(std::move(describe));

    // Enter in a field must not press a button and close the window.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(controls.takeOver, &QAbstractButton::clicked, this, [this] { guarded(this, [this] { takeOverClick(); }); });
    connect(controls.close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(controls.mail, &QAbstractButton::clicked, this, [this] { guarded(this, [this] { mailClick(); }); });
}

void MasterDataWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; they must not open the query again.
    if (!event->spontaneous())
        guarded(this, [this] { FormShow(); });
}

void MasterDataWindow::FormShow()
{
    m_controls.takeOver->setVisible(m_selection->state == 1);
    beforeOpen();
    m_query->open();
}

bool MasterDataWindow::isBlankNewRecord() const
{
    if (m_query->state() != Dataset::State::Insert)
        return false;
    const store::Table* t = store::table(m_query->tableName());
    const QStringList columns = m_query->columnNames();
    for (const QString& column : columns) {
        // The id says nothing about typed input, so it does not count. A column with default 'N'
        // still reading N is blank; one changed to Y makes the record worth storing.
        if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            continue;
        const store::Column* c = t ? t->column(column) : nullptr;
        if (m_query->text(column) != (c ? defaultText(c->defaultValue) : QString()))
            return false;
    }
    return true;
}

void MasterDataWindow::takeOverClick()
{
    QString id;
    if (m_query->isActive() && !m_query->isEmpty()) {
        if (isBlankNewRecord()) {
            m_query->cancel(); // nothing to take over; the row shown before is not the one chosen
        } else {
            // If post() throws, the selection is still untouched and the window open.
            m_query->post();
            id = m_query->text(QStringLiteral("id"));
        }
    }
    m_selection->chosenId = id;
    m_selection->state = 2;
    accept();
}

void MasterDataWindow::mailClick()
{
    // Taken from the field, so an address typed but not yet stored counts.
    openWithShell(mailtoUrl(m_controls.mailField->text()));
}

void MasterDataWindow::done(int result)
{
    // Pending changes are stored; a new record without any value goes.
    const bool stored = guarded(this, [this] {
        // Cancelled before close(), which would otherwise store the blank record.
        if (isBlankNewRecord())
            m_query->cancel();
        m_query->close();
    });
    // Without QDialog::done() the dialog stays open.
    if (!stored)
        return;
    QDialog::done(result);
}

} // namespace qenta::ui
