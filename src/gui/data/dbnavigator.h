#pragma once

#include "data/dataset.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QToolButton;

// Record navigator bound to a dataset: first, prior, next, last, insert, delete, edit, post,
// cancel, refresh (buttons nbFirst ... nbRefresh). Delete asks "Delete record?" (OK / Cancel)
// first. The buttons are enabled by the dataset's state and cursor; every action runs under the
// general error handling, so an error shows its message and the window stays usable. The buttons
// take no focus, so pressing one does not count as leaving the field being typed in.
class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)

    explicit DbNavigator(QWidget* parent = nullptr);

    void setDataset(qenta::ui::Dataset* dataset);
    qenta::ui::Dataset* dataset() const { return m_dataset; }
    QToolButton* button(Button which) const;

signals:
    // A button's action has run without error.
    void clicked(DbNavigator::Button which);

private:
    void run(Button which);
    void updateButtons();

    QPointer<qenta::ui::Dataset> m_dataset;
    std::array<QToolButton*, 10> m_buttons{};
    QList<QMetaObject::Connection> m_connections;
};
