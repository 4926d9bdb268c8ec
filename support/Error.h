#pragma once

#include <QString>
#include <exception>
#include <string>

// The program's exception: carries a user-facing message and the code
// address it was raised from, which the start-up failure box reports.
class Error : public std::exception {
public:
    explicit Error(QString message);

    const QString& message() const noexcept { return m_message; }
    const void* raisedAt() const noexcept { return m_raisedAt; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
    const void* m_raisedAt;
};

// The text of an escaped exception, for the error boxes.
QString exceptionMessage(const std::exception& e);

// An error box's text: the message, plus a period when it is not empty and
// its last character sorts after "." (so "...!" and "...?" keep theirs).
QString withClosingPeriod(const QString& message);
