#pragma once
// A record that holds one field of every kind the tagged field codec knows, with a list of
// two polymorphic elements. Tests, the fuzz target, the benchmark and the developer tool's
// demonstration share it.

#include "ClassRegistry.h"
#include "StreamUtil.h"

#include <memory>
#include <vector>

class TSampleShape {
public:
    virtual ~TSampleShape() = default;
    virtual QString ClassName() const = 0;
    virtual void Save(TStream& stream) const;
    virtual bool Equals(const TSampleShape& other) const;
    QString Name;

protected:
    void LoadBase(TStream& stream);
};

class TSampleCircle : public TSampleShape {
public:
    QString ClassName() const override { return QStringLiteral("TSampleCircle"); }
    void Save(TStream& stream) const override;
    bool Equals(const TSampleShape& other) const override;
    static std::unique_ptr<TSampleShape> Load(TStream& stream);
    double Radius = 0;
};

class TSampleSquare : public TSampleShape {
public:
    QString ClassName() const override { return QStringLiteral("TSampleSquare"); }
    void Save(TStream& stream) const override;
    bool Equals(const TSampleShape& other) const override;
    static std::unique_ptr<TSampleShape> Load(TStream& stream);
    int32_t Side = 0;
    bool Filled = false;
};

const TClassRegistry<TSampleShape>& SampleShapeRegistry();

class TSampleRecord {
public:
    uint8_t Small = 0;   // 1-byte integer
    uint16_t Medium = 0; // 2-byte integer
    int32_t Large = 0;   // 4-byte integer
    bool Flag = false;
    double Real = 0;
    double Stamp = 0; // date-time number
    QString Text;
    QString Empty;
    QByteArray Nested; // a nested record, kept as its bytes
    std::vector<std::unique_ptr<TSampleShape>> Shapes;

    void Save(TStream& stream) const;
    static TSampleRecord Load(TStream& stream);
    bool Equals(const TSampleRecord& other) const;

    // The record the golden file holds.
    static TSampleRecord Example();
};
