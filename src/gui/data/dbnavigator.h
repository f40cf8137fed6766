#pragma once

#include <QWidget>

// Record navigator bound to a dataset: first, previous, next, last, insert, delete, edit, post,
// cancel, refresh. (Placeholder until the data-aware layer lands.)
class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit DbNavigator(QWidget* parent = nullptr);
};
