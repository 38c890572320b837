#pragma once
// A pipeline of templates over lists in memory: a record a template, its name in NAME and its
// definition's bytes in the BLOB field BODY.

#include "JITPipeline.h"

#include <QList>
#include <QStringList>

struct TTemplateList {
    explicit TTemplateList(QStringList names, QList<QByteArray> bodies = {})
        : Names(std::move(names)), Bodies(std::move(bodies)) {
        Pipeline.SetName(QStringLiteral("Templates"));
        Pipeline.DefineField(QStringLiteral("NAME"), dtString, 40);
        Pipeline.DefineField(QStringLiteral("BODY"), dtBLOB, 0);
        Pipeline.SetRecordCount(int(Names.size()));
        Pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
            if (field == QLatin1String("NAME")) value = TrpVariant(Names.value(Pipeline.CurrentIndex()));
        };
        Pipeline.OnGetFieldAsPicture = [this](const QString&) { return Bodies.value(Pipeline.CurrentIndex()); };
    }
    QStringList Names;
    QList<QByteArray> Bodies;
    TrpJITPipeline Pipeline;
};
