#include "Error.h"

// Not inlined, so the return address is the code that raised the error.
[[gnu::noinline]] Error::Error(QString message)
    : m_message(std::move(message)),
      m_utf8(m_message.toStdString()),
      m_raisedAt(__builtin_extract_return_addr(__builtin_return_address(0)))
{
}

QString exceptionMessage(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Error*>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}

QString withClosingPeriod(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
