#pragma once
// What the preview reads of a report by property name to decide whether it shows the outline:
// "OutlineSettings" (its "Enabled" and "Visible" flags), or else "OutlineExists" and
// "SuppressOutline". A report class that has such properties answers through this interface;
// the by-name reflection answers the same names.

#include <QString>

class IrpPreviewReportProperties {
public:
    virtual ~IrpPreviewReportProperties() = default;
    // Whether the report's class has the property ("OutlineSettings", "OutlineExists",
    // "SuppressOutline").
    virtual bool HasPreviewProperty(const QString& name) const = 0;
    // A boolean property's value ("OutlineExists", "SuppressOutline", "OutlineSettings.Enabled",
    // "OutlineSettings.Visible"); false for one the class does not have.
    virtual bool PreviewBoolProperty(const QString& name) const = 0;
};
