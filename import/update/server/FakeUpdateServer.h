#pragma once
// The update page as the fake server plays it: "checkversion" gives the scripted answer,
// "getnote" the note, "getlib" and "getqmd" the installers; any other request a 404 page.

#include "FakeHttpServer.h"

struct TUpdateScript {
    QByteArray CheckAnswer = "NewLibVersion=0\r\nNewQMDVersion=1.0\r\nNewQMDBuild=061\r\n";
    QByteArray Note = "Ondaschema 1.0 build 061\r\n- faster calculation\r\n";
    QByteArray Library = QByteArray(2048, 'L');
    QByteArray Program = QByteArray(4096, 'P');
    // Answers that replace the normal one of an action ("checkversion", "getnote", ...).
    QList<QPair<QByteArray, TFakeAnswer>> Overrides;

    // Offers version and build of the program and a library (0: none).
    static QByteArray Offer(int library, const QByteArray& version, const QByteArray& build);
};

TFakeHandler UpdatePageHandler(TUpdateScript script);
