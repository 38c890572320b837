/*
 * Turns a script into a handler that checks the path first and then picks the answer by the azione
 * query value.
 */
#include "FakeUpdateServer.h"

QByteArray TUpdateScript::Offer(int library, const QByteArray& version, const QByteArray& build) {
    return "NewLibVersion=" + QByteArray::number(library) + "\r\nNewQMDVersion=" + version + "\r\nNewQMDBuild=" + build +
           "\r\n";
}

TFakeHandler UpdatePageHandler(TUpdateScript script) {
    // Captured by value: the handler outlives this call.
    return [script](const TFakeRequest& request) {
        if (request.Path != "/vidadovevo/update.html") return TFakeAnswer::Error(404, "Not Found");
        const QByteArray action = request.QueryValue("azione");
        // Looked up before the normal answers: the first match wins, and an action unknown below
        // can be scripted too.
        for (const auto& [name, answer] : script.Overrides)
            if (name == action) return answer;
        if (action == "checkversion") return TFakeAnswer::Ok(script.CheckAnswer, "text/html");
        if (action == "getnote") return TFakeAnswer::Ok(script.Note, "text/plain");
        if (action == "getlib") return TFakeAnswer::Ok(script.Library, "application/octet-stream");
        if (action == "getqmd") return TFakeAnswer::Ok(script.Program, "application/octet-stream");
        return TFakeAnswer::Error(404, "Not Found");
    };
}
