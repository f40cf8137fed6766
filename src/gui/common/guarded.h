#pragma once

#include <functional>

class QWidget;

namespace qenta::ui {

// The general error handling of every handler: runs the handler; an error of the database, the
// file system, the mail transport or the report engine (qenta::Error or std::exception) ends it
// where it failed and its text is shown in a message box. The window stays usable.
// Returns false when the handler ended with an error.
bool guarded(QWidget* parent, const std::function<void()>& handler);

// A slot that runs object's handler through guarded(), for connecting control signals.
template <class T>
std::function<void()> guardedSlot(QWidget* parent, T* object, void (T::*handler)())
{
    return [parent, object, handler] { guarded(parent, [object, handler] { (object->*handler)(); }); };
}

} // namespace qenta::ui
