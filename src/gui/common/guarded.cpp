/*
 * Runs a handler and turns a thrown qenta::Error or std::exception into an error box and false;
 * other thrown types pass through.
 */
#include "guarded.h"

#include "app/error.h"
#include "prompts.h"

namespace qenta::ui {

bool guarded(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const qenta::Error& e) {
        Prompts::error(parent, e.text());
    } catch (const std::exception& e) {
        Prompts::error(parent, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace qenta::ui
