#pragma once

#include <QString>

// Where operations write their progress and error lines; the log window is the program's one sink.
class Log {
public:
    virtual ~Log() = default;
    virtual void LogMessage(const QString& text) = 0;
};
