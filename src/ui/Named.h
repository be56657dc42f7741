#pragma once

#include <QString>

// Gives a control the name the system knows it by, so tests and placement find it; returns the control.
template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}
template <class W> W* named(W* widget, const char* name)
{
    return named(widget, QString::fromLatin1(name));
}
