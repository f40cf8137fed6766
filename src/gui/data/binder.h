#pragma once

#include "dataset.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace qenta::ui {

// Binds controls of a window to the columns of the current row of a dataset. A control takes part
// when its dynamic property `dbSource` equals the source name given to bind() and its dynamic
// property `dbColumn` names the column:
//   QLineEdit        text; input limited to the column's width in the schema: typing or a paste
//                    cut at the limit shows "Höchstens N Zeichen" in the window's status bar
//                    (if it has one) until the field loses the focus
//   QComboBox        not editable: a pick from its fixed item list; editable: free text with
//                    completion from the list (typed text is never added to the list), limited
//                    as a QLineEdit
//   QCheckBox        ticked for "Y", empty for "N" and anything else; writes exactly "Y" or "N"
//   QPlainTextEdit   multi-line text; a BLOB column holds its UTF-8 bytes
//   QLabel           on a BLOB column: the map picture, read-only, stretched to the label; on
//                    another column: the value as text
// A user change writes the value into the row (which starts editing it); filling the controls
// from the row never does. While the dataset is closed or empty the controls are cleared and
// disabled.
//
// Order of handlers: the binder connects to the controls' change signals (textChanged,
// currentIndexChanged, activated, toggled, ...) when bind() runs. Call bind() before a window
// connects its own handlers to the same controls, so that the value is already in the dataset
// when those handlers run. Handlers meant for user actions only should use the user-only signals
// (textEdited, activated/textActivated, clicked), since filling the controls emits the others.
class Binder final : public QObject
{
    Q_OBJECT
public:
    Binder(Dataset* dataset, QObject* parent = nullptr);
    ~Binder() override;

    // Binds one control to a column. Throws qenta::Error naming control and column when the
    // column is unknown or the control is of a kind that cannot be bound.
    void addControl(QWidget* control, const QString& column);

    // Puts stored picture bytes (the map picture layout) into the row through a bound picture
    // label; the row starts editing like after a user change.
    void setPicture(QLabel* label, const QByteArray& stored);

    // Fills all controls from the current row.
    void refresh();

    Dataset* dataset() const { return m_dataset; }
    QList<QWidget*> controls() const;

private:
    enum class Kind { LineEdit, ComboBox, CheckBox, PlainText, Picture, Label };
    struct Binding
    {
        QPointer<QWidget> control;
        QString column;
        Kind kind;
        int width = 0;
        bool disabledByBinder = false;
        QByteArray shownPicture;
    };

    void connectControl(int index);
    void fill(Binding& b, bool hasRow);
    void write(int index);
    const Binding* find(QWidget* control) const;

    QPointer<Dataset> m_dataset;
    QList<Binding> m_bindings;
    bool m_filling = false;
};

// Binds every descendant of root whose `dbSource` property equals source. The binder is owned by
// root. Throws qenta::Error on the first control with an unknown column.
Binder* bind(QWidget* root, const QString& source, Dataset* dataset);

} // namespace qenta::ui
