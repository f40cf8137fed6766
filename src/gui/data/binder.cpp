/*
 * Keeps widgets and the current row of a dataset in step, in both directions. bind() walks the
 * children of a window and hands the matching ones to addControl(), which sets their limits,
 * connects their signals and fills them once. A user change then runs write(), which puts the
 * value into the dataset, while the dataset's signals run refresh(), which fills the controls
 * through fill(). Filling makes the controls emit the same signals a user does, so m_filling is
 * set around it and write() returns at once while it is set.
 */
#include "binder.h"

#include "dbnavigator.h"

#include "app/error.h"
#include "common/guarded.h"
#include "dataset.h"
#include "map/mappicture.h"
#include "store/schema.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>

namespace qenta::ui {

namespace {

// Works on its own copy of the text: "a\r\nb" becomes "a\nb", and a lone "\r" stays.
// QPlainTextEdit hands out line ends as "\n", so stored text must be brought to that form before
// the two are compared.
QString withoutCarriageReturns(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The input limit of a bound field made visible: when typing or a paste is cut at the limit, the
// window's status bar says so until the field loses the focus. A window without a status bar
// stays silent.
class LengthNotice final : public QObject
{
public:
    // The edit is the parent, so the notice is destroyed together with the field it watches and
    // nobody has to keep a pointer to it.
    explicit LengthNotice(QLineEdit* edit) : QObject(edit), m_edit(edit)
    {
        connect(edit, &QLineEdit::inputRejected, this, &LengthNotice::show);
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && event->type() == QEvent::FocusOut)
            hide();
        // The event is only observed; returning true would keep the edit from handling its own
        // loss of focus.
        return false;
    }

private:
    void show()
    {
        // Rejected for another reason than the length (a validator): nothing to say here.
        if (m_edit->text().size() < m_edit->maxLength())
            return;
        QWidget* window = m_edit->window();
        // The empty name matches a status bar of whatever name. Only direct children count, so a
        // status bar nested deeper in the window is not taken.
        m_bar = window ? window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!m_bar)
            return;
        m_shown = QStringLiteral("Höchstens %1 Zeichen").arg(m_edit->maxLength());
        m_bar->showMessage(m_shown);
    }

    void hide()
    {
        // The bar is shared with the rest of the window: the message goes only while it is still
        // the one show() put there, and a newer one from elsewhere stays.
        if (m_bar && m_bar->currentMessage() == m_shown)
            m_bar->clearMessage();
        m_bar = nullptr;
    }

    QPointer<QLineEdit> m_edit;
    QPointer<QStatusBar> m_bar;
    QString m_shown;
};

} // namespace

Binder::Binder(Dataset* dataset, QObject* parent) : QObject(parent), m_dataset(dataset)
{
    // One step of the dataset can emit both signals, as open() does. The second refresh costs
    // little, because fill() compares before it sets anything.
    connect(dataset, &Dataset::valuesChanged, this, &Binder::refresh);
    connect(dataset, &Dataset::stateChanged, this, &Binder::refresh);
}

Binder::~Binder() = default;

QList<QWidget*> Binder::controls() const
{
    QList<QWidget*> list;
    for (const Binding& b : m_bindings)
        if (b.control)
            list << b.control;
    return list;
}

// Checks the column, picks the kind, sets up the widget, then appends, connects and fills. Both
// errors are thrown before the widget is changed or the binding is stored. While the dataset is
// closed, hasColumn() answers from the schema, so binding does not need an open dataset.
void Binder::addControl(QWidget* control, const QString& column)
{
    const QString name = control->objectName().isEmpty() ? QStringLiteral("(ohne Namen)") : control->objectName();
    if (column.isEmpty() || !m_dataset->hasColumn(column))
        throw Error(QStringLiteral("Das Feld \"%1\" ist an die Spalte \"%2\" gebunden, die es in \"%3\" nicht gibt.")
                        .arg(name, column, m_dataset->tableName()));

    Binding b;
    b.control = control;
    b.column = column;
    if (qobject_cast<QLineEdit*>(control))
        b.kind = Kind::LineEdit;
    else if (qobject_cast<QComboBox*>(control))
        b.kind = Kind::ComboBox;
    else if (qobject_cast<QCheckBox*>(control))
        b.kind = Kind::CheckBox;
    else if (qobject_cast<QPlainTextEdit*>(control))
        b.kind = Kind::PlainText;
    else if (qobject_cast<QLabel*>(control))
        b.kind = m_dataset->isBlobColumn(column) ? Kind::Picture : Kind::Label;
    else
        throw Error(QStringLiteral("Das Feld \"%1\" (%2) kann nicht an die Spalte \"%3\" gebunden werden.")
                        .arg(name, QString::fromLatin1(control->metaObject()->className()), column));

    // A width of 0 or less sets no limit here or later in fill().
    b.width = store::columnWidth(m_dataset->tableName(), column);
    // Dataset::setValue() refuses the id column, so its field is made read-only instead of letting
    // the user type into an error.
    const bool isId = column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (b.width > 0) {
            edit->setMaxLength(b.width);
            new LengthNotice(edit);
        }
        if (isId || !m_dataset->canModify())
            edit->setReadOnly(true);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (combo->isEditable() && combo->lineEdit() && b.width > 0) {
            combo->lineEdit()->setMaxLength(b.width);
            new LengthNotice(combo->lineEdit());
        }
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // Leaves two states, which map onto "Y" and "N" in write().
        check->setTristate(false);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        if (!m_dataset->canModify())
            memo->setReadOnly(true);
    } else if (b.kind == Kind::Picture) {
        static_cast<QLabel*>(control)->setScaledContents(true);
    }

    m_bindings.append(b);
    connectControl(int(m_bindings.size()) - 1);
    // Filling emits textChanged and the like, which are connected by now; without the flag the
    // first fill would write back into the row and start an edit.
    m_filling = true;
    fill(m_bindings.last(), m_dataset->isActive() && !m_dataset->isEmpty());
    m_filling = false;
}

// The handler captures the index, not a reference: a later append may move the elements of
// m_bindings, but bindings are never removed, so an index keeps its meaning.
void Binder::connectControl(int index)
{
    QWidget* control = m_bindings[index].control;
    auto w = [this, index] { write(index); };
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // One keystroke emits both signals. The first call of write() stores the text, the second
        // finds it equal to the dataset's and stops.
        connect(edit, &QLineEdit::textEdited, this, w);
        connect(edit, &QLineEdit::textChanged, this, w);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Every signal a window might listen to, so the value is written before any of them.
        connect(combo, &QComboBox::currentIndexChanged, this, w);
        connect(combo, &QComboBox::currentTextChanged, this, w);
        connect(combo, &QComboBox::editTextChanged, this, w);
        connect(combo, &QComboBox::activated, this, w);
        connect(combo, &QComboBox::textActivated, this, w);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        connect(check, &QCheckBox::stateChanged, this, w);
        connect(check, &QCheckBox::toggled, this, w);
        connect(check, &QCheckBox::clicked, this, w);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        connect(memo, &QPlainTextEdit::textChanged, this, w);
    }
}

// Compares the control with the dataset and writes only a real difference, so a signal that
// changed nothing does not start an edit. With "Ab" stored, typing "c" gives "Abc", which differs
// and is set.
void Binder::write(int index)
{
    if (m_filling)
        return;
    Binding& b = m_bindings[index];
    // The control may have been destroyed, the dataset may be gone, closed or empty, or the
    // statement may not select the column: there is then no cell to write to.
    if (!b.control || !m_dataset || !m_dataset->isActive() || m_dataset->isEmpty() ||
        m_dataset->columnIndex(b.column) < 0)
        return;
    if (!m_dataset->canModify()) {
        refresh(); // a read-only row keeps its values
        return;
    }
    QVariant value;
    bool changed = false;
    const QString current = m_dataset->text(b.column);
    switch (b.kind) {
    case Kind::LineEdit: {
        const QString t = static_cast<QLineEdit*>(b.control.data())->text();
        changed = t != current;
        value = t;
        break;
    }
    case Kind::ComboBox: {
        const QString t = static_cast<QComboBox*>(b.control.data())->currentText();
        changed = t != current;
        value = t;
        break;
    }
    case Kind::CheckBox: {
        const bool ticked = static_cast<QCheckBox*>(b.control.data())->isChecked();
        // Anything but "Y" counts as unticked, so an unticked box over a null value is no change
        // and the null is not replaced by "N".
        changed = ticked != (current == QLatin1String("Y"));
        value = ticked ? QStringLiteral("Y") : QStringLiteral("N");
        break;
    }
    case Kind::PlainText: {
        const QString t = static_cast<QPlainTextEdit*>(b.control.data())->toPlainText();
        // Without this, a text stored with "\r\n" would differ from the untouched control. Once
        // really changed, the text is stored with the control's "\n" line ends.
        changed = t != withoutCarriageReturns(current);
        value = t;
        break;
    }
    case Kind::Picture:
    case Kind::Label:
        return;
    }
    if (!changed)
        return;
    // setValue() emits signals whose handlers run before it returns; these copies do not depend on
    // b staying in place meanwhile.
    QWidget* control = b.control;
    const QString column = b.column;
    // When the write did not succeed, the controls go back to what the row holds, so none shows a
    // value that was not taken.
    if (!guarded(control->window(), [&] { m_dataset->setValue(column, value); }))
        refresh();
}

void Binder::refresh()
{
    const bool hasRow = m_dataset && m_dataset->isActive() && !m_dataset->isEmpty();
    // Restored rather than set to false, because a refresh can run inside another fill; clearing
    // the flag there would let the rest of the outer fill write into the row.
    const bool wasFilling = m_filling;
    m_filling = true;
    for (Binding& b : m_bindings)
        if (b.control)
            fill(b, hasRow);
    m_filling = wasFilling;
}

// Must run with m_filling set. Each control is touched only when its content differs, which keeps
// the cursor and the selection of a field the user is typing in, since each write() leads back
// here through valuesChanged.
void Binder::fill(Binding& b, bool hasRow)
{
    QWidget* control = b.control;
    // A statement that does not select the column leaves its control empty.
    hasRow = hasRow && m_dataset->columnIndex(b.column) >= 0;
    if (!hasRow) {
        // Remembers that the binder did the disabling. A control the window itself had disabled is
        // not marked, and so is not enabled when a row appears.
        if (control->isEnabled()) {
            control->setEnabled(false);
            b.disabledByBinder = true;
        }
    } else if (b.disabledByBinder) {
        control->setEnabled(true);
        b.disabledByBinder = false;
    }
    const QVariant raw = hasRow ? m_dataset->value(b.column) : QVariant();
    const QString text = hasRow ? m_dataset->text(b.column) : QString();

    switch (b.kind) {
    case Kind::LineEdit: {
        auto* edit = static_cast<QLineEdit*>(control);
        // A longer stored value (copied from a wider column) is shown whole, not cut.
        const int limit = b.width > 0 ? std::max<int>(b.width, int(text.size())) : edit->maxLength();
        // The limit is set before the text, because setText() cuts at the limit in force. With
        // width 20 and a stored text of 26 characters it becomes 26; a next row with 5 characters
        // brings it back to 20.
        if (edit->maxLength() != limit)
            edit->setMaxLength(limit);
        if (edit->text() != text)
            edit->setText(text);
        break;
    }
    case Kind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(control);
        // -1 when the list lacks the value. A box that is not editable then shows nothing, while
        // the row keeps its value.
        const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (combo->isEditable() && combo->lineEdit() && b.width > 0) {
            // As for line edits: a longer stored value is shown whole, so that confirming the
            // untouched box cannot write it back cut.
            const int limit = std::max<int>(b.width, int(text.size()));
            if (combo->lineEdit()->maxLength() != limit)
                combo->lineEdit()->setMaxLength(limit);
        }
        if (combo->isEditable()) {
            if (combo->currentText() != text) {
                // The index comes first, since changing it replaces the edit text; setEditText()
                // then puts in the stored text, also when the list does not have it.
                combo->setCurrentIndex(index);
                combo->setEditText(text);
            }
        } else if (combo->currentIndex() != index) {
            combo->setCurrentIndex(index);
        }
        break;
    }
    case Kind::CheckBox: {
        auto* check = static_cast<QCheckBox*>(control);
        const bool ticked = text == QLatin1String("Y");
        if (check->isChecked() != ticked)
            check->setChecked(ticked);
        break;
    }
    case Kind::PlainText: {
        auto* memo = static_cast<QPlainTextEdit*>(control);
        // setPlainText() resets the cursor and the undo history, so it must not run for a text
        // that is already shown.
        if (memo->toPlainText() != withoutCarriageReturns(text))
            memo->setPlainText(text);
        break;
    }
    case Kind::Picture: {
        auto* label = static_cast<QLabel*>(control);
        const QByteArray bytes = raw.toByteArray();
        // Decoding is skipped for bytes already shown. Bytes that are not empty are decoded again
        // when the label has no pixmap, for instance because something else cleared it.
        if (bytes == b.shownPicture && (bytes.isEmpty() || !label->pixmap().isNull()))
            break;
        b.shownPicture = bytes;
        const QImage image = map::readMapPicture(bytes);
        if (image.isNull())
            label->clear();
        else
            label->setPixmap(QPixmap::fromImage(image));
        break;
    }
    case Kind::Label: {
        auto* label = static_cast<QLabel*>(control);
        if (label->text() != text)
            label->setText(text);
        break;
    }
    }
}

// Returns null for a widget that is not bound. The pointer leads into m_bindings and holds only
// until the next addControl().
const Binder::Binding* Binder::find(QWidget* control) const
{
    for (const Binding& b : m_bindings)
        if (b.control == control)
            return &b;
    return nullptr;
}

// Sets the dataset directly and leaves the label alone: valuesChanged runs refresh(), and fill()
// decodes and draws the new bytes. Errors of setValue() reach the caller, as nothing here catches
// them.
void Binder::setPicture(QLabel* label, const QByteArray& stored)
{
    const Binding* b = find(label);
    if (!b || b->kind != Kind::Picture)
        throw Error(QStringLiteral("Das Feld \"%1\" ist kein gebundenes Bildfeld.").arg(label->objectName()));
    m_dataset->setValue(b->column, stored);
}

Binder* bind(QWidget* root, const QString& source, Dataset* dataset)
{
    // Created before the controls are visited, with root as its parent. If one control fails,
    // deleting it also ends the connections made so far, so no half-bound window remains
    // connected.
    auto* binder = new Binder(dataset, root);
    try {
        const QList<QWidget*> children = root->findChildren<QWidget*>();
        for (QWidget* w : children) {
            const QVariant s = w->property("dbSource");
            if (!s.isValid() || s.toString() != source)
                continue;
            // Grids and navigators name their source too, but no column: they are bound apart.
            if (!w->property("dbColumn").isValid() && (qobject_cast<QAbstractItemView*>(w) || qobject_cast<DbNavigator*>(w)))
                continue;
            // Another widget that names the source but no column arrives here with an empty
            // column, and addControl() throws for it.
            binder->addControl(w, w->property("dbColumn").toString());
        }
    } catch (...) {
        delete binder;
        throw;
    }
    return binder;
}

} // namespace qenta::ui
