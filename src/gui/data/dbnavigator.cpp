#include "dbnavigator.h"

DbNavigator::DbNavigator(QWidget* parent)
    : QWidget(parent)
{
}
