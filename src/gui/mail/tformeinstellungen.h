#pragma once

#include "mail/mailaccount.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFormEinstellungen;
}

namespace qenta::ui {

// The settings window: edits copies of the settings record, sends a test mail with the values as
// typed, and writes the record back only through "speichern und schließen". Closing it otherwise
// (close box, Escape) with changed fields asks "Änderungen speichern?": "Ja" saves as that button
// does, "Nein" discards, "Abbrechen" keeps the window open. Writing the settings file and
// reopening the database are the caller's part after the window has closed.
class TFormEinstellungen final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormEinstellungen(QWidget* parent = nullptr);
    ~TFormEinstellungen() override;

    // The mail account as it stands in the fields, saved or not.
    mail::MailAccount typedAccount() const;

    // A field differs from the settings record.
    bool hasUnsavedChanges() const;

    // Every closing but "speichern und schließen" ends here.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void FormShow();
    void Button1Click();
    void Edit3Exit();
    void Button3Click();
    void Button2Click();

private:
    std::unique_ptr<Ui::TFormEinstellungen> m_ui;
    QString m_dialogFolder;
    bool m_hintPending = false;
};

// The items of the port list for a stored port: "465" and "587", plus the stored text as a third
// item when it is another non-empty text, so that it is shown and saved back unchanged.
QStringList portItems(const QString& storedPort);

} // namespace qenta::ui
