#pragma once

#include <QString>

namespace qenta::ui {

// The pair a master data window shares with the main window, living for the whole run.
struct MasterSelection
{
    // 0: idle; 1: the main window waits for a choice; 2: a row was chosen.
    int state = 0;
    // The chosen row's id as text; read only while the state is 2.
    QString chosenId;
};

} // namespace qenta::ui
