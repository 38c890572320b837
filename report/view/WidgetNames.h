#pragma once
// The engine's forms name their controls as they make them, so that the text applier and the
// tests find each one by name.

#include <QLatin1String>

template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}
