#pragma once

#include <QDate>

namespace qenta::app {

// "Today" for everything the program records (send dates). Tests fix it.
QDate today();
void setToday(const QDate& date); // an invalid date returns to the system clock

// The system's short date format of "today", as stored in tmaildate / rmaildate.
QString todayShortText();

} // namespace qenta::app
