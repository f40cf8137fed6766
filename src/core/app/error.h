#pragma once

#include <QString>
#include <stdexcept>

namespace qenta {

// An error whose German text is meant for the user. Thrown by the store, the mail transport and
// the document layer; the general error handling of the windows shows the text in a message box.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

} // namespace qenta
