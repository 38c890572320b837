#pragma once
// The program's exception hierarchy. Model and stream code raises these; every user command
// catches EOndaError and shows its text (often empty) through the UI services.

#include <QString>
#include <exception>
#include <string>

class EOndaError : public std::exception {
public:
    explicit EOndaError(QString message = QString())
        : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

// A damaged or foreign record: a wrong tag, a wrong class name, a stream that ends inside a
// field. Carries the empty text, as every reader raises it.
class EStreamError : public EOndaError {
public:
    EStreamError() : EOndaError(QString()) {}
};
