#pragma once
// Building script forms' files in tests: a component with its properties and children.

#include "ComponentStream.h"

#include <utility>
#include <vector>

inline TStreamObject FormObject(const char* className, const QByteArray& name,
                                std::vector<TStreamProperty> properties = {},
                                std::vector<TStreamObject> children = {}) {
    TStreamObject o;
    o.ClassName = className;
    o.Name = name;
    o.Properties = std::move(properties);
    o.Children = std::move(children);
    return o;
}
