#pragma once

#include "masterselection.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class DbNavigator;
class QAbstractButton;
class QLineEdit;
class QTableView;

namespace qenta::ui {

class Dataset;

// What the judges, dogs and registration offices windows have in common: a list beside the
// record of the current row, on the window's own query of one master table; a navigator; a
// button that starts an e-mail; "schließen"; and "übernehmen", shown only while the main window
// waits for a choice.
//
// However the window is closed, pending changes are stored first, a new record with typed values
// included; a new record without any value is dropped. When storing fails the error is shown
// and the window stays open, so nothing typed is lost.
class MasterDataWindow : public QDialog
{
    Q_OBJECT
public:
    ~MasterDataWindow() override;

    // The window's query (objectName "ZQuery1").
    Dataset* query() const { return m_query; }

    // The selection pair shared with the main window; the window has its own until one is set.
    void setSelection(MasterSelection* selection);
    MasterSelection& selection() const { return *m_selection; }

    // Show: opens the query, shows "übernehmen" only while the selection state is 1.
    void FormShow();
    // "übernehmen": stores the record shown, hands its id back as the chosen id, sets the
    // selection state to 2 and closes. A new record without any value hands back an empty id.
    void takeOverClick();
    // The mail button: "mailto:" with the e-mail field's text as the address (mailtoUrl), to the
    // desktop.
    void mailClick();

    // Closing in every way (the close button, the close box, Escape) ends here.
    void done(int result) override;

protected:
    // sql: the statement at program start; table: the table edits are written to.
    MasterDataWindow(const QString& table, const QString& sql, QWidget* parent);

    struct Controls
    {
        QTableView* grid = nullptr;
        DbNavigator* navigator = nullptr;
        QAbstractButton* takeOver = nullptr;
        QAbstractButton* close = nullptr;
        QAbstractButton* mail = nullptr;
        QLineEdit* mailField = nullptr;
    };
    // After setupUi: binds the controls to the query and connects the shared buttons.
    // describe: the record's name for the delete confirmation.
    void wire(const Controls& controls, std::function<QString()> describe);

    // Runs at Show before the query opens.
    virtual void beforeOpen() {}

    void showEvent(QShowEvent* event) override;

private:
    // A new record none of whose columns differs from the table's default.
    bool isBlankNewRecord() const;

    Dataset* m_query = nullptr;
    MasterSelection m_ownSelection;
    MasterSelection* m_selection = &m_ownSelection;
    Controls m_controls;
};

// "Vorname Name" without stray blanks when one of them is empty.
QString personName(const QString& firstName, const QString& name);

} // namespace qenta::ui
