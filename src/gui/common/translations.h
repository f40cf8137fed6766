#pragma once

class QCoreApplication;

namespace qenta::ui {

// Loads Qt's German translations, so standard buttons read "Ja", "Nein", "Abbrechen".
void installGermanTranslations(QCoreApplication& app);

} // namespace qenta::ui
