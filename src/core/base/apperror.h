#pragma once

#include <QString>
#include <stdexcept>

// The one error type the program raises. Its text is shown to the user as it
// stands, so it is written in words a user can act on (the file it names, say).
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};
