#include "interfacefont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

namespace qenta::ui {

namespace {

// Interface fonts of Windows first, then sans-serif faces other systems bring along. "MS Shell
// Dlg 2" is not among them: it only names another font, which may be missing.
const QStringList& sansSerifInterfaceFonts()
{
    static const QStringList fonts{
        QStringLiteral("Segoe UI"),    QStringLiteral("Tahoma"),          QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Verdana"),     QStringLiteral("Arial"),           QStringLiteral("Calibri"),
        QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),       QStringLiteral("Lato")};
    return fonts;
}

} // namespace

QString interfaceFontReplacement(const QString& resolved, const std::function<bool(const QString&)>& hasFamily)
{
    if (sansSerifInterfaceFonts().contains(resolved, Qt::CaseInsensitive))
        return {};
    for (const QString& family : sansSerifInterfaceFonts()) {
        if (hasFamily(family))
            return family;
    }
    return {};
}

void ensureSansSerifInterfaceFont()
{
#ifdef Q_OS_WIN
    QFont font = QApplication::font();
    const QString replacement = interfaceFontReplacement(QFontInfo(font).family(), [](const QString& family) {
        return QFontDatabase::hasFamily(family);
    });
    if (replacement.isEmpty())
        return;
    font.setFamilies({replacement});
    QApplication::setFont(font);
#endif
}

} // namespace qenta::ui
